/*
 * Turns UTF-8 text into form-encoded ASCII byte by byte, so one multi-byte character becomes
 * several %XX groups.
 */
#include "social/form_encoding.h"

namespace qm {

std::string FormUrlEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (const char ch : utf8) {
    // Unsigned, so bytes from 0x80 up index kHex correctly: 0xE3 gives 14 and 3, "%E3".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '*' || c == '-' || c == '.' || c == '_';
    if (plain) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace qm
