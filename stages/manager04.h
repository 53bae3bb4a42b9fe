// Stage 4: the square's crossing gate. The lamps on the gate's signal blink their pattern all
// stage long; the flashlight's battery goes into the air conditioner's remote, the stopped unit
// outside the cafe gives up its screws to the long screwdriver and hides a key, the key opens the
// box in the square and its number panel lifts the gate. The pickups, the lids and the joining of
// the screwdriver are rows of Stage04.yaml; this controller keeps the start, the battery's moves,
// the unit, the blink loop and the clear. docs/stages/stage04.md has the design and the layout.
#pragma once

#include <vector>

#include "engine/sequence.h"
#include "kit/stage_script.h"

namespace qm {

class SpriteController;
class NumberPanel;

class Manager04 : public StageScript {
 public:
  static constexpr std::string_view kTypeName = "Manager04";
  // One cycle of the crossing lamps: ten changes 0.8 s apart, then a longer pause.
  static constexpr double kBlinkStep = 0.8;
  static constexpr double kCyclePause = 2.0;
  // The clear's fast blinking.
  static constexpr double kClearStep = 0.49;

  // --- scene data ---
  Object* st04_unit = nullptr;                // the unit's fan standing still (shown once stopped)
  Object* st04_up_unit = nullptr;             // tap area over the running unit
  std::vector<Object*> st04_screw;            // the unit's screws in place
  std::vector<Object*> st04_screw_dummy;      // the screws taken out, lying below
  Object* st04_use_light = nullptr;           // the flashlight's beam on the grass
  Object* sc03_hint = nullptr;                // tap area enabled once the tip is taken
  SpriteController* st04_up_light = nullptr;  // the flashlight close-up: 0 off, 1 on
  Object* st04_halo = nullptr;                // the flashlight's glow
  std::vector<Object*> st04_light_open;       // the flashlight's lid: open, closed
  std::vector<Object*> st04_controller_open;  // the remote's lid: open, closed
  Object* st04_driver_top = nullptr;
  Object* st04_light = nullptr;
  Object* st04_controller = nullptr;
  Object* st04_key = nullptr;
  std::vector<Object*> st04_battery;  // the battery in the flashlight; in the remote
  Object* st04_input_obj = nullptr;
  NumberPanel* st04_input = nullptr;
  std::vector<Object*> st04_input_btns;

  // --- state ---
  SequenceHandle cross_loop;
  int use_battery = 1;  // 0 in the inventory, 1 in the flashlight, 2 in the remote
  bool loop_flg = true;

  Manager04();
  static void Bind(Manager04& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  Seq Start() override;
  void BackBtnAction() override;

  // --- the stage's own operations ---
  void UseLight();
  void UseBattery01();
  void UseBattery02();
  Seq SetBattery01();
  Seq SetBattery02();
  void RemoveBattry01();
  void RemoveBattry02();
  void UseController();
  Seq StopAircon();
  void UseDriver01();
  void UseDriver02(int num);
  Seq RemoveScrew(int num);
  Seq OpenLockBox();
  Seq CrossingLoop();
  Seq FaildEvent();
  Seq ClearEvent();
  // The lids, as the toggles of the table.
  void St04_Light_Open(bool open, bool sound);
  void St04_Controller_Open(bool open, bool sound);

 protected:
  // The clear chain's "Joint" sequence.
  Seq JointStep() override { return ClearEvent2(); }
  Seq ClearEvent2() { return JointSequence(); }

 private:
  // Lamp `i` of the square's signal lit (tween forward) or not.
  void Lamp(size_t i, bool lit);
  bool BatteryDrawn(size_t i) const;

  const LineRef& intro_ = UseLine("Intro.crossing");
  const LineRef& no_battery_ = UseLine("Stage.no_battery");
  const LineRef& empty_slot_ = UseLine("Stage.empty_slot");
  const LineRef& light_on_ = UseLine("Stage.light_on");
  const LineRef& grass_lit_ = UseLine("Stage.grass_lit");
  const LineRef& no_remote_ = UseLine("Stage.no_remote");
  const LineRef& aircon_off_ = UseLine("Stage.aircon_off");
  const LineRef& long_driver_ = UseLine("Stage.long_driver");
  const LineRef& short_driver_ = UseLine("Stage.short_driver");
  const LineRef& one_screw_ = UseLine("Stage.one_screw");
  const LineRef& both_screws_ = UseLine("Stage.both_screws");
  const LineRef& no_driver_ = UseLine("Stage.need_driver");
  const LineRef& opened_ = UseLine("Common_01.opened");
  const LineRef& wrong_ = UseLine("Common_01.wrong");
  const std::string& driver_ = UseItem("item_driver_01");
  const std::string& long_driver_item_ = UseItem("item_driver_02");
  const std::string& light_item_ = UseItem("item_light_01");
  const std::string& battery_item_ = UseItem("item_battery_01");
  const std::string& remote_ = UseItem("item_controller_01");
  const std::string& remote_on_ = UseItem("item_controller_02");
  const std::string& key_ = UseItem("item_key_01");
  const std::string& set_sound_ = UseSound("set_01");
  const std::string& switch_sound_ = UseSound("switch_02");
  const std::string& driver_sound_ = UseSound("driver_01");
  const std::string& put_sound_ = UseSound("put_02");
  const std::string& unlock_sound_ = UseSound("unlock_01");
  const std::string& crossing_sound_ = UseSound("crossing_02");
  const std::string& music_ = UseMusic("stage");
};

class ComponentRegistry;
void RegisterStage04(ComponentRegistry& r);

}  // namespace qm
