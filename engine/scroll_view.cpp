/*
 * Turns a vertical drag into an offset on the content's local y. Awake records where the content
 * starts; Update notes the press, waits for the drag to pass the slop, then sends each new offset
 * through ScrollTo, which clamps it and moves the content.
 */
#include "engine/scroll_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/instantiate.h"

namespace qm {

float ScrollView::MaxScroll() const {
  // Content 1000 tall in a 600 view gives 400; content shorter than the view gives 0.
  return std::max(0.f, content_height - size.y);
}

void ScrollView::ScrollTo(float y) {
  scroll_ = std::clamp(y, 0.f, MaxScroll());
  if (content) content->local_position.y = base_y_ + scroll_;
}

Vec2 ScrollView::ScreenCenter() const {
  const Vec3 p = owner().WorldPosition();
  return engine().UIToScreen({p.x, p.y});
}

Vec2 ScrollView::ScreenSize() const {
  const Vec3 sc = owner().WorldScale();
  return {size.x * sc.x, size.y * sc.y};
}

void ScrollView::Awake() {
  if (content) base_y_ = content->local_position.y;
}

void ScrollView::Update() {
  Engine& e = engine();
  const Pointer& p = e.pointer();
  if (p.down_this_frame) {
    const Vec2 c = ScreenCenter(), s = ScreenSize();
    tracking_ = std::abs(p.position.x - c.x) <= s.x / 2 && std::abs(p.position.y - c.y) <= s.y / 2;
    dragging_ = false;
    press_y_ = p.position.y;
    press_scroll_ = scroll_;
    return;
  }
  if (!tracking_) return;
  if (!p.held) {
    tracking_ = dragging_ = false;
    return;
  }
  const float dy = press_y_ - p.position.y;  // up the screen scrolls the content up
  if (!dragging_ && std::abs(dy) >= kDragSlop) {
    dragging_ = true;
    // What the press landed on gets no click once the finger has moved the content.
    e.CancelPress();
  }
  // Counted from the scroll at the press, slop included: pressed at 500 and now at 480, a scroll
  // of 50 becomes 70.
  if (dragging_) ScrollTo(press_scroll_ + dy);
}

// The copy starts unscrolled and points to this view's content until Remap looks it up.
std::unique_ptr<Component> ScrollView::Clone() const {
  auto copy = std::make_unique<ScrollView>();
  copy->size = size;
  copy->content = content;
  copy->content_height = content_height;
  return copy;
}

void ScrollView::Remap(const CloneMap& map) {
  content = map.Of(content);
}

std::string ScrollView::Describe() const {
  return fmt::format("scroll {:.0f} of {:.0f}", scroll_, MaxScroll());
}

}  // namespace qm
