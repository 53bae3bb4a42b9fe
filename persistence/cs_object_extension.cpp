/*
 * Turns UTF-8 text into UTF-16 units, spells these as big-endian bytes or hex digits, reads hex
 * back as a number and searches text with regular expressions. The byte and hex forms of text both
 * run through ToUtf16, which alternates DecodeUtf8 and AppendUtf16, so malformed input is replaced
 * in one place. Bad patterns and bad hex are logged and answered with a return value.
 */
#include "persistence/cs_object_extension.h"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

#include "engine/debug.h"

namespace qm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code <= 0xFFFF) {
    out.push_back(static_cast<char16_t>(code));
  } else if (code <= 0x10FFFF) {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
    // give DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(kReplacement));
  }
}

// Decodes the character at `pos` and advances past it; a malformed sequence yields U+FFFD
// and advances one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  std::size_t len = 0;
  char32_t code = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong forms, and F5 upward only codes above U+10FFFF, so both
  // fall to the last branch.
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, code = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // Must come before the loop, which reads up to len - 1 bytes past pos without checking the size.
  if (pos + len > s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    code = (code << 6) | (b & 0x3F);
  }
  // Refuses overlong forms and surrogates. ED A0 80 would decode to D800; as only one byte is
  // skipped, A0 and 80 then fail as lead bytes too, giving three U+FFFD.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += len;
  return code;
}

std::string HexUnits(const std::u16string& units) {
  std::string out;
  out.reserve(units.size() * 4);
  for (char16_t u : units)
    fmt::format_to(std::back_inserter(out), "{:04X}", static_cast<unsigned>(u));
  return out;
}

}  // namespace

bool CSObjectExtension::IsMatch(std::string_view self, const std::string& pattern,
                                std::regex_constants::syntax_option_type options) {
  // The search stays inside the try because std::regex_search can throw regex_error as well.
  try {
    std::regex re(pattern, options);
    return std::regex_search(self.begin(), self.end(), re);
  } catch (const std::regex_error& e) {
    Debug::LogErrorFormat("bad pattern \"{}\": {}", pattern, e.what());
    return false;
  }
}

std::u16string CSObjectExtension::ToUtf16(std::string_view self) {
  std::u16string out;
  out.reserve(self.size());
  for (std::size_t pos = 0; pos < self.size();) AppendUtf16(out, DecodeUtf8(self, pos));
  return out;
}

std::vector<std::uint8_t> CSObjectExtension::ToByte(std::string_view self) {
  std::u16string units = ToUtf16(self);
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  }
  return out;
}

std::string CSObjectExtension::ToHex(std::string_view self) {
  return HexUnits(ToUtf16(self));
}

std::string CSObjectExtension::ToHex(char32_t code) {
  std::u16string units;
  AppendUtf16(units, code);
  return HexUnits(units);
}

int CSObjectExtension::ToHexInt(std::string_view hex) {
  int value = 0;
  const char* end = hex.data() + hex.size();
  auto [ptr, ec] = std::from_chars(hex.data(), end, value, 16);
  // from_chars accepts a minus sign, so that is refused separately, and the empty test must
  // precede front(). "0041" gives 65; "0x41" stops at the x and "D83DDE00" overflows, so both give
  // -1.
  if (hex.empty() || ec != std::errc() || ptr != end || hex.front() == '-') {
    Debug::LogErrorFormat("not a hexadecimal int: \"{}\"", hex);
    return -1;
  }
  return value;
}

}  // namespace qm
