/*
 * Builds a list of draw items and detects clicks without keeping button objects. Begin empties the
 * lists and stores the pointer state, then the drawing calls append items in order. TakePress
 * tests a press against the rectangles in buttons_, so it has to run before Begin clears them.
 * Button recognises its press by comparing its rectangle with the stored press point, so a button
 * has no identity beyond where it lies.
 */
#include "engine/immediate_gui.h"

namespace qm {

namespace {

constexpr Color kBoxColor{0.08f, 0.08f, 0.1f, 0.72f};
constexpr Color kButtonColor{0.28f, 0.3f, 0.34f, 0.92f};
constexpr Color kButtonHeld{0.45f, 0.48f, 0.55f, 0.95f};
constexpr Color kText{1, 1, 1, 1};

DrawItem Rect(const GuiRect& r, DrawItem::Kind kind, Color c) {
  DrawItem d;
  d.kind = kind;
  d.center = {r.x + r.w / 2, r.y + r.h / 2};
  d.size = {r.w, r.h};
  d.color = c;
  return d;
}

}  // namespace

void ImmediateGui::Begin(bool released, Vec2 pointer, bool held) {
  items_.clear();
  texts_.clear();
  released_ = released && pressed_;
  held_ = held;
  pointer_ = pointer;
  // The press outlives the pass that sees the release, since Button needs it there to report the
  // click; a later pass with the pointer neither held nor released drops it.
  if (!held && !released) pressed_ = false;
  buttons_.clear();
}

bool ImmediateGui::TakePress(Vec2 at) {
  for (const GuiRect& r : buttons_)
    if (r.Contains(at)) {
      pressed_ = true;
      press_at_ = at;
      return true;
    }
  pressed_ = false;
  return false;
}

std::string_view ImmediateGui::Keep(std::string_view text) {
  // Appending to a deque leaves its existing strings in place, so views returned earlier stay
  // valid until Begin clears the texts.
  return texts_.emplace_back(text);
}

void ImmediateGui::PushLabel(const GuiRect& r, std::string_view text, int alignment, Color color) {
  if (text.empty()) return;
  DrawItem d = Rect(r, DrawItem::Label, color);
  d.name = Keep(text);
  d.alignment = alignment;
  d.font_size = r.h * 0.8f;
  items_.push_back(d);
}

void ImmediateGui::DrawTexture(const GuiRect& r, Color tint) {
  items_.push_back(Rect(r, DrawItem::Fill, tint));
}

void ImmediateGui::DrawTexture(const GuiRect& r, std::string_view sprite, Color tint) {
  DrawItem d = Rect(r, DrawItem::Sprite, tint);
  d.name = Keep(sprite);
  items_.push_back(d);
}

void ImmediateGui::Box(const GuiRect& r, std::string_view title) {
  items_.push_back(Rect(r, DrawItem::Fill, kBoxColor));
  PushLabel({r.x, r.y + 2, r.w, 18}, title, 1, kText);
}

void ImmediateGui::Label(const GuiRect& r, std::string_view text) {
  PushLabel(r, text, 0, kText);
}

bool ImmediateGui::Button(const GuiRect& r, std::string_view caption) {
  buttons_.push_back(r);
  const bool down_here = pressed_ && r.Contains(press_at_);
  items_.push_back(Rect(r, DrawItem::Fill,
                        down_here && held_ && r.Contains(pointer_) ? kButtonHeld : kButtonColor));
  PushLabel(r, caption, 1, kText);
  return released_ && down_here && r.Contains(pointer_);
}

}  // namespace qm
