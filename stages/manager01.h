// Stage 1: the coffee mill, the bottles and the scale, the cup lock on the cafe
// shelf's drawer, Dad's tool case and the cleaner that wipes the white paint off the cafe's sign.
// It owns the stage's puzzle state (the bottle on the scale, the lock's pending check) and the
// sequences of its intro and clear chain; every object it touches is scene data (Stage01.yaml).
// docs/stages/stage01.md has the design and the layout.
#pragma once

#include <vector>

#include "core/stage_controller.h"
#include "engine/sequence.h"
#include "engine/tween.h"
#include "locks/lock_feeds.h"

namespace qm {

class TogglePanel;

class Manager01 : public StageController {
 public:
  static constexpr std::string_view kTypeName = "Manager01";

  // --- scene data ---
  Tween* clear_effect = nullptr;           // the sparkle over the sign: forward, then backward
  std::vector<Tween*> sc01_signboard;      // the revealed notice, in the close-up and the town
  Object* st01_mill_coffee = nullptr;      // beans in the mill (sprite, tap area, alpha tween)
  std::vector<Object*> st01_mill_open;     // the mill's drawer: opening, pulled out, pushed in
  Object* st01_mill_handle = nullptr;      // the handle (tap area, alpha tween)
  std::vector<Object*> st01_scale_bottle;  // bottle on the pan: full (bottle 2), empty (bottle 1)
  std::vector<Object*> st01_scale;         // the dial: light (bottle 1), heavy (bottle 2)
  Object* st01_box = nullptr;              // Dad's case in the shelf's drawer
  Object* st01_box_top = nullptr;          // the case's empty catch, hidden when the part goes in
  std::vector<Object*> st01_set_parts;     // the part in place; the tap target "St01_Set_Parts"
  std::vector<Object*> st01_box_open;      // the opened case: open form, closed form
  std::vector<Object*> st01_money;         // the coin and its glint
  Object* st01_bottle = nullptr;
  Object* st01_coffee = nullptr;
  TogglePanel* st01_input = nullptr;  // the drawer lock (St01_Input)
  Object* st01_input_obj = nullptr;   // the lock on the drawer front, hidden once open

  // --- state ---
  int use_bottle = 0;  // on the scale: 0 none, 1 item_bottle_01, 2 item_bottle_02
  ToggleFeed feed;     // the lock's direct feed; holds the pending check (`invoke_check`)

  Manager01();
  static void Bind(Manager01& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  // The pattern's creation; the left and right move buttons hidden and untappable until the
  // intro ends.
  void Awake() override;
  // "get_money" = "false"; the drawer's closed form untappable (the lock guards it); the pattern's
  // start; "Intro" from its first line.
  Seq Start() override;
  // The base, then the "event_01" / "event_02" tags of the "Clear" text.
  void TapBtnAction() override;
  // The base, then the intro steps or the clear chain; the case closed; the bottle on the scale
  // back into the inventory once no close-up is open.
  void BackBtnAction() override;

  // --- puzzle operations (the tap table) ---
  void GetMoney();
  void GetBottle();
  void GetCoffee();
  void GetBox();
  void UseCoffee();
  Seq CoffeeMill();
  void GetDrawer();
  void UseDrawer01();
  void GetBottle2();
  void GetParts();
  void UseBottles();
  void UseParts();
  Seq OpenLockBox();
  void GetCleaner();
  void UseCleaner();
  void St01_Box_Open(bool open, bool sound);

  // --- the drawer lock (a toggle panel fed directly, checked 0.5 s after the last tap) ---
  void InputAction01(int num);
  // The delayed check the feed starts: 0.5 s, then the panel's check.
  Seq CheckInvoke();
  void InputClear01();
  void InputFaild01();
  Seq OpenLockDrawer();

  // --- intro and clear chain ---
  Seq Intro_01();
  Seq Intro_02();
  Seq ClearEvent();
  Seq ClearEvent2();
  Seq ClearEvent3();
  Seq ClearEvent4();

 private:
  // Shows or hides the left and right move buttons' sprites and switches their tap areas.
  void SideMoveButtons(bool on);
  SequenceHandle stage_clear_;  // StageClear once started by the last back press
};

class ComponentRegistry;
void RegisterStage01(ComponentRegistry& r);

}  // namespace qm
