// The location manager: the town's locations (one object each, exactly one in the view position)
// and the location objects the stages switch. It swaps locations into view; the map, the fades,
// the toolbar and the LocationEvent hook belong to GameManager.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

// One location: the object holding the whole view and its name for the toolbar label (a scene
// file may write it "@key" for the language's string table).
struct ScreenSetting {
  Object* obj = nullptr;
  std::string name;
};

class ScreenManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "ScreenManager";

  std::vector<ScreenSetting> settings;  // indexed by location number
  Vec3 center_pos;                      // the view position (location 0's at InitScreen)
  int now_screen = 0;
  int prev_screen = 0;
  Object* blocker = nullptr;  // 2D tap area over the whole scene

  // Location objects with several forms, switched by the stages.
  std::vector<Object*> sc00_aircon_open;
  std::vector<Object*> sc02_signal;
  std::vector<Object*> sc04_signal;
  Object* sc01_signwhite = nullptr;
  Object* sc01_unit = nullptr;
  Object* sc02_lock = nullptr;
  Object* sc03_hat_02 = nullptr;
  Object* sc04_gate_open = nullptr;
  Object* sc05_garbage_move = nullptr;
  Object* sc05_shutter = nullptr;
  Object* sc10_dark = nullptr;
  Object* sc10_wall = nullptr;

  static void Bind(ScreenManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // center_pos = location 0's local position; now_screen = 0.
  void InitScreen();
  // Swaps location `screen_num` into the view position and the one in view into its parking
  // place. A number with no location object still becomes now_screen (logged).
  void ScreenMove(int screen_num);
  // Makes `obj` location `num` (beside the town's, for a scene with places of its own), the
  // numbers between left without a location object.
  void AddLocation(int num, Object* obj, std::string name);
  // The name of the location in view, empty if it has no setting.
  std::string GetLocationName() const;

 private:
  // The location whose object is in the view position (differs from now_screen only after a
  // move to a number with no location object).
  int in_view_ = 0;
};

}  // namespace qm
