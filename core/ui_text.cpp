#include "core/ui_text.h"

#include <fmt/format.h>

#include <charconv>

#include "engine/debug.h"

namespace qm {

namespace {

// Every occurrence of `from` in `text` replaced by `to`, left to right, never rescanning what was
// put in. An empty `from` leaves the text as it is.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  size_t at = 0;
  for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
    out.append(text, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

// Bytes of the UTF-8 character starting at `i`; a broken sequence counts one byte at a time, so
// the typer never stops inside a character and never runs past the line.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n = 1;
  if (lead >= 0xF0 && lead <= 0xF7)
    n = 4;
  else if (lead >= 0xE0)
    n = lead <= 0xEF ? 3 : 1;
  else if (lead >= 0xC0)
    n = 2;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

const TextParameter* EntryOf(const TextEvent* ev, int num) {
  if (!ev || num < 0 || static_cast<size_t>(num) >= ev->parameters.size()) return nullptr;
  return &ev->parameters[static_cast<size_t>(num)];
}

void LogMissingEntry(const TextEvent* ev, int num) {
  Debug::LogWarningFormat("text event '{}' has no entry {}", ev ? ev->event_name : "(none)", num);
}

}  // namespace

float WaitOfTag(std::string_view tag) {
  std::string number;
  for (char c : tag)
    if ((c >= '0' && c <= '9') || c == '.') number += c;
  float v = 0;
  const char* end = number.data() + number.size();
  auto [ptr, ec] = std::from_chars(number.data(), end, v);
  if (number.empty() || ec != std::errc() || ptr != end) return 0;
  return v;
}

void UI_Text::Bind(UI_Text& self, Binder& b) {
  b.Ref("text_labels", self.text_labels);
  b.Field("default_wait", self.default_wait);
}

std::string UI_Text::Describe() const {
  return fmt::format("event={} completed={} gimmic='{}' typing={}",
                     now_event ? now_event->event_name : "-", text_completed, text_gimmic,
                     line_typer.Running());
}

std::string UI_Text::TextRebuild(const TextParameter& param, bool skip) {
  std::vector<std::string> search, replacement;
  for (const TextTag& tag : param.tags) {
    std::string span = tag.target, context = tag.target;
    if (const size_t slash = tag.target.find('/'); slash != std::string::npos) {
      span = tag.target.substr(0, slash);
      context = tag.target.substr(slash + 1);
    }
    if (tag.tag_code.find('[') == std::string::npos) {
      text_gimmic = tag.tag_code;
      continue;
    }
    std::string new_span;
    if (tag.tag_code.find("[w") != std::string::npos) {
      if (skip) continue;
      new_span = tag.tag_code + span + "[/w]";
    } else {
      new_span = "[c]" + tag.tag_code + span + "[-][/c]";
    }
    // An empty span or context would mark nothing (or everything); such a tag is left out.
    if (span.empty() || context.empty()) {
      Debug::LogWarningFormat("text tag '{}' with target '{}' marks nothing", tag.tag_code,
                              tag.target);
      continue;
    }
    search.push_back(context);
    replacement.push_back(ReplaceAll(context, span, new_span));
  }
  std::string text = param.text;
  for (size_t i = 0; i < search.size(); ++i) text = ReplaceAll(text, search[i], replacement[i]);
  return text;
}

std::vector<std::string> UI_Text::TextLineSplit(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', at)) {
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  lines.push_back(text.substr(at));
  return lines;
}

void UI_Text::StopLineTyper() {
  line_typer.Cancel();
  line_typer = {};
}

void UI_Text::StopScroll() {
  ++typing_serial_;
  StopLineTyper();
  // Nothing types any more: what the label shows is the whole of it, so the tap and back
  // buttons treat the entry as complete.
  text_completed = true;
}

Seq UI_Text::TextScrollShow(Label* label, const TextEvent* text_event, int text_num) {
  const uint64_t serial = ++typing_serial_;
  text_gimmic.clear();
  const TextParameter* entry = EntryOf(text_event, text_num);
  if (!entry) {
    LogMissingEntry(text_event, text_num);
    StopLineTyper();
    text_completed = true;
    co_return;
  }
  const std::vector<std::string> lines = TextLineSplit(TextRebuild(*entry, false));
  if (label) label->text.clear();
  text_completed = false;
  StopLineTyper();
  for (size_t i = 0; i < lines.size(); ++i) {
    line_typer = owner().StartSequence(TextScroll(label, lines[i]), "TextScroll");
    co_await line_typer;
    // A skip, a new show or a stop took the window over: type nothing more.
    if (typing_serial_ != serial) co_return;
    if (i + 1 < lines.size() && label) label->text += "\n";
  }
  text_completed = true;
}

void UI_Text::TextSkipShow(Label* label, const TextEvent* text_event, int text_num) {
  ++typing_serial_;
  text_gimmic.clear();
  const TextParameter* entry = EntryOf(text_event, text_num);
  if (!entry) {
    LogMissingEntry(text_event, text_num);
    StopLineTyper();
    text_completed = true;
    return;
  }
  std::string text = TextRebuild(*entry, true);
  if (label) label->text.clear();
  text_completed = false;
  StopLineTyper();
  if (label) label->text = std::move(text);
  text_completed = true;
}

Seq UI_Text::TextScroll(Label* label, std::string line) {
  double wait = default_wait;
  size_t i = 0;
  while (i < line.size() && !text_completed) {
    if (line[i] == '[') {
      // A "[" with no "]" after it is no tag: it and the rest are typed as plain characters.
      if (const size_t close = line.find(']', i); close != std::string::npos) {
        const std::string tag = line.substr(i, close - i + 1);
        i = close + 1;
        if (tag.find("[w") != std::string::npos) {
          wait = WaitOfTag(tag);
        } else if (tag.find("[/w") != std::string::npos) {
          wait = default_wait;
        } else if (label) {
          label->text += tag;
        }
        continue;
      }
    }
    const size_t n = Utf8Length(line, i);
    if (label) label->text.append(line, i, n);
    i += n;
    co_await Wait{wait};
  }
}

}  // namespace qm
