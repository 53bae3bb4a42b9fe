// The ending scene's controller: the epilogue's steps (clear_flg), its timed sequences and the
// tags of its texts, from the crossing at night to the closing panels. The pictures, tweens,
// texts and bindings are Ending.yaml and the "Ending" texts (docs/ending.md).
#pragma once

#include <string>
#include <vector>

#include "core/game_manager.h"
#include "flow/closing_panels.h"

namespace qm {

class ComponentRegistry;
class VideoPlayer;

// A place of the scene's own beside the town's (the hospital, the closing view).
struct ExtraLocation {
  int num = -1;
  Object* obj = nullptr;
  std::string name;
};

class EndingManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "EndingManager";
  // The walk's three places, in the only order they start their texts, with the step each
  // raises clear_flg to and the "Ending_02" entry each shows.
  struct WalkStop {
    int location, step, entry;
  };
  static constexpr WalkStop kWalk[] = {{4, 3, 2}, {8, 4, 4}, {9, 5, 6}};

  // --- scene data ---
  UI_Fade* top_fade = nullptr;            // fade of the toolbar's top bar (taken at creation)
  UI_Fade* bottom_fade = nullptr;         // fade of the toolbar's bottom bar (taken at creation)
  std::vector<Object*> gate_01, gate_02;  // the crossing's gates: alpha tweens, forward = down
  std::vector<Object*> lamp_01;           // the crossing's two warning lamps (alpha tweens)
  std::vector<Object*> train;             // 0 the train, 1 its blinking light
  std::vector<Object*> girl;              // the girl (alpha tweens, forward = shown)
  // The train passing the crossing (the clip "ending_train"): its object is shown, and the video
  // played from its start, while the town is hidden.
  VideoPlayer* ending_movie = nullptr;
  std::vector<Object*> ending_scene;      // 0-2 the hospital, 3-4 the last crossing
  Object* ending_scene_man_01 = nullptr;  // the doctor (alpha tween, forward = gone)
  Object* ending_scene_mouth_02 = nullptr;
  Object* ending_scene_mouth_03 = nullptr;
  std::vector<Object*> ending_scene_lamp_04;  // the last crossing's lamps (alpha tweens)
  Object* ending_scene_face_05 = nullptr;     // alpha tween, forward = shown
  Object* ending_scene_mouth_05 = nullptr;    // alpha tween, forward = shown
  std::vector<Object*> ending_scene_train;    // 0 the last train, 2 its blinking light
  Object* ending_scene_gate = nullptr;        // alpha and position tweens, forward = raised
  Object* ending_logo = nullptr;              // alpha tween, forward = shown
  ClosingPanels panels;
  std::vector<ExtraLocation> locations;  // the hospital (12) and the closing view (13)
  // Town things this scene keeps out of the way: hidden, or shown without a tap area.
  std::vector<Object*> hide;
  std::vector<Object*> taps_off;

  // --- state ---
  bool loop_flg = true;   // the crossing's lamps and the train blink while set
  bool loop_flg2 = true;  // the last crossing's lamps and train blink while set (never cleared)

  EndingManager();
  static void Bind(EndingManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  // The base creation; the bar fades taken and set transparent; the scene's own places added.
  void Awake() override;
  // ending_flg, the window style, the town at start_location, the covers and bars, Ending_01.
  Seq Start() override;
  // The base, then a tap on "Sc00_Clear" starts the clear sequence.
  void Gimmic(Object* obj3d, Object* obj2d) override;
  // The base, then the walk's texts at locations 4, 8 and 9 in that order.
  void LocationEvent(int screen_num) override;
  // The base, the tap sound silenced outside steps 3 to 5, then the entry's tag.
  void TapBtnAction() override;
  // The base, then the back-button steps of the epilogue.
  void BackBtnAction() override;

  // --- the epilogue's sequences ---
  Seq MoveGirl();
  Seq CloseGate();
  Seq CrossingLoop();
  Seq TrainLoop();
  Seq TrainMove();
  Seq HospitalEvent();
  Seq RemoveMan();
  Seq HospitalFadeOut();
  Seq MoveCrossing();
  Seq CrossingLoop2();
  Seq TrainLoop2();
  Seq ResultShow();

  // --- operations bound in the scene ---
  void ResultClose() { panels.ResultClose(); }
  // "btn_title", then the review button, the thanks and the sharing buttons hidden.
  void ReviewClose();
  void ResultEnd() {}

 private:
  // "TextUp" opened silently and `event` shown from `entry`.
  void EndingText(const std::string& event, int entry);
  void Ending_01();
  void Ending_02();
  // The whole town (the location manager's object and every place it knows) hidden or shown.
  void ShowTown(bool shown);
  // The middle cover's fade-in from transparent / fade-out from opaque over `t` seconds.
  Seq MidIn(float t);
  Seq MidOut(float t);
};

void RegisterEnding(ComponentRegistry& r);

}  // namespace qm
