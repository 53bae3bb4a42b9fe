// The close-up manager: the close-up objects under its own object (and under its "Common" child),
// their parking positions, the stack of open close-ups and the town's shared furniture inside
// them. It moves close-ups in and out of view; the blocker, toolbar and sounds are GameManager's.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/sprite_switcher.h"
#include "engine/tween.h"
#include "loader/binder.h"

namespace qm {

class UpscreenManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "UpscreenManager";

  std::vector<Object*> objects;  // every close-up, in the order collected
  std::vector<Vec3> positions;   // parking (world) position of each, same index
  // Where close-ups wait: from x = kParkX beside the manager, kParkStep apart, at kCloseupDepth
  // unless their file gives a depth.
  static constexpr float kParkX = 600, kParkStep = 20, kCloseupDepth = -2;
  std::vector<std::string> up_data;  // the stack of open close-up names, oldest first
  std::string now_up;                // the close-up in view, empty when none
  std::string prev_up;               // the one under it, empty when none
  Object* blocker = nullptr;         // 2D tap area over the close-up view

  // Shared furniture. Pairs: element 0 the open form, element 1 the closed form.
  std::vector<Object*> sc00_drawer;
  std::vector<Object*> sc00_aircon_open;
  std::vector<Object*> sc01_unit_open;
  std::vector<Object*> sc01_screw;
  std::vector<Object*> sc02_signal;
  std::vector<Object*> sc02_lock_open;
  std::vector<Object*> sc02_post_open;
  std::vector<Object*> sc03_hat_open;
  std::vector<Object*> sc03_hat_02;
  std::vector<Object*> sc04_box_open;
  std::vector<Object*> sc05_bicycle;
  std::vector<Object*> sc06_arrow;
  std::vector<Object*> sc09_garbage_open;
  std::vector<Object*> sc10_volt;
  std::vector<Object*> sc10_change_switch_01;
  std::vector<Object*> sc10_change_switch_02;
  Object* sc01_unit = nullptr;
  Object* sc01_unit_fan = nullptr;
  Object* sc01_signwhite = nullptr;
  Object* sc02_bender_sign = nullptr;
  Object* sc02_screw = nullptr;
  Object* sc02_lock = nullptr;
  Object* sc04_gate_open = nullptr;
  Object* sc04_lock = nullptr;
  Object* sc05_garbage_move = nullptr;
  Object* sc10_switch_01 = nullptr;
  Object* sc10_switch_02 = nullptr;
  Tween* sc06_pole = nullptr;        // position tween
  std::vector<Vec3> sc06_pole_move;  // the pole's three positions
  SpriteController* sc10_desk_02 = nullptr;

  static void Bind(UpscreenManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Empties the stack and collects the close-ups (UpscreenSet).
  void InitUpscreen();
  // Walks the direct children of this object: "Common" is replaced by its own children, "Blocker",
  // "Limiter" and "Up Camera" are skipped, every other child is a close-up parked where it is now.
  void UpscreenSet();
  // Opens `name` on top of the stack. A name with no close-up is pushed all the same.
  void Show(const std::string& name);
  // Replaces the top of the stack by `name` (pushes it when the stack is empty).
  void Change(const std::string& name);
  // Goes back one close-up.
  void Back();
  // Closes every close-up.
  void Close();
  // Moves the first close-up named `name` into view (the manager's x, y; its own z).
  void UpscreenEnable(const std::string& name);
  // Puts the first close-up named `name` back in its parking position.
  void UpscreenDisable(const std::string& name);

  // The first close-up with exactly this name, or null.
  Object* FindUpscreen(std::string_view name) const;
  bool HasUpscreen(std::string_view name) const { return FindUpscreen(name) != nullptr; }
};

}  // namespace qm
