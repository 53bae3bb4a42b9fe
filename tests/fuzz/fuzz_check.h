// What every harness asserts beyond the sanitizers: a failed check prints what broke and aborts,
// which libFuzzer reports as a crash with the input that caused it. Owns no parsing of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qm::fuzz {

[[noreturn]] inline void Fail(const char* what, const std::string& detail, const char* where,
                              int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", where, line, what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
inline bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace qm::fuzz

#define QM_FUZZ_CHECK(cond, detail)                                     \
  do {                                                                  \
    if (!(cond)) ::qm::fuzz::Fail(#cond, (detail), __FILE__, __LINE__); \
  } while (0)
