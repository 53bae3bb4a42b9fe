// The immediate-mode drawing pass: once a frame, after the sequences and tweens, every component
// that asked for the pass (Engine::RegisterGui) and is shown adds full-screen textures, boxes,
// labels and buttons. They are drawn over the draw list, in the order added, until the next pass.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "platform/renderer.h"

namespace qm {

// A rectangle of the reference screen: origin top left, y down, in reference pixels.
struct GuiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// What one pass has drawn. A button is clicked when the pointer went down inside it and comes up
// inside it; a press that lands on one of the last pass's buttons is the pass's and does not
// reach the scene.
class ImmediateGui {
 public:
  // A white texture stretched over the rectangle and tinted (alpha included).
  void DrawTexture(const GuiRect& r, Color tint);
  // A named picture stretched over the rectangle and tinted.
  void DrawTexture(const GuiRect& r, std::string_view sprite, Color tint);
  // A dark translucent box with its title centred along its top.
  void Box(const GuiRect& r, std::string_view title);
  // Text from the rectangle's left, centred in its height.
  void Label(const GuiRect& r, std::string_view text);
  // A button with a centred caption; true in the pass of the frame it is clicked in.
  bool Button(const GuiRect& r, std::string_view caption);

  // What the last pass drew, front last.
  const std::vector<DrawItem>& items() const { return items_; }
  // The buttons the last pass drew.
  const std::vector<GuiRect>& buttons() const { return buttons_; }

 private:
  friend class Engine;
  // Starts a pass: forgets what the last one drew, keeps its buttons for the pointer.
  void Begin(bool released, Vec2 pointer, bool held);
  // The pointer went down: true (the press is the pass's) if it lands on one of the buttons.
  bool TakePress(Vec2 at);
  std::string_view Keep(std::string_view text);
  void PushLabel(const GuiRect& r, std::string_view text, int alignment, Color color);

  std::vector<DrawItem> items_;
  std::deque<std::string> texts_;  // the items' texts, stable until the next pass
  std::vector<GuiRect> buttons_;
  bool pressed_ = false;  // a press the pass took is held
  bool released_ = false;
  bool held_ = false;
  Vec2 press_at_, pointer_;
};

}  // namespace qm
