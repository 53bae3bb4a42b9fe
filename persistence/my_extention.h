// Extension helpers on settings documents, colours, texts and 2D angles. All pure functions;
// the helpers that act on live scene objects (show/hide, child lists, sprite colours) belong to
// the scene-object runtime and are not here.
#pragma once

#include <tinyxml2.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"

namespace qm {

class MyExtention {
 public:
  // --- Settings documents -------------------------------------------------------------------
  // Removes every line feed, space, ideographic space (U+3000) and tab.
  static std::string XMLReplace(std::string_view text);

  // Inner text (all descendant text, CDATA included) of the first element the path selects,
  // passed through XMLReplace. `tag` is element names separated by "/" from the document root
  // ("settings/ad/enable"); "first" is in document order. "" (and a logged warning) when the
  // path selects nothing.
  static std::string StringParse(const tinyxml2::XMLDocument& doc, std::string_view tag);
  // StringParse's text as a number; 0 when it does not parse (also for trailing junk, overflow
  // or a missing node). Surrounding white space such as a carriage return is allowed.
  static int IntParse(const tinyxml2::XMLDocument& doc, std::string_view tag);
  static float SingleParse(const tinyxml2::XMLDocument& doc, std::string_view tag);
  static float FroatParse(const tinyxml2::XMLDocument& doc, std::string_view tag);
  static double DecimalParse(const tinyxml2::XMLDocument& doc, std::string_view tag);

  // StringParse's text split at ",", each item parsed as above (0 when it does not parse).
  // n commas give n + 1 items, so an empty node gives one item; a missing node gives none.
  static std::vector<std::string> StringParses(const tinyxml2::XMLDocument& doc,
                                               std::string_view tag);
  static std::vector<int> IntParses(const tinyxml2::XMLDocument& doc, std::string_view tag);
  static std::vector<float> SingleParses(const tinyxml2::XMLDocument& doc, std::string_view tag);
  static std::vector<double> DecimalParses(const tinyxml2::XMLDocument& doc, std::string_view tag);

  // The number parsers behind the readers, for texts that come from elsewhere.
  static int ToInt(std::string_view text);
  static double ToDouble(std::string_view text);

  // --- Colour -------------------------------------------------------------------------------
  // Six upper-case hex digits RRGGBB, no "#"; each component clamped to 0..1 and rounded to the
  // nearest of 0..255.
  static std::string ToColorCode(const Color& aColor);
  // "#RRGGBB" with each component clamped to 0..1 and taken as floor(component × 255).
  static std::string ColorToUInt(const Color& color);
  // Red, green and blue from bits 16-23, 8-15 and 0-7, each / 255; alpha 1.
  static Color UIntToColor(std::uint32_t value);

  // --- Text ---------------------------------------------------------------------------------
  // Whether `text` contains any of `str` (an empty needle is contained in every text).
  static bool MultipleContains(std::string_view text, std::span<const std::string_view> str);
  static bool MultipleContains(std::string_view text, std::initializer_list<std::string_view> str);
  // The text from character `num` (UTF-8 characters, not bytes) to its end; "" past the end,
  // the whole text for num <= 0.
  static std::string Slice(std::string_view aString, int num);
  // "hh:mm:ss" of whole seconds (hours are not wrapped and may exceed two digits). Negative
  // counts show as 00:00:00.
  static std::string CountToTime(double seconds);
  // "mm:ss" of whole minutes (not wrapped at 60) and whole seconds.
  static std::string CountToMinutesTime(double seconds);

  // --- Geometry -----------------------------------------------------------------------------
  // Whether criteria - range <= a <= criteria + range, both bounds clamped to 0..180.
  static bool RotationRange(float a, float criteria, float range);
  // 90 when `forward` is the up vector (0, 1, 0), otherwise 0.
  static float GetForwardDiffPoint(const Vec3& forward);
  // The z rotation in degrees that turns an object at `self` to face `target`:
  // atan2 of the offset minus GetForwardDiffPoint(forward).
  static float LookAt2D(const Vec3& self, const Vec3& target, const Vec3& forward);

  // --- Flags --------------------------------------------------------------------------------
  // Whether value & flag is non-zero, for enumerations and integers.
  template <class T>
  requires(std::is_enum_v<T> || std::is_integral_v<T>) static constexpr bool HasFlag(T value,
                                                                                     T flag) {
    if constexpr (std::is_enum_v<T>) {
      using U = std::underlying_type_t<T>;
      return (static_cast<U>(value) & static_cast<U>(flag)) != 0;
    } else {
      return (value & flag) != 0;
    }
  }
};

}  // namespace qm
