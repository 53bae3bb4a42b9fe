// Stage 3: the back alley's two bicycles moved aside to reach a locked toolbox, its screwdriver
// on the ice stand's counter and on the post box's lock, the scissors inside the counter, the
// postman's magazine and its receipt, the word lock on the post box and the letter inside. The
// pickups, the toggles, the locks and the clear effects are rows of Stage03.yaml; this controller
// keeps the bicycles' order, the two screwdriver rules, the timed steps and the clear.
// docs/stages/stage03.md has the design and the layout.
#pragma once

#include <vector>

#include "engine/sequence.h"
#include "kit/stage_script.h"

namespace qm {

class Manager03 : public StageScript {
 public:
  static constexpr std::string_view kTypeName = "Manager03";

  // --- scene data ---
  Object* st03_btnright = nullptr;          // the chalk arrow in the square, until location 5
  std::vector<Object*> st03_bicycle;        // the two bicycles in their first places
  Object* st03_toolbox = nullptr;           // the toolbox behind them (tappable once both moved)
  std::vector<Object*> st03_up_magagine;    // the magazine's views: whole, cut, opened
  std::vector<Object*> st03_icebase_screw;  // the ice stand counter's two screws
  Object* st03_input_obj_02 = nullptr;      // the letter panel over the scene
  // --- state ---
  int get_scissors = 0;  // 1 once the scissors are taken

  Manager03();
  static void Bind(Manager03& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  // The alley's shared bicycle pictures hidden (the stage's own two stand there instead) and the
  // post lock's letter dial hidden under its screwed plate.
  void Awake() override;
  Seq Start() override { return StandardStart(); }
  // The first arrival at the back alley: the way back shown, the square's arrow gone.
  void LocationEvent(int screen_num) override;

  // --- the stage's own rules and sequences (operations the rows run) ---
  // Bicycle `num` wheeled aside; the one behind it (or the toolbox) takes taps from then on.
  void MoveBicycle(int num);
  // The ice stand's counter: the screwdriver takes its screws out; opened, it shows its inside
  // until the scissors are taken.
  void UseDriver01();
  Seq ScrewRemove01();
  // The post box's lock plate: the screwdriver takes its screw out.
  void UseDriver02();
  Seq ScrewRemove02();
  Seq CutMagazine();
  Seq ClearEvent();
  // The letter panel's close control: the panel put away and event mode left, no entry checked.
  void CloseLetters();

 private:
  // "Close the message window" of the rules above, for a thing the town also remarks on.
  void CloseMessage();

  const LineRef& screws_out_ = UseLine("Stage.counter_open");
  const LineRef& magazine_cut_ = UseLine("Stage.magazine_cut");
  const LineRef& lock_screw_out_ = UseLine("Stage.lock_open");
  const std::string& driver_ = UseItem("item_driver_01");
  const std::string& inside_ = UseCloseup("St03_IceBase");
  const std::string& letter_ = UseCloseup("item_letter_01");
  const std::string& wheel_sound_ = UseSound("put_03");
  const std::string& lid_sound_ = UseSound("put_02");
  const std::string& driver_sound_ = UseSound("driver_01");
  const std::string& scissors_sound_ = UseSound("scissors_01");
};

class ComponentRegistry;
void RegisterStage03(ComponentRegistry& r);

}  // namespace qm
