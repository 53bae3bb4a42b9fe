// Text matching and byte conversions on the text form of values. Stateless; it does not pick
// text encodings (PublicMethod::GetCode does that).
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/public_method.h"

namespace qm {

class CSObjectExtension {
 public:
  // Whether `pattern` (ECMAScript unless `options` names another grammar) matches anywhere in
  // the text. An invalid pattern is logged and matches nothing.
  static bool IsMatch(std::string_view self, const std::string& pattern,
                      std::regex_constants::syntax_option_type options = std::regex::ECMAScript);
  // The same on the text form of any value StringBuild accepts.
  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) static bool IsMatch(
      const T& self, const std::string& pattern,
      std::regex_constants::syntax_option_type options = std::regex::ECMAScript) {
    return IsMatch(PublicMethod::StringBuild(self), pattern, options);
  }

  // UTF-8 text as UTF-16 code units; malformed UTF-8 sequences become U+FFFD.
  static std::u16string ToUtf16(std::string_view self);
  // UTF-8 text as UTF-16 big-endian bytes without a byte-order mark.
  static std::vector<std::uint8_t> ToByte(std::string_view self);

  // Four upper-case hex digits per UTF-16 code unit: "A" -> "0041", U+1F600 -> "D83DDE00".
  static std::string ToHex(std::string_view self);
  // The same for one character code.
  static std::string ToHex(char32_t code);
  // ToHex's text read back as a hexadecimal number; -1 (logged) when it is empty, not hex or
  // larger than an int.
  static int ToHexInt(std::string_view hex);
};

}  // namespace qm
