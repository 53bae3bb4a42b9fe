#include "engine/graphics_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

#include "engine/debug.h"

namespace qm {

namespace {

// One iterator per thread and kind: making one loads the rules, resetting its text is cheap.
// "lb=strict" gives the strict Japanese rules (small kana and the long vowel mark never start a
// line); the other rules are the same for every language.
icu::BreakIterator* Iterator(bool lines) {
  thread_local std::unique_ptr<icu::BreakIterator> line_it, char_it;
  std::unique_ptr<icu::BreakIterator>& it = lines ? line_it : char_it;
  if (!it) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("ja@lb=strict");
    it.reset(lines ? icu::BreakIterator::createLineInstance(locale, status)
                   : icu::BreakIterator::createCharacterInstance(locale, status));
    if (U_FAILURE(status)) {
      Debug::LogError(std::string("the Unicode break rules cannot be loaded: ") +
                      u_errorName(status));
      it.reset();
    }
  }
  return it.get();
}

// The boundaries the iterator finds in `text` (byte offsets, 0 left out, the end included).
std::vector<size_t> Boundaries(std::string_view text, bool lines) {
  std::vector<size_t> out;
  if (text.empty()) return out;
  icu::BreakIterator* it = Iterator(lines);
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = it ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status)
                 : nullptr;
  if (!it || U_FAILURE(status)) {
    // Without the rules: a break after every byte that starts a character, so text still fits.
    for (size_t i = 1; i <= text.size(); ++i)
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        out.push_back(i);
    if (ut) utext_close(ut);
    return out;
  }
  it->setText(ut, status);
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
    out.push_back(static_cast<size_t>(b));
  // The iterator keeps a reference to the text: give it an empty one before the text goes.
  it->setText(icu::UnicodeString());
  utext_close(ut);
  if (out.empty() || out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::string_view TrimTrailingSpaces(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A run start in the joined text.
struct RunStart {
  size_t at;
  Color color;
};

// The runs of [from, to) of the joined text.
std::vector<TextRun> Slice(std::string_view joined, const std::vector<RunStart>& starts,
                           size_t from, size_t to) {
  std::vector<TextRun> out;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t a = std::max(from, starts[i].at);
    const size_t b = std::min(to, i + 1 < starts.size() ? starts[i + 1].at : joined.size());
    if (a >= b) continue;
    out.push_back({std::string(joined.substr(a, b - a)), starts[i].color});
  }
  return out;
}

}  // namespace

std::string TextLine::Plain() const {
  std::string out;
  for (const TextRun& r : runs) out += r.text;
  return out;
}

std::vector<size_t> LineBreakOpportunities(std::string_view paragraph) {
  return Boundaries(paragraph, true);
}

std::vector<TextLine> BreakLines(const std::vector<TextRun>& runs, float max_width,
                                 const MeasureText& measure, size_t max_lines) {
  std::string joined;
  std::vector<RunStart> starts;
  for (const TextRun& r : runs) {
    if (r.text.empty()) continue;
    starts.push_back({joined.size(), r.color});
    joined += r.text;
  }
  const std::string_view all(joined);
  std::vector<TextLine> lines;
  auto emit = [&](size_t from, size_t to) {
    const std::string_view text = TrimTrailingSpaces(all.substr(from, to - from));
    TextLine line;
    line.runs = Slice(all, starts, from, from + text.size());
    line.width = text.empty() ? 0 : measure(text);
    lines.push_back(std::move(line));
  };
  auto full = [&] { return max_lines > 0 && lines.size() >= max_lines; };

  size_t para = 0;
  while (true) {
    const size_t nl = all.find('\n', para);
    const size_t end = nl == std::string_view::npos ? all.size() : nl;
    const std::string_view p = all.substr(para, end - para);
    if (max_width <= 0 || p.empty()) {
      emit(para, end);
    } else {
      const std::vector<size_t> ops = LineBreakOpportunities(p);
      size_t start = 0, k = 0;  // ops[k] is the first opportunity after start
      while (start < p.size() && !full()) {
        auto fits = [&](size_t to) {
          return measure(TrimTrailingSpaces(p.substr(start, to - start))) <= max_width;
        };
        size_t best = 0;
        size_t j = k;
        for (; j < ops.size() && fits(ops[j]); ++j) best = ops[j];
        if (best == 0) {
          // Not even the next piece fits: cut it between characters, one at the least.
          const std::string_view piece = p.substr(start, ops[k] - start);
          const std::vector<size_t> chars = Boundaries(piece, false);
          best = start + chars.front();
          for (size_t c : chars) {
            if (!fits(start + c)) break;
            best = start + c;
          }
        }
        emit(para + start, para + best);
        start = best;
        while (k < ops.size() && ops[k] <= start) ++k;
      }
    }
    if (nl == std::string_view::npos || full()) break;
    para = nl + 1;
  }
  return lines;
}

}  // namespace qm
