// Small helpers of the ad subsystem: text building, failure wrapping, call-site logging, flag
// tests, colour codes, title case and the Japanese text-encoding guess. Stateless; the scene
// look-up that never creates lives in ad_singleton.h.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/math.h"
#include "persistence/public_method.h"

namespace qm {

class AdExtensions {
 public:
  // The text forms of the values, concatenated (PublicMethod::StringBuild's forms).
  template <class... Args>
  static std::string StringBuild(const Args&... args) {
    return PublicMethod::StringBuild(args...);
  }

  // Runs `action`. Any failure it raises is raised again as an AdException "Ad Exception" that
  // wraps it. `finallyaction`, when set, runs afterwards whether or not `action` failed.
  static void ExceptionCheck(const std::function<void()>& action,
                             const std::function<void()>& finallyaction = nullptr);

  // Logs (through AdDebug, so only while its switch is on) and returns the caller's file name +
  // ":" + value + "(" + line + ")".
  static std::string MethodCall(std::string_view value,
                                std::source_location where = std::source_location::current());

  // Whether every bit of `flag` is set in `value`; two enumeration values or two integers.
  template <class T>
  requires(std::is_enum_v<T> || std::is_integral_v<T>) static constexpr bool HasFlag(T value,
                                                                                     T flag) {
    if constexpr (std::is_enum_v<T>) {
      using U = std::underlying_type_t<T>;
      return (static_cast<U>(value) & static_cast<U>(flag)) == static_cast<U>(flag);
    } else {
      return (value & flag) == flag;
    }
  }

  // "#RRGGBB" in upper-case hexadecimal from floor(channel x 255); alpha is ignored. Channels
  // outside 0..1 are held to it, so the text is always seven characters.
  static std::string ColorToUInt(const Color& color);
  // The colour of a code 0xRRGGBB (bits above 23 are ignored), alpha 1.
  static Color ColorCodeToColor(uint32_t code);

  // Whether `text` contains any of `str` (an empty piece counts as contained).
  static bool MultipleContains(std::string_view text, std::initializer_list<std::string_view> str);
  static bool MultipleContains(std::string_view text, std::span<const std::string> str);

  // Each word's first letter upper-cased and the rest lower-cased; a word written wholly in
  // capitals stays as it is (an acronym). Words are runs of ASCII letters, digits and "'";
  // other bytes (UTF-8 text among them) are kept unchanged.
  static std::string ToTitleCase(std::string_view text);

  // The guessed encoding of Japanese text; nullopt for binary data or when no encoding scores
  // strictly highest (PublicMethod::GetCode).
  static std::optional<TextEncoding> GetCode(std::span<const std::uint8_t> bytes) {
    return PublicMethod::GetCode(bytes);
  }
};

}  // namespace qm
