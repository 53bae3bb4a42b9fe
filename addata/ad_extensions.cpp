/*
 * Stateless helpers that run an action with a clean-up step, describe a call site, convert colours
 * to and from hexadecimal codes, and search or re-case text. The character tests know ASCII only,
 * so ToTitleCase can walk UTF-8 byte by byte and leave other bytes alone. Only MethodCall and
 * ExceptionCheck reach outside their arguments, through the ad log and the callbacks.
 */
#include "addata/ad_extensions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "addata/ad_debug.h"
#include "addata/ad_exception.h"

namespace qm {

void AdExtensions::ExceptionCheck(const std::function<void()>& action,
                                  const std::function<void()>& finallyaction) {
  // The failure is set aside instead of thrown from the handler, so that `finallyaction` runs
  // first on both paths. An exception out of `finallyaction` itself leaves at once, in place of
  // the stored one.
  std::exception_ptr failure;
  try {
    if (action) action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (finallyaction) finallyaction();
  if (failure) throw AdException("Ad Exception", failure);
}

std::string AdExtensions::MethodCall(std::string_view value, std::source_location where) {
  const std::string file = std::filesystem::path(where.file_name()).filename().string();
  std::string text = fmt::format("{}:{}({})", file, value, where.line());
  AdDebug::Log(text);
  return text;
}

namespace {
int Channel(float c) {
  if (!(c > 0)) return 0;  // NaN too
  // 0.5 gives floor(127.5) = 127, and 2.0 gives 510, held to 255 so that it fits two digits.
  return std::min(255, static_cast<int>(std::floor(c * 255.0f)));
}
}  // namespace

std::string AdExtensions::ColorToUInt(const Color& color) {
  return fmt::format("#{:02X}{:02X}{:02X}", Channel(color.r), Channel(color.g), Channel(color.b));
}

// 0xFF8000 gives red about 1, green 128 / 255, about 0.502, and blue 0.
Color AdExtensions::ColorCodeToColor(uint32_t code) {
  constexpr float kStep = 0.003921569f;  // 1 / 255
  return {static_cast<float>((code >> 16) & 0xFF) * kStep,
          static_cast<float>((code >> 8) & 0xFF) * kStep, static_cast<float>(code & 0xFF) * kStep,
          1.0f};
}

bool AdExtensions::MultipleContains(std::string_view text,
                                    std::initializer_list<std::string_view> str) {
  // An empty list gives false.
  return std::any_of(str.begin(), str.end(),
                     [&](std::string_view s) { return text.find(s) != std::string_view::npos; });
}

bool AdExtensions::MultipleContains(std::string_view text, std::span<const std::string> str) {
  return std::any_of(str.begin(), str.end(),
                     [&](const std::string& s) { return text.find(s) != std::string_view::npos; });
}

namespace {
bool WordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '\'';
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string AdExtensions::ToTitleCase(std::string_view text) {
  std::string out(text);
  size_t i = 0;
  while (i < out.size()) {
    if (!WordChar(out[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    bool has_lower = false;
    while (end < out.size() && WordChar(out[end])) {
      if (out[end] >= 'a' && out[end] <= 'z') has_lower = true;
      ++end;
    }
    // "hELLO" becomes "Hello", while "NASA" has no lower-case letter and is left alone.
    if (has_lower) {
      bool first = true;
      for (size_t k = i; k < end; ++k) {
        // A leading apostrophe does not use up the capital: "'tis" becomes "'Tis". A leading digit
        // does, so "4th" stays "4th".
        if (first && out[k] != '\'') {
          out[k] = Upper(out[k]);
          first = false;
        } else {
          out[k] = Lower(out[k]);
        }
      }
    }
    i = end;
  }
  return out;
}

}  // namespace qm
