// Stage 1: the coffee mill, the bottles and the scale, the cup lock on the cafe shelf's drawer,
// Dad's tool case and the cleaner that wipes the white paint off the cafe's sign. Its simple
// steps (pickups, remarks, the scale, the case's toggle, the lock) are rows of Stage01.yaml; this
// controller keeps the intro, the mill, the case's catch and the clear. docs/stages/stage01.md
// has the design and the layout.
#pragma once

#include <vector>

#include "engine/sequence.h"
#include "kit/stage_script.h"

namespace qm {

class Manager01 : public StageScript {
 public:
  static constexpr std::string_view kTypeName = "Manager01";

  // --- scene data ---
  Object* st01_mill_coffee = nullptr;   // beans in the mill (sprite, tap area, alpha tween)
  std::vector<Object*> st01_mill_open;  // the mill's drawer: opening, pulled out, pushed in
  Object* st01_mill_handle = nullptr;   // the handle (tap area, alpha tween)
  Object* st01_box_top = nullptr;       // the case's empty catch, hidden when the part goes in
  std::vector<Object*> st01_set_parts;  // the part in place; the tap target "St01_Set_Parts"
  std::vector<Object*> st01_box_open;   // the opened case: open form, closed form

  Manager01();
  static void Bind(Manager01& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  // The left and right move buttons hidden and untappable until the intro ends.
  void Awake() override;
  // "get_money" = "false", then the stage pattern's start.
  Seq Start() override;

  // --- the stage's own sequences (operations the rows run) ---
  Seq CoffeeMill();
  Seq OpenLockBox();
  Seq ClearEvent();

 protected:
  // Back presses of the intro: location 1 with the sign, back to the cafe, then the move buttons.
  // (The clear chain's last sequence, ClearEvent4, is the kit's "Joint" sequence unchanged.)
  Seq IntroStep(int step) override;
  Seq Intro_01();
  Seq Intro_02();

 private:
  void SideMoveButtons(bool on);

  const LineRef& intro_sign_ = UseLine("Intro.sign");
  const LineRef& intro_goal_ = UseLine("Intro.goal");
  const LineRef& case_opened_ = UseLine("Common_01.opened");
  const std::string& case_closed_ = UseItem("item_case_01");
  const std::string& case_open_ = UseItem("item_case_02");
  const std::string& turn_sound_ = UseSound("handle_01");
  const std::string& drawer_sound_ = UseSound("open_04");
  const std::string& unlock_sound_ = UseSound("unlock_01");
  const std::string& wipe_sound_ = UseSound("wipe_01");
};

class ComponentRegistry;
void RegisterStage01(ComponentRegistry& r);

}  // namespace qm
