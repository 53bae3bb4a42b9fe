/*
 * Turns numbers and bytes into text, guesses encodings, makes weighted picks, measures elapsed
 * time, and runs small coroutines that act on scene objects. The helpers in the unnamed namespace
 * do the digit grouping and byte classification for the text functions. Nearly everything works on
 * its arguments alone; the exception is the stopwatch, where TimerStart writes the static
 * starttime and TimerStop reads it. The coroutines give up control at each co_await, so what they
 * use must stay alive across frames.
 */
#include "persistence/public_method.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"

namespace qm {

// One stamp shared by all callers: a second TimerStart replaces the first. Until the first start
// it holds the clock's epoch, so a stop would measure from there.
PublicMethod::Clock::time_point PublicMethod::starttime{};

namespace {

// "#,##0" of a value that is already a whole number.
std::string GroupThousands(double whole) {
  if (whole == 0) whole = 0;  // no "-0"
  std::string digits = fmt::format("{:.0f}", std::fabs(whole));
  std::string out;
  if (whole < 0) out.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. For 1234567 that
    // is at i = 1 (six left) and i = 4 (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Byte length of the UTF-8 character that starts with `lead`; 1 for a stray byte.
std::size_t Utf8CharLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  // Lead bytes from 0xF8 up failed the test above and end here as 1. Continuation bytes, 0x80 to
  // 0xBF, reach the last return and also count as 1.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool InRange(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) {
  return b >= lo && b <= hi;
}

// Whether an ISO-2022-JP escape sequence follows the ESC at `esc`.
bool IsIso2022Escape(std::span<const std::uint8_t> bytes, std::size_t esc) {
  static const std::vector<std::vector<std::uint8_t>> kSequences = {
      {0x24, 0x40},
      {0x24, 0x42},
      {0x28, 0x42},
      {0x28, 0x49},
      {0x28, 0x4A},
      {0x24, 0x28, 0x44},
      {0x26, 0x40, 0x1B, 0x24, 0x42},
  };
  for (const auto& seq : kSequences) {
    // The comparison starts one byte after ESC, so the strict < is what keeps the last compared
    // byte, at esc + seq.size(), inside the buffer.
    if (esc + seq.size() < bytes.size() &&
        std::equal(seq.begin(), seq.end(), bytes.begin() + static_cast<std::ptrdiff_t>(esc) + 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string PublicMethod::UnitConvert(double value) {
  struct Unit {
    double size;
    const char* name;
  };
  static constexpr std::array<Unit, 5> kUnits = {{
      {1e20, "垓"},
      {1e16, "京"},
      {1e12, "兆"},
      {1e8, "億"},
      {1e4, "万"},
  }};
  if (!std::isfinite(value) || value >= 1e24) return "";
  // Units run from largest to smallest, so the first one that fits wins. Negative values fit none
  // and come out grouped without a unit: -12345 gives -12,345.
  for (const Unit& unit : kUnits) {
    if (value < unit.size) continue;
    // Rounding in tenths first lets a carry reach the whole part. 123456 / 1e4 * 10 = 123.456
    // rounds to 123, so whole is 12 and digit is 3. The unit is already fixed by then: 99,999,999
    // becomes 10,000.0 万.
    double tenths = std::round(value / unit.size * 10.0);  // halves away from zero
    double whole = std::floor(tenths / 10.0);
    int digit = static_cast<int>(tenths - whole * 10.0);
    return GroupThousands(whole) + "." + std::to_string(digit) + " " + unit.name;
  }
  return GroupThousands(std::round(value));
}

// Works by elimination: control bytes first, then plain ASCII, then escape sequences, and last a
// score for each of three multi-byte encodings. The order matters, since ISO-2022-JP text can
// consist of 7-bit bytes only and is told from ASCII by its ESC.
std::optional<TextEncoding> PublicMethod::GetCode(std::span<const std::uint8_t> bytes) {
  const std::size_t len = bytes.size();
  if (len == 0) return TextEncoding::Ascii;

  bool binary = false;
  bool escape_or_high = false;
  for (std::size_t i = 0; i < len; ++i) {
    std::uint8_t b = bytes[i];
    if (b <= 0x06 || b == 0x7F || b == 0xFF) {
      binary = true;
      // A zero byte followed by a 7-bit byte is taken as the high half of a UTF-16 unit: 41 00 42
      // 00 matches at index 1. This returns at once, even if an earlier byte already set binary.
      if (b == 0x00 && i + 1 < len && bytes[i + 1] <= 0x7F) return TextEncoding::Utf16Le;
    }
    if (b == 0x1B || b >= 0x80) escape_or_high = true;
  }
  if (binary) return std::nullopt;
  if (!escape_or_high) return TextEncoding::Ascii;

  for (std::size_t i = 0; i < len; ++i) {
    if (bytes[i] == 0x1B && IsIso2022Escape(bytes, i)) return TextEncoding::Iso2022Jp;
  }

  // Each score counts the bytes that form valid characters in that encoding. A match skips its
  // trail bytes, so they are not tried again as lead bytes.
  int sjis = 0;
  for (std::size_t i = 0; i + 1 < len; ++i) {
    std::uint8_t b1 = bytes[i], b2 = bytes[i + 1];
    if ((InRange(b1, 0x81, 0x9F) || InRange(b1, 0xE0, 0xFC)) &&
        (InRange(b2, 0x40, 0x7E) || InRange(b2, 0x80, 0xFC))) {
      sjis += 2;
      ++i;
    }
  }

  int euc = 0;
  for (std::size_t i = 0; i + 1 < len; ++i) {
    std::uint8_t b1 = bytes[i], b2 = bytes[i + 1];
    if (InRange(b1, 0xA1, 0xFE) && InRange(b2, 0xA1, 0xFE)) {
      euc += 2;
      ++i;
    } else if (b1 == 0x8E && InRange(b2, 0xA1, 0xDF)) {
      euc += 2;
      ++i;
    } else if (i + 2 < len && b1 == 0x8F && InRange(b2, 0xA1, 0xFE) &&
               InRange(bytes[i + 2], 0xA1, 0xFE)) {
      euc += 3;
      i += 2;
    }
  }

  int utf8 = 0;
  for (std::size_t i = 0; i + 1 < len; ++i) {
    std::uint8_t b1 = bytes[i], b2 = bytes[i + 1];
    if (InRange(b1, 0xC0, 0xDF) && InRange(b2, 0x80, 0xBF)) {
      utf8 += 2;
      ++i;
    } else if (i + 2 < len && InRange(b1, 0xE0, 0xEF) && InRange(b2, 0x80, 0xBF) &&
               InRange(bytes[i + 2], 0x80, 0xBF)) {
      utf8 += 3;
      i += 2;
    }
  }

  // Only a strict winner counts. The bytes E3 81 82 score 2 as Shift_JIS, 0 as EUC-JP and 3 as
  // UTF-8, so the answer is UTF-8. Three zero scores are a tie too.
  if (euc > sjis && euc > utf8) return TextEncoding::EucJp;
  if (sjis > euc && sjis > utf8) return TextEncoding::ShiftJis;
  if (utf8 > euc && utf8 > sjis) return TextEncoding::Utf8;
  return std::nullopt;
}

void PublicMethod::TimerStart(Clock::time_point now) {
  starttime = now;
}

// Hands `where` on explicitly; left to its default, the inner call would report this line instead
// of the caller's.
std::string PublicMethod::TimerStop(std::source_location where) {
  return TimerStop(Clock::now(), where);
}

// Leaves starttime as it is, so several stops after one start each give the total time since that
// start.
std::string PublicMethod::TimerStop(Clock::time_point now, std::source_location where) {
  double seconds = std::chrono::duration<double>(now - starttime).count();
  std::string text =
      StringBuild(where.file_name(), "->(", where.line(), ")", " TimerStop--> :", seconds);
  Debug::Log(text);
  return text;
}

int PublicMethod::Choose(std::span<const float> probs, float uniform01) {
  if (probs.empty()) return -1;
  // Scales the random number to the sum, so the weights need not add up to 1. With {1, 3} and 0.5,
  // r is 2; it is not below 1, drops to 1, and 1 < 3 picks index 1. Weights are expected to be
  // non-negative. The strict < passes over zero weights, but if all are zero the last index is
  // returned.
  float r = std::accumulate(probs.begin(), probs.end(), 0.0f) * uniform01;
  for (std::size_t i = 0; i < probs.size(); ++i) {
    if (r < probs[i]) return static_cast<int>(i);
    r -= probs[i];
  }
  return static_cast<int>(probs.size() - 1);
}

// Draws one number from rng even when probs is empty, so the generator advances on every call.
int PublicMethod::Choose(std::span<const float> probs, std::mt19937& rng) {
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  return Choose(probs, uniform(rng));
}

std::string PublicMethod::InitialsUpper(std::string_view arg_str) {
  if (arg_str.empty()) return "";
  std::size_t first_len =
      std::min(Utf8CharLength(static_cast<unsigned char>(arg_str[0])), arg_str.size());
  std::string_view first = arg_str.substr(0, first_len);
  std::string out(first);
  if (first_len == 1 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  for (std::size_t i = 0; i < arg_str.size();) {
    std::size_t n =
        std::min(Utf8CharLength(static_cast<unsigned char>(arg_str[i])), arg_str.size() - i);
    std::string_view ch = arg_str.substr(i, n);
    // Compares with the original first character, not the upper-cased one, so case matters: "aAa"
    // gives "AA". The first character itself is dropped here too, because out already holds it.
    if (ch != first) out.append(ch);
    i += n;
  }
  return out;
}

std::string PublicMethod::MyEscapeURL(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    // The unsigned copy keeps bytes from 0x80 up positive, so b >> 4 stays within kHex. Delimiters
    // such as / and % are escaped as well: pass single components, and only once, since %20 would
    // turn into %2520.
    auto b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

// --- Timed sequences -------------------------------------------------------------------------

Seq PublicMethod::AlphaLerp(Sprite* sprite, double interval, bool addalpha) {
  if (sprite == nullptr || sprite->owner().scene() == nullptr) co_return;
  // Game time is a sum of frame steps; a frame within this margin of `interval` is not past it.
  constexpr double kMargin = 1e-6;
  const Engine& engine = sprite->engine();
  // Progress is computed from this start time and not added up per frame, so uneven frames do not
  // distort the fade.
  const double start = engine.time();
  sprite->owner().SetActive(true);
  sprite->visible = true;
  sprite->color.a = 0;
  for (;;) {
    const double elapsed = engine.time() - start;
    if (elapsed > interval + kMargin) break;
    // The clamp absorbs an elapsed time slightly over interval that the margin lets through. At
    // 0.5 of 2 seconds t is 0.25, so alpha is 0.25 fading in or 0.75 fading out. A zero interval
    // skips the division and shows the end value for one frame.
    const double t = interval > 0 ? std::clamp(elapsed / interval, 0.0, 1.0) : 1.0;
    sprite->color.a = static_cast<float>(addalpha ? t : 1.0 - t);
    co_await NextFrame{};
  }
  // Only the renderer goes off; the owner stays active and alpha keeps the last value written.
  sprite->visible = false;
}

// The vector is taken by value so that the coroutine frame owns the actions while it is suspended.
// Waiting before each action but the first leaves no idle frame at the end.
Seq PublicMethod::PseudoTask(std::vector<std::function<void()>> arg_action) {
  for (std::size_t i = 0; i < arg_action.size(); ++i) {
    if (i > 0) co_await NextFrame{};
    if (arg_action[i]) arg_action[i]();
  }
}

Seq PublicMethod::WaitMethod(double arg_wait_time, std::function<void()> arg_action) {
  co_await Wait{arg_wait_time};
  if (arg_action) arg_action();
}

// --- Scene objects ---------------------------------------------------------------------------

Object* PublicMethod::FindObject(const Engine& engine, std::string_view name) {
  // FindGetComponent is a template in the header, where Engine is only forward-declared; this
  // out-of-line step lets it search without the full type.
  return engine.Find(name);
}

// Goes through all components, so an object with several sprites, labels or tap areas has each of
// them switched.
void PublicMethod::SetActive(Object* arg_obj, bool arg_active_flag) {
  if (arg_obj == nullptr) return;
  for (const auto& c : arg_obj->components()) {
    if (auto* sprite = dynamic_cast<Sprite*>(c.get())) sprite->visible = arg_active_flag;
    if (auto* label = dynamic_cast<Label*>(c.get())) label->visible = arg_active_flag;
    if (auto* tap = dynamic_cast<TapArea2D*>(c.get())) tap->enabled = arg_active_flag;
    if (auto* tap = dynamic_cast<TapArea3D*>(c.get())) tap->enabled = arg_active_flag;
  }
}

}  // namespace qm
