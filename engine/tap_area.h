// Tap and contact areas. A 2D tap area lives on the user-interface plane and wins by depth; a 3D
// tap area lives in the town and is found by the ray from the main camera (the nearest wins). A
// button is a tap area's click bound to an event list. Contact areas report overlaps.
#pragma once

#include "engine/event_list.h"
#include "engine/object.h"

namespace qm {

class TapArea2D : public Component {
 public:
  static constexpr std::string_view kTypeName = "TapArea2D";
  Vec2 size{100, 100};  // UI pixels, centred on the object (scaled with it)
  Vec2 offset;
  int depth = 0;  // higher is on top
  bool enabled = true;
  std::string_view TypeName() const override { return "TapArea2D"; }
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  uint32_t Traits() const override { return kTap2D; }
  std::string Describe() const override;
};

class TapArea3D : public Component {
 public:
  static constexpr std::string_view kTypeName = "TapArea3D";
  Vec2 size{1, 1};  // world units, centred on the object (scaled with it)
  Vec2 offset;
  bool enabled = true;
  std::string_view TypeName() const override { return "TapArea3D"; }
  uint32_t Traits() const override { return kTap3D; }
  std::string Describe() const override;
};

// Runs its event list when the pointer goes down and up again on the same object.
class Button : public Component {
 public:
  static constexpr std::string_view kTypeName = "Button";
  EventList on_click;
  void OnClick(const PointerEvent&) override { on_click.Invoke(); }
  std::string_view TypeName() const override { return "Button"; }
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  std::string Describe() const override;
};

class ContactArea : public Component {
 public:
  static constexpr std::string_view kTypeName = "ContactArea";
  Vec2 size{1, 1};  // in the object's plane units
  bool solid = false;
  bool enabled = true;
  std::string_view TypeName() const override { return "ContactArea"; }
  uint32_t Traits() const override { return kContact; }
};

}  // namespace qm
