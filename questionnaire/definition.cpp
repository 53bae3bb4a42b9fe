/*
 * Turns the questionnaire's definition text into records, one per usable line. ParseDefinition
 * splits the text into lines, has CleanLine trim or reject each, and cuts the rest at slashes, the
 * first piece choosing the record's form. Reading stops at the first malformed line or at an "off"
 * switch, and the records gathered before it stay in the result.
 */
#include "questionnaire/definition.h"

#include <fmt/format.h>

#include "engine/text_field.h"

namespace qm::UIQuestionnaire {

namespace {

// Empty pieces are kept: "a,,b" gives three, and an empty input gives one empty piece, so the
// result has at least one element.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace

std::optional<std::string> CleanLine(std::string_view raw) {
  size_t b = 0;
  while (b < raw.size() && (raw[b] == ' ' || raw[b] == '\t')) ++b;
  size_t e = raw.size();
  // Commas go too, so "A,B," yields two answers and no empty third.
  while (e > b &&
         (raw[e - 1] == '\n' || raw[e - 1] == ' ' || raw[e - 1] == ',' || raw[e - 1] == '\t'))
    --e;
  std::string line(raw.substr(b, e - b));
  for (char& c : line)
    if (c == '$') c = '\n';
  // "//" anywhere drops the line, not only at its start, so an empty middle field as in "TAG//A"
  // drops it too.
  if (line.find("//") != std::string::npos || Utf8Length(line) < 2) return std::nullopt;
  return line;
}

Definition ParseDefinition(std::string_view text, std::string_view name) {
  Definition d;
  const std::vector<std::string> lines = Split(text, '\n');
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::optional<std::string> line = CleanLine(lines[n]);
    if (!line) continue;
    const std::vector<std::string> f = Split(*line, '/');
    const std::string& tag = f[0];
    auto malformed = [&](std::string_view what) {
      // Skipped lines still count, so the number matches the line in the text, starting from 1.
      d.error = fmt::format("{}:{}: the line \"{}\" {}", name, n + 1, *line, what);
    };
    if (f.size() < 2) {
      malformed("has no text (TAG/TEXT)");
      return d;
    }
    if (tag == kTitleTag || tag == kLastTag) {
      d.records.emplace_back(tag, f[1], f.size() > 2 ? f[2] : std::string());
    } else if (tag == kSwitchTag) {
      if (f[1].find(kOffWord) != std::string::npos) {
        d.switched_off = true;
        return d;
      }
      d.switched_on = true;
    } else if (tag == kInputSpaceTag) {
      d.records.emplace_back(tag, f[1], std::vector<std::string>{""});
    } else {
      if (f.size() < 3) {
        malformed("has no answers (TAG/QUESTION/ANSWER,ANSWER,...)");
        return d;
      }
      d.records.emplace_back(tag, f[1], Split(f[2], ','));
    }
  }
  return d;
}

// The first match wins. The pointer refers into `records` and is valid only while that vector is
// unchanged.
const LineData* FindRecord(const std::vector<LineData>& records, std::string_view tag) {
  for (const LineData& r : records)
    if (r.Tag() == tag) return &r;
  return nullptr;
}

}  // namespace qm::UIQuestionnaire
