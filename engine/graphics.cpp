/*
 * Cuts label markup into coloured runs and describes sprites, panels and labels as text. SplitRuns
 * scans the markup and asks ParseColorCode whether a bracketed tag is a colour. Label's plain text
 * and description are built from those runs, so a markup change reaches them too.
 */
#include "engine/graphics.h"

#include <fmt/format.h>

namespace qm {

bool ParseColorCode(std::string_view code, Color* out) {
  if (!code.empty() && code.front() == '#') code.remove_prefix(1);
  if (code.size() != 6 && code.size() != 8) return false;
  // Alpha starts at 255, so a six-digit code is opaque: "FF8000" gives about (1, 0.5, 0, 1).
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < code.size(); i += 2) {
    unsigned byte = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = code[i + k];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      byte = byte * 16 + d;
    }
    v[i / 2] = byte;
  }
  *out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
  return true;
}

std::string Sprite::Describe() const {
  std::string out =
      fmt::format("sprite={} rgba=({:.2f},{:.2f},{:.2f},{:.2f}) order={}{}", sprite_name, color.r,
                  color.g, color.b, color.a, order, visible ? "" : " (renderer off)");
  if (!material.name.empty()) {
    out += " material=" + material.name;
    for (const MaterialFloat& f : material.floats)
      out += fmt::format(" {}={:.3f}", f.name, f.value);
  }
  return out;
}

std::string UIPanel::Describe() const {
  return fmt::format("panel depth={}", depth);
}

std::vector<TextRun> SplitRuns(std::string_view text, Color color) {
  std::vector<TextRun> runs;
  // The label's own colour stays at the bottom and is never popped, so back() is valid throughout.
  std::vector<Color> stack{color};
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) runs.push_back({std::move(cur), stack.back()});
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close != std::string::npos) {
        const std::string_view tag(text.data() + i + 1, close - i - 1);
        Color c;
        if (tag == "-" || tag == "/c" || tag == "c") {
          if (tag == "-" && stack.size() > 1) {
            // Flush before the stack changes: the pending text takes whatever colour is on top at
            // that moment.
            flush();
            stack.pop_back();
          }
          i = close + 1;
          continue;
        }
        if (ParseColorCode(tag, &c)) {
          flush();
          // Scales by the label's alpha, not the enclosing span's: at 0.5, "[FF000080]" ends near
          // 0.25.
          c.a *= color.a;
          stack.push_back(c);
          i = close + 1;
          continue;
        }
      }
    }
    // Takes one character, so a tag inside rejected markup is still found: "[x[-]" yields "[x".
    cur += text[i++];
  }
  flush();
  return runs;
}

std::vector<TextRun> Label::Runs() const {
  return SplitRuns(text, color);
}

std::string Label::PlainText() const {
  std::string out;
  for (auto& r : Runs()) out += r.text;
  return out;
}

std::string Label::Describe() const {
  return fmt::format("label=\"{}\" align={}{}", PlainText(), alignment, visible ? "" : " (off)");
}

}  // namespace qm
