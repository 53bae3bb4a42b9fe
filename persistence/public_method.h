// General helpers every subsystem uses: the app's text builder, number and encoding helpers,
// weighted picks, a debug stopwatch, and small timed sequences and look-ups on scene objects. No
// state apart from the stopwatch's one time stamp; the sequences belong to whoever starts them.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <random>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace qm {

class Engine;
class Sprite;

// Encodings GetCode can tell apart. The code page numbers are the ones other tools use for them.
enum class TextEncoding {
  Ascii,
  Utf16Le,    // UTF-16 little-endian (code page 1200)
  Iso2022Jp,  // ISO-2022-JP (code page 50220)
  ShiftJis,   // Shift_JIS (code page 932)
  EucJp,      // EUC-JP (code page 51932)
  Utf8,       // UTF-8 (code page 65001)
};

class PublicMethod {
 public:
  using Clock = std::chrono::steady_clock;

  // Concatenates the text forms of all values, in order, without separators. A missing value
  // (std::nullopt, a null const char*, nullptr) adds nothing. Floating-point values use the
  // shortest form that reads back exactly (1.5 -> "1.5", 2.0 -> "2"); bools are "true"/"false";
  // enumerations add their underlying number.
  template <class... Args>
  static std::string StringBuild(const Args&... args) {
    std::string out;
    (AppendText(out, args), ...);
    return out;
  }

  // Formats with myriad units: values of 10^4 and more as "#,##0.0" plus a space and
  // 万/億/兆/京/垓 (12.3 万), smaller values as "#,##0" (9,999). Halves round away from zero.
  // 10^24 and more, and values that are not finite, give "".
  static std::string UnitConvert(double value);

  // Guesses the Japanese text encoding of raw bytes; std::nullopt for binary data or a tie.
  static std::optional<TextEncoding> GetCode(std::span<const std::uint8_t> bytes);

  // Debug stopwatch. TimerStop returns (and logs) "<file>->(<line>) TimerStop--> :<seconds>"
  // for the caller's position, measured from the last TimerStart.
  static void TimerStart(Clock::time_point now = Clock::now());
  static std::string TimerStop(std::source_location where = std::source_location::current());
  static std::string TimerStop(Clock::time_point now,
                               std::source_location where = std::source_location::current());

  // Weighted pick: index i with probability probs[i] / sum. `uniform01` is the random number in
  // [0, 1]; when nothing is picked (uniform01 == 1, rounding) the last index; -1 for no entries.
  static int Choose(std::span<const float> probs, float uniform01);
  static int Choose(std::span<const float> probs, std::mt19937& rng);

  // Whether the first value is less than the second.
  template <class T>
  static constexpr bool Comparison(const T& arg_reference_value, const T& arg_comparison_value) {
    return arg_reference_value < arg_comparison_value;
  }

  static constexpr float DegToRad(float arg_degree) {
    return arg_degree * std::numbers::pi_v<float> / 180.0f;
  }
  static constexpr float RadToDeg(float arg_radian) {
    return arg_radian * 180.0f / std::numbers::pi_v<float>;
  }

  // The first character upper-cased (ASCII letters only), followed by the text with every
  // occurrence of that first character removed: "banana" -> "Banana", "hash" -> "Has".
  // Works on whole UTF-8 characters.
  static std::string InitialsUpper(std::string_view arg_str);

  // Percent-escapes the UTF-8 bytes of `url` as %XX (upper-case hex), leaving only the RFC 3986
  // unreserved characters A-Z a-z 0-9 - _ . ~ as they are; a space therefore becomes %20.
  static std::string MyEscapeURL(std::string_view url);

  // --- Timed sequences (start them with Object::StartSequence) --------------------------------
  // Shows the sprite (its object active, its renderer on) and fades its alpha linearly from 0 to
  // 1 (`addalpha`) or from 1 to 0 over `interval` seconds of game time, one step a frame; on the
  // first frame past `interval` it hides the sprite's renderer and ends. Ends at once for a null
  // sprite or one outside any scene. The sprite must outlive the sequence: start it on the
  // sprite's own object so that it ends with it.
  static Seq AlphaLerp(Sprite* sprite, double interval, bool addalpha);
  // Calls the actions one a frame, in order: the first at once, the last in the frame the
  // sequence ends. Empty actions take their frame and do nothing.
  static Seq PseudoTask(std::vector<std::function<void()>> arg_action);
  // Waits `arg_wait_time` seconds of game time, then calls `arg_action` if it is set.
  static Seq WaitMethod(double arg_wait_time, std::function<void()> arg_action);

  // --- Scene objects --------------------------------------------------------------------------
  // The first T on the object of that name in any loaded scene (Engine::Find), or null.
  template <class T>
  static T* FindGetComponent(const Engine& engine, std::string_view name) {
    Object* o = FindObject(engine, name);
    return o ? o->Get<T>() : nullptr;
  }
  // Switches the object's renderers (Sprite, Label) and tap areas (TapArea2D, TapArea3D) on or
  // off; the object itself stays active. Nothing for null.
  static void SetActive(Object* arg_obj, bool arg_active_flag);

  // `count` times, swaps two elements at random indices. Every element, the last one included,
  // can take part: a shuffle that pins one element in place is not a shuffle.
  template <class T, class Rng>
  static void RandomSort(std::span<T> list, int count, Rng& rng) {
    if (list.size() < 2) return;
    std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
    for (int i = 0; i < count; ++i) {
      std::size_t a = pick(rng);
      std::size_t b = pick(rng);
      std::swap(list[a], list[b]);
    }
  }

 private:
  static Object* FindObject(const Engine& engine, std::string_view name);

  static void AppendText(std::string& out, std::string_view text) { out.append(text); }
  static void AppendText(std::string& out, const std::string& text) { out.append(text); }
  static void AppendText(std::string& out, const char* text) {
    if (text != nullptr) out.append(text);
  }
  static void AppendText(std::string&, std::nullptr_t) {}
  static void AppendText(std::string&, std::nullopt_t) {}
  static void AppendText(std::string& out, char c) { out.push_back(c); }
  static void AppendText(std::string& out, bool b) { out.append(b ? "true" : "false"); }
  template <class T>
  static void AppendText(std::string& out, const std::optional<T>& value) {
    if (value.has_value()) AppendText(out, *value);
  }
  template <class T>
  requires(std::is_enum_v<T>) static void AppendText(std::string& out, T value) {
    fmt::format_to(std::back_inserter(out), "{}", static_cast<std::underlying_type_t<T>>(value));
  }
  template <class T>
  requires((std::is_arithmetic_v<T> && !std::same_as<T, bool> && !std::same_as<T, char>) ||
           (!std::is_arithmetic_v<T> && !std::is_enum_v<T> &&
            fmt::is_formattable<T>::value)) static void AppendText(std::string& out,
                                                                   const T& value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
  }

  static Clock::time_point starttime;
};

}  // namespace qm
