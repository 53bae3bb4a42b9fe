/*
 * Builds a URL-encoded form by escaping keys and values byte by byte and joining the pairs in the
 * order given, repeated keys included.
 */
#include "platform/http.h"

namespace qm {

namespace {

void Escape(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first: '&' is 0x26 and becomes "%26", so it cannot pass for a separator.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace

std::string QueryString(const FormFields& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    Escape(out, key);
    out += '=';
    Escape(out, value);
  }
  return out;
}

}  // namespace qm
