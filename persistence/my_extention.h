// Extension helpers on settings documents, colours, texts and 2D angles (pure functions), and on
// live scene objects: child lists, show/hide, tap areas, colours, label numbers and scale. No
// state; they never keep a pointer to what they are given.
#pragma once

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace qm {

class Engine;
class Label;
class Sprite;
class TapArea2D;
class TapArea3D;
class Tween;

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

  // --- Scene objects ------------------------------------------------------------------------
  // Helpers that change an object take a pointer and do nothing for null; helpers that answer
  // take a reference. "Tap areas" are the object's own TapArea2D and TapArea3D components.

  // The first T of each direct child, in child order; a child without one gives a null entry.
  // With T = Object, the direct children themselves. Destroyed children are left out.
  template <class T>
  static std::vector<T*> GetChildrenWithoutGrandchildren(const Object& parent) {
    std::vector<T*> out;
    out.reserve(parent.ChildCount());
    for (const auto& child : parent.children()) {
      if (child->destroyed()) continue;
      if constexpr (std::is_same_v<T, Object>) {
        out.push_back(child.get());
      } else {
        out.push_back(child->Get<T>());
      }
    }
    return out;
  }

  // Every T in the subtree below `root` (the root's own left out), sorted by object name (tree
  // order among equal names). Objects not shown (ActiveInHierarchy false) only with
  // `includeInactive`. With T = Object, the objects themselves.
  template <class T>
  static std::vector<T*> GetAllChildren(const Object& root, bool includeInactive = false) {
    struct Found {
      const Object* object;
      T* item;
    };
    std::vector<Found> found;
    CollectBelow<T>(root, includeInactive, found);
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return a.object->name() < b.object->name();
    });
    std::vector<T*> out;
    out.reserve(found.size());
    for (const Found& f : found) out.push_back(f.item);
    return out;
  }

  // Sets the active state of the object (of the component's object).
  static void SetActive(Object* obj, bool active);
  static void SetActive(Component* component, bool active);
  // The same; named for call sites where the object may be missing.
  static void CheckActive(Object* obj, bool active) { SetActive(obj, active); }
  static void CheckActive(Component* component, bool active) { SetActive(component, active); }

  // On an object: its renderers (Sprite, Label) and tap areas on / off; it stays active.
  static void Enable(Object* obj);
  static void Disable(Object* obj);
  // On a sprite: colour white (1, 1, 1, 1) / grey (0.5, 0.5, 0.5, 1), and its object's tap areas
  // on / off; the sprite stays drawn. To hide a sprite instead, use the Object form.
  static void Enable(Sprite* sprite);
  static void Disable(Sprite* sprite);
  // On a label (a UI widget): the label drawn / not drawn, and its object's tap areas on / off.
  static void Enable(Label* label);
  static void Disable(Label* label);
  // On a bare tap area: that area alone.
  static void Enable(TapArea2D* tap);
  static void Disable(TapArea2D* tap);
  static void Enable(TapArea3D* tap);
  static void Disable(TapArea3D* tap);
  // Switches the tap areas of the object (of the component's object).
  static void SetCollider(Object* obj, bool isEnabled);
  static void SetCollider(Component* component, bool isEnabled);
  // Plays the tween from its start, forward, unless it is playing.
  static void CheckPlay(Tween* tween);

  // Colour: keeps r, g, b and sets the alpha; sets all four; or sets r, g, b with the given alpha.
  static void SetColor(Sprite* sprite, float arg_alpha);
  static void SetColor(Sprite* sprite, const Color& arg_color);
  static void SetColor(Sprite* sprite, const Color& arg_color, float arg_alpha);
  static void SetColor(Label* label, float arg_alpha);
  static void SetColor(Label* label, const Color& arg_color);
  static void SetColor(Label* label, const Color& arg_color, float arg_alpha);

  // Sets the label's text to the number. `format` is a fmt format string with one replacement
  // field for the value: "{:.2f}" (3.14), "{:03d}" (007), "{:>5}", "x{}" (x7), or "" for the
  // plain form ("{}": 1.5, 7). A format that does not fit the value logs an error and the plain
  // form is used.
  static void SetTextFloat(Label* label, double value, std::string_view format = {});
  static void SetTextInt(Label* label, long long value, std::string_view format = {});

  // --- Geometry of objects ------------------------------------------------------------------
  // The x and y of a 3D vector.
  static qm::Vec2 Vec2(const Vec3& v) { return {v.x, v.y}; }
  // Where the object appears on the reference screen (Engine::ScreenCenterOf).
  static qm::Vec2 ScreenPos(const Object& obj, const Engine& engine);
  // Sets the object's (the component's object's) local scale to (x, x, 1) or (x, y, 1).
  static void SetScale(Object* obj, float x);
  static void SetScale(Object* obj, float x, float y);
  static void SetScale(Component* component, float x);
  static void SetScale(Component* component, float x, float y);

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

 private:
  template <class T, class Found>
  static void CollectBelow(const Object& parent, bool includeInactive, std::vector<Found>& out) {
    for (const auto& child : parent.children()) {
      const Object& o = *child;
      if (o.destroyed()) continue;
      if (includeInactive || o.ActiveInHierarchy()) {
        if constexpr (std::is_same_v<T, Object>) {
          out.push_back({&o, child.get()});
        } else {
          for (const auto& c : o.components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back({&o, t});
        }
      }
      CollectBelow<T>(o, includeInactive, out);
    }
  }
};

}  // namespace qm
