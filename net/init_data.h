// The boot answer as the app server sends it: a JSON object whose members are all texts, read
// into a record, and the number readings its limits go through. It applies nothing; AppInit does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct InitData {
  std::string apply;
  std::string attribution;  // its key in the answer is configuration (see FromJson)
  std::string jisha_webview;
  std::string pause_limit_secound;
  std::string menu_limit_secound;
  std::string menu_limit_count;
  std::string ads_kidou;

  // Reads `body`: a JSON object whose members of interest are texts; a missing member stays
  // empty, other members are ignored. The attribution switch is read from the member
  // `attribution_key`. nullopt, with the reason in `*error` (when given), for anything else: not
  // JSON, not an object, or a member of interest that is not a text.
  static std::optional<InitData> FromJson(std::string_view body, std::string_view attribution_key,
                                          std::string* error = nullptr);
};

// A limit read as a finite decimal number ("10", "2.5", "-1", "+3"; no spaces, no other text).
std::optional<float> ReadLimitFloat(std::string_view text);
// A limit read as a decimal 32-bit integer ("3", "-2", "+7"); "3.0" and "3x" are not.
std::optional<int32_t> ReadLimitInt(std::string_view text);

}  // namespace qm
