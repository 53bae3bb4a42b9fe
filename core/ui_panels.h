// The in-stage panels: the menu, the joint panel shown between stages and the clear panel with its
// timed show and hide, the clear save and the clear report. They show and hide their own objects;
// the buttons on them are bound to BtnManager.
#pragma once

#include <memory>
#include <string>

#include "core/clear_report.h"
#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "loader/binder.h"

namespace qm {

// "03" for stage 3: the tens digit then the ones digit of the stage number.
std::string TwoDigitStage(int stage_num);

class UI_Menu : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Menu";
  Object* obj = nullptr;
  Object* close = nullptr;
  Label* st_num_01 = nullptr;

  static void Bind(UI_Menu& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  // Writes the current controller's stage number in two digits into st_num_01.
  void Init();
  void MenuChange(bool enable);
};

class UI_Joint : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Joint";
  Object* obj = nullptr;
  Label* st_num_01 = nullptr;

  static void Bind(UI_Joint& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  // Writes the current controller's stage number in two digits into st_num_01.
  void Init();
};

class UI_Clear : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Clear";
  Object* obj = nullptr;
  Object* bases = nullptr;      // dark background: a Sprite and an alpha Tween
  Object* btn_clear = nullptr;  // clear button: a Sprite, an alpha Tween and a TapArea2D
  Object* prompt = nullptr;     // the call to tap, shown while the button takes taps; may be none

  static void Bind(UI_Clear& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // Background black and clear button white, both transparent.
  void Init();
  // Timed: shows the panel, fades the background in, then the button; ends with it tappable and
  // the prompt shown.
  Seq ClearShow(float time);
  // Timed: fades the clear button out over `time` s (-1: random between the "fade_min" and
  // "fade_max" preferences), then hides the panel. The prompt goes at once.
  Seq ClearHide_A(float time);
  // Writes "ClearStage"+n = "Clear" and "LastStage" = n for the current stage.
  void StageSave();
  // Timed: sends the clear report ("clearstage" = stage) and waits for it, then one frame.
  Seq ServerSend();

  // The reporter used by ServerSend; by default an HttpClearReporter (the content server's log
  // server and the configured app id).
  // Tests and the network layer may put another in place.
  void SetReporter(std::unique_ptr<ClearReporter> r) { reporter_ = std::move(r); }
  ClearReporter& reporter();
  // The length ClearHide_A(-1) picked last time, for checks.
  float last_hide_time() const { return last_hide_time_; }

 private:
  std::unique_ptr<ClearReporter> reporter_;
  float last_hide_time_ = 0;
};

}  // namespace qm
