// A scroll view on the user-interface plane: what is drawn and tapped under its object is clipped
// to its rectangle, and a drag that starts inside it moves its content up and down within the
// content's height. It owns no objects; the content is a child it moves.
#pragma once

#include "engine/object.h"

namespace qm {

class ScrollView : public Component {
 public:
  static constexpr std::string_view kTypeName = "ScrollView";
  // A drag shorter than this (reference pixels) is still a tap on what lies under it.
  static constexpr float kDragSlop = 12;

  Vec2 size{600, 600};        // the visible rectangle, centred on the object
  Object* content = nullptr;  // moved by the scroll; its starting position is the top
  float content_height = 0;   // how tall the content is; it scrolls by what exceeds `size`

  // How far the content is scrolled up (0 at the top), and the most it can be.
  float scroll() const { return scroll_; }
  float MaxScroll() const;
  // Scrolls to `y`, kept within 0 to MaxScroll().
  void ScrollTo(float y);
  // The visible rectangle on the reference screen (origin top left), as centre and size.
  Vec2 ScreenCenter() const;
  Vec2 ScreenSize() const;

  void Awake() override;
  void Update() override;
  bool WantsUpdate() const override { return true; }
  uint32_t Traits() const override { return kClip; }

  std::unique_ptr<Component> Clone() const override;
  void Remap(const CloneMap& map) override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 private:
  float scroll_ = 0;
  float base_y_ = 0;  // the content's starting local y
  bool tracking_ = false, dragging_ = false;
  float press_y_ = 0, press_scroll_ = 0;
};

}  // namespace qm
