/*
 * Reads settings values out of XML documents, converts numbers, colours, times and angles, and
 * switches scene objects on and off. The XML readers share one path: SelectText finds the node and
 * strips its white space, then the text is split at commas or parsed as a number. Parsing does not
 * throw on bad numbers but yields 0, and a missing node is logged and becomes an empty or zero
 * result. The scene helpers accept null pointers and then do nothing, and most of them funnel into
 * a few Switch functions that also handle tap areas. No state is kept between calls.
 */
#include "persistence/my_extention.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <system_error>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"

namespace qm {
namespace {

// Unlike std::isspace this does not depend on the locale, and it is well defined for the negative
// char values that UTF-8 bytes can have.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text as a T, or 0: no trailing junk, no overflow, finite values only.
template <class T>
T ParseNumber(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading plus, so one is removed. With a second sign it stays, so
  // "+-5" fails to parse and gives 0 instead of -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Text that is only partly a number counts as no number: "12a" gives 0, and so does "1.5" when T
  // is int.
  if (ec != std::errc() || ptr != end) return 0;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars accepts "inf" and "nan" for floating-point types, so these are turned into 0
    // here.
    if (!std::isfinite(value)) return 0;
  }
  return value;
}

// Returns at least one element: "" gives one empty string, "a,,b" gives three parts and "a," ends
// with an empty one.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

void AppendInnerText(const tinyxml2::XMLNode* node, std::string& out) {
  for (const tinyxml2::XMLNode* child = node->FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    // Text nodes are joined in document order and elements are entered recursively; comments and
    // other node kinds match neither branch and add nothing.
    if (const tinyxml2::XMLText* text = child->ToText()) {
      out.append(text->Value());
    } else if (child->ToElement() != nullptr) {
      AppendInnerText(child, out);
    }
  }
}

// First element, in document order, whose ancestry below `parent` matches names[idx..].
const tinyxml2::XMLElement* FindFirst(const tinyxml2::XMLNode* parent,
                                      const std::vector<std::string>& names, std::size_t idx) {
  // Needs idx < names.size(). The search backtracks: for a/b, a first <a> without a <b> child does
  // not end it, and the next <a> is tried.
  for (const tinyxml2::XMLElement* e = parent->FirstChildElement(names[idx].c_str()); e != nullptr;
       e = e->NextSiblingElement(names[idx].c_str())) {
    if (idx + 1 == names.size()) return e;
    if (const tinyxml2::XMLElement* found = FindFirst(e, names, idx + 1)) return found;
  }
  return nullptr;
}

// The node text for `tag`, passed through XMLReplace; nullopt when the path selects nothing.
std::optional<std::string> SelectText(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  std::vector<std::string> names;
  for (std::string& part : Split(tag, '/')) {
    // Dropping empty parts makes "/a//b/" the same path as "a/b". The first name is matched
    // against the document's top level, so a path starts with the root element.
    if (!part.empty()) names.push_back(std::move(part));
  }
  // FindFirst indexes names[0] at once, so an empty path must be caught before the call.
  const tinyxml2::XMLElement* element = names.empty() ? nullptr : FindFirst(&doc, names, 0);
  if (element == nullptr) {
    Debug::LogWarningFormat("settings document has no node {}", tag);
    return std::nullopt;
  }
  std::string text;
  AppendInnerText(element, text);
  return MyExtention::XMLReplace(text);
}

template <class T>
std::vector<T> ParseList(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  std::vector<T> out;
  std::optional<std::string> text = SelectText(doc, tag);
  // A missing node gives an empty list, but an empty node gives one element, 0, because Split
  // returns one empty part. "1,,x" gives 1, 0, 0, so positions in the list are preserved.
  if (!text) return out;
  for (const std::string& item : Split(*text, ',')) out.push_back(ParseNumber<T>(item));
  return out;
}

// The tests run from high to low and rely on that order. Continuation bytes and F8 upward count as
// length 1, so a caller advances even on malformed text.
std::size_t Utf8CharLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string MyExtention::XMLReplace(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == ' ' || c == '\t') continue;
    // substr shortens its count near the end of the text, so this comparison cannot read past it.
    if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      // Skips two of the three bytes; the loop's own increment takes the third.
      i += kIdeographicSpace.size() - 1;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string MyExtention::StringParse(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  return SelectText(doc, tag).value_or("");
}

int MyExtention::IntParse(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  // A missing node arrives as "" and becomes 0, the same as a stored 0; only the logged warning
  // tells them apart.
  return ToInt(StringParse(doc, tag));
}

float MyExtention::SingleParse(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  return ParseNumber<float>(StringParse(doc, tag));
}

float MyExtention::FroatParse(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  return SingleParse(doc, tag);
}

double MyExtention::DecimalParse(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  return ToDouble(StringParse(doc, tag));
}

std::vector<std::string> MyExtention::StringParses(const tinyxml2::XMLDocument& doc,
                                                   std::string_view tag) {
  std::optional<std::string> text = SelectText(doc, tag);
  // A missing node gives no elements, whereas a node with empty text gives one empty string.
  if (!text) return {};
  return Split(*text, ',');
}

std::vector<int> MyExtention::IntParses(const tinyxml2::XMLDocument& doc, std::string_view tag) {
  return ParseList<int>(doc, tag);
}

std::vector<float> MyExtention::SingleParses(const tinyxml2::XMLDocument& doc,
                                             std::string_view tag) {
  return ParseList<float>(doc, tag);
}

std::vector<double> MyExtention::DecimalParses(const tinyxml2::XMLDocument& doc,
                                               std::string_view tag) {
  return ParseList<double>(doc, tag);
}

int MyExtention::ToInt(std::string_view text) {
  return ParseNumber<int>(text);
}

double MyExtention::ToDouble(std::string_view text) {
  return ParseNumber<double>(text);
}

std::string MyExtention::ToColorCode(const Color& aColor) {
  auto byte = [](float c) {
    // Rounds to the nearest step, where ColorToUInt rounds down: 0.5 is 127.5 steps, giving 80
    // here and 7F there. The two results may therefore differ by more than the "#".
    return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
  };
  return fmt::format("{:02X}{:02X}{:02X}", byte(aColor.r), byte(aColor.g), byte(aColor.b));
}

std::string MyExtention::ColorToUInt(const Color& color) {
  // Clamping first keeps each channel within 0 to 255 and so at two digits. Alpha is not written.
  auto byte = [](float c) { return static_cast<int>(std::floor(std::clamp(c, 0.0f, 1.0f) * 255)); };
  return fmt::format("#{:02X}{:02X}{:02X}", byte(color.r), byte(color.g), byte(color.b));
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; higher bits are ignored
// and alpha is 1. 0xFF8000 gives red 1, green 128/255 and blue 0.
Color MyExtention::UIntToColor(std::uint32_t value) {
  return {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
          static_cast<float>((value >> 8) & 0xFF) / 255.0f,
          static_cast<float>(value & 0xFF) / 255.0f, 1.0f};
}

bool MyExtention::MultipleContains(std::string_view text, std::span<const std::string_view> str) {
  // An empty needle is found in every text and makes the result true; an empty list gives false.
  return std::any_of(str.begin(), str.end(), [text](std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
  });
}

bool MyExtention::MultipleContains(std::string_view text,
                                   std::initializer_list<std::string_view> str) {
  // The span borrows the initializer list's array, which lives until the caller's full expression
  // ends, long enough for this call.
  return MultipleContains(text, std::span<const std::string_view>(str.begin(), str.size()));
}

// Drops the first `num` characters, counting code points and not bytes: "éab" with 1 skips two
// bytes and gives "ab". Zero or a negative `num` returns the whole text.
std::string MyExtention::Slice(std::string_view aString, int num) {
  std::size_t pos = 0;
  for (int i = 0; i < num && pos < aString.size(); ++i) {
    pos += Utf8CharLength(static_cast<unsigned char>(aString[pos]));
  }
  // A truncated last character can push pos beyond the end, where substr would throw, so the test
  // is >= and not ==.
  if (pos >= aString.size()) return "";
  return std::string(aString.substr(pos));
}

std::string MyExtention::CountToTime(double seconds) {
  // The comparison is also false for NaN, so NaN and negative times both show as zero and never
  // reach the integer cast.
  long long total = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  // 3725.9 becomes 3725 and prints 01:02:05. Hours are not wrapped, so from 100 hours on the field
  // grows wider.
  return fmt::format("{:02}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

std::string MyExtention::CountToMinutesTime(double seconds) {
  long long total = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  // Minutes are not reduced modulo 60: 3725 seconds print as 62:05.
  return fmt::format("{:02}:{:02}", total / 60, total % 60);
}

bool MyExtention::RotationRange(float a, float criteria, float range) {
  // Both ends are clamped to 0..180 and are inclusive: criteria 10 with range 20 accepts 0 to 30.
  // Angles do not wrap around, so 350 is not treated as -10.
  float lower = std::clamp(criteria - range, 0.0f, 180.0f);
  float upper = std::clamp(criteria + range, 0.0f, 180.0f);
  return lower <= a && a <= upper;
}

float MyExtention::GetForwardDiffPoint(const Vec3& forward) {
  return forward == Vec3{0, 1, 0} ? 90.0f : 0.0f;
}

// For an object facing {0, 1, 0}, a target straight above gives 90 - 90 = 0 and one to the right
// gives 0 - 90 = -90. The result is not normalised, so with that forward it can go down to -270.
float MyExtention::LookAt2D(const Vec3& self, const Vec3& target, const Vec3& forward) {
  float degrees =
      std::atan2(target.y - self.y, target.x - self.x) * 180.0f / std::numbers::pi_v<float>;
  return degrees - GetForwardDiffPoint(forward);
}

// --- Scene objects ---------------------------------------------------------------------------

namespace {

constexpr Color kEnabledColor{1, 1, 1, 1};
constexpr Color kDisabledColor{0.5f, 0.5f, 0.5f, 1};

void SwitchTapAreas(Object& obj, bool on) {
  for (const auto& c : obj.components()) {
    // Both kinds are tested on every component, so an object with several tap areas has all of
    // them switched.
    if (auto* tap = dynamic_cast<TapArea2D*>(c.get())) tap->enabled = on;
    if (auto* tap = dynamic_cast<TapArea3D*>(c.get())) tap->enabled = on;
  }
}

void SwitchRenderersAndTapAreas(Object* obj, bool on) {
  if (obj == nullptr) return;
  for (const auto& c : obj->components()) {
    if (auto* sprite = dynamic_cast<Sprite*>(c.get())) sprite->visible = on;
    if (auto* label = dynamic_cast<Label*>(c.get())) label->visible = on;
  }
  SwitchTapAreas(*obj, on);
}

void SwitchSprite(Sprite* sprite, bool on) {
  if (sprite == nullptr) return;
  // The whole colour is overwritten, alpha included. A tint set through SetColor is lost, and
  // enabling again gives plain white, not the earlier colour.
  sprite->color = on ? kEnabledColor : kDisabledColor;
  SwitchTapAreas(sprite->owner(), on);
}

void SwitchLabel(Label* label, bool on) {
  if (label == nullptr) return;
  // Unlike a sprite, which is greyed but stays shown, a label is hidden and keeps its colour.
  label->visible = on;
  SwitchTapAreas(label->owner(), on);
}

// The number through a caller's format, or its plain form (and a logged error) when the format
// does not fit the value.
template <class V>
std::string FormatNumber(V value, std::string_view format) {
  if (format.empty()) return fmt::format("{}", value);
  try {
    // fmt::runtime moves the format check to run time, where a mismatch throws: "{:.2f}" turns the
    // double 1.5 into "1.50" but does not fit an integer, which is then shown plain.
    return fmt::format(fmt::runtime(format), value);
  } catch (const fmt::format_error& e) {
    Debug::LogErrorFormat("number format \"{}\" does not fit {}: {}", format, value, e.what());
    return fmt::format("{}", value);
  }
}

}  // namespace

void MyExtention::SetActive(Object* obj, bool active) {
  if (obj != nullptr) obj->SetActive(active);
}

void MyExtention::SetActive(Component* component, bool active) {
  // Acts on the owning object, so everything else on that object is affected as well.
  if (component != nullptr) component->owner().SetActive(active);
}

// Sets the visibility of the object's sprites and labels and leaves their colours alone, while the
// Sprite overload changes colour and not visibility.
void MyExtention::Enable(Object* obj) {
  SwitchRenderersAndTapAreas(obj, true);
}
void MyExtention::Disable(Object* obj) {
  SwitchRenderersAndTapAreas(obj, false);
}
void MyExtention::Enable(Sprite* sprite) {
  SwitchSprite(sprite, true);
}
void MyExtention::Disable(Sprite* sprite) {
  SwitchSprite(sprite, false);
}
void MyExtention::Enable(Label* label) {
  SwitchLabel(label, true);
}
void MyExtention::Disable(Label* label) {
  SwitchLabel(label, false);
}
// Switches this one tap area only; other tap areas on the same object keep their state, unlike
// with SetCollider.
void MyExtention::Enable(TapArea2D* tap) {
  if (tap != nullptr) tap->enabled = true;
}
void MyExtention::Disable(TapArea2D* tap) {
  if (tap != nullptr) tap->enabled = false;
}
void MyExtention::Enable(TapArea3D* tap) {
  if (tap != nullptr) tap->enabled = true;
}
void MyExtention::Disable(TapArea3D* tap) {
  if (tap != nullptr) tap->enabled = false;
}

void MyExtention::SetCollider(Object* obj, bool isEnabled) {
  if (obj != nullptr) SwitchTapAreas(*obj, isEnabled);
}

void MyExtention::SetCollider(Component* component, bool isEnabled) {
  if (component != nullptr) SwitchTapAreas(component->owner(), isEnabled);
}

void MyExtention::CheckPlay(Tween* tween) {
  // A tween that is already playing is left alone, so repeated calls do not restart it.
  if (tween != nullptr && !tween->playing()) tween->PlayFromStart(true);
}

void MyExtention::SetColor(Sprite* sprite, float arg_alpha) {
  if (sprite != nullptr) sprite->color.a = arg_alpha;
}
void MyExtention::SetColor(Sprite* sprite, const Color& arg_color) {
  if (sprite != nullptr) sprite->color = arg_color;
}
void MyExtention::SetColor(Sprite* sprite, const Color& arg_color, float arg_alpha) {
  // The alpha inside arg_color is ignored in favour of arg_alpha.
  if (sprite != nullptr) sprite->color = {arg_color.r, arg_color.g, arg_color.b, arg_alpha};
}
void MyExtention::SetColor(Label* label, float arg_alpha) {
  if (label != nullptr) label->color.a = arg_alpha;
}
void MyExtention::SetColor(Label* label, const Color& arg_color) {
  if (label != nullptr) label->color = arg_color;
}
void MyExtention::SetColor(Label* label, const Color& arg_color, float arg_alpha) {
  if (label != nullptr) label->color = {arg_color.r, arg_color.g, arg_color.b, arg_alpha};
}

void MyExtention::SetTextFloat(Label* label, double value, std::string_view format) {
  // The number is formatted only when there is a label, so a bad format goes unlogged on a null
  // one.
  if (label != nullptr) label->text = FormatNumber(value, format);
}

void MyExtention::SetTextInt(Label* label, long long value, std::string_view format) {
  if (label != nullptr) label->text = FormatNumber(value, format);
}

Vec2 MyExtention::ScreenPos(const Object& obj, const Engine& engine) {
  return engine.ScreenCenterOf(obj);
}

void MyExtention::SetScale(Object* obj, float x) {
  SetScale(obj, x, x);
}
void MyExtention::SetScale(Object* obj, float x, float y) {
  // The z scale is set to 1 each time, replacing any other value it had.
  if (obj != nullptr) obj->local_scale = {x, y, 1};
}
void MyExtention::SetScale(Component* component, float x) {
  SetScale(component, x, x);
}
void MyExtention::SetScale(Component* component, float x, float y) {
  // The null test must come first, because owner() is called on the component before the object
  // overload can check anything.
  if (component != nullptr) SetScale(&component->owner(), x, y);
}

}  // namespace qm
