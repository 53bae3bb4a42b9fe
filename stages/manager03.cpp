#include "stages/manager03.h"

#include <fmt/format.h>

#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/object_switches.h"
#include "loader/component_registry.h"
#include "locks/letter_panel.h"
#include "persistence/my_extention.h"
#include "platform/audio.h"

namespace qm {

namespace {

bool Shown(Object* o) {
  return o && o->active_self();
}

}  // namespace

Manager03::Manager03() {
  DeclareOp("MoveBicycle", [this](int num) { MoveBicycle(num); });
  DeclareOp("UseDriver01", [this](int) { UseDriver01(); });
  // GetScissors is a row; it ends here.
  DeclareOp("ScissorsTaken", [this](int) { get_scissors = 1; });
  DeclareOp("UseDriver02", [this](int) { UseDriver02(); });
  DeclareOp("CutMagazine", [this](int) { Run(CutMagazine(), "CutMagazine"); });
  DeclareOp("ClearEvent", [this](int) { Run(ClearEvent(), "ClearEvent"); });
}

void Manager03::Bind(Manager03& self, Binder& b) {
  StageScript::Bind(self, b);
  b.Ref("st03_btnright", self.st03_btnright);
  b.Ref("st03_bicycle", self.st03_bicycle);
  b.Ref("st03_toolbox", self.st03_toolbox);
  b.Ref("st03_up_magagine", self.st03_up_magagine);
  b.Ref("st03_icebase_screw", self.st03_icebase_screw);
  b.Ref("st03_input_obj_02", self.st03_input_obj_02);
}

void Manager03::Awake() {
  StageScript::Awake();
  if (up_screen) {
    for (Object* o : up_screen->sc05_bicycle) Show(o, false);
    Show(At(up_screen->sc02_lock_open, 0), false);
  }
}

void Manager03::CloseMessage() {
  // The town's remark on the tapped thing may still be typing: stop it and free the close-up
  // at once, as the end of a text does, so the next tap is not lost.
  if (ui && ui->text) ui->text->StopScroll();
  TextClose();
  if (up_screen && up_screen->blocker) up_screen->blocker->SetActive(false);
  if (item) item->ItemBtnActive(true);
  if (ui && ui->tool) ui->tool->ChangeBtnAction("back");
}

void Manager03::LocationEvent(int screen_num) {
  StageScript::LocationEvent(screen_num);
  if (screen_num != 5 || !Shown(st03_btnright)) return;
  if (ui && ui->tool) {
    Drawn(ui->tool->move.btn_left, true);
    MyExtention::SetCollider(ui->tool->move.btn_left, true);
  }
  Show(st03_btnright, false);
}

// --- the back alley: the front bicycle first, then the one behind it, then the toolbox ---

void Manager03::MoveBicycle(int num) {
  if (num < 0 || static_cast<size_t>(num) >= st03_bicycle.size()) {
    Warn(fmt::format("MoveBicycle: no bicycle {}", num));
    return;
  }
  audio().Play(wheel_sound_);
  Show(st03_bicycle[static_cast<size_t>(num)], false);
  if (up_screen) Show(At(up_screen->sc05_bicycle, static_cast<size_t>(num)), true);
  if (num == 0)
    MyExtention::SetCollider(At(st03_bicycle, 1), true);
  else
    MyExtention::SetCollider(st03_toolbox, true);
}

// --- the ice stand's counter ---

void Manager03::UseDriver01() {
  Object* second = At(st03_icebase_screw, 1);
  if (!Shown(second) && get_scissors == 0) {
    CloseMessage();
    UpscreenShow(inside_, "soundoff");
    audio().Play(lid_sound_);
  } else if (Selected(driver_) && Shown(second)) {
    CloseMessage();
    Run(ScrewRemove01(), "ScrewRemove01");
  } else if (get_scissors == 1) {
    CloseMessage();
  }
}

Seq Manager03::ScrewRemove01() {
  EventMode(true);
  audio().Play(driver_sound_);
  co_await Wait{1.0};
  for (Object* s : st03_icebase_screw) Show(s, false);
  co_await Wait{1.0};
  EventMode(false);
  // The screwdriver stays: the post box's lock wants it too.
  TextShow(screws_out_);
}

// --- the post box's lock plate ---

void Manager03::UseDriver02() {
  Object* screw = up_screen ? up_screen->sc02_screw : nullptr;
  if (Selected(driver_) && Shown(screw)) {
    CloseMessage();
    Run(ScrewRemove02(), "ScrewRemove02");
  } else if (!Shown(screw)) {
    CloseMessage();
  }
}

Seq Manager03::ScrewRemove02() {
  EventMode(true);
  audio().Play(driver_sound_);
  co_await Wait{1.0};
  if (up_screen) Show(up_screen->sc02_screw, false);
  co_await Wait{1.0};
  EventMode(false);
  if (up_screen) {
    Show(At(up_screen->sc02_lock_open, 0), true);
    Show(At(up_screen->sc02_lock_open, 1), false);
    Drawn(up_screen->sc02_lock, true);
  }
  TextShow(lock_screw_out_);
}

// --- the magazine (OpenMagazine and GetReceipt are rows) ---

Seq Manager03::CutMagazine() {
  EventMode(true);
  audio().Play(scissors_sound_);
  co_await Wait{1.0};
  EventMode(false);
  Show(At(st03_up_magagine, 0), false);
  Show(At(st03_up_magagine, 1), true);
  TextShow(magazine_cut_);
}

// --- the letter panel's way out without an answer ---

void Manager03::CloseLetters() {
  if (!Shown(st03_input_obj_02)) return;
  // What was typed so far goes: the panel shows its placeholder when it is brought up again.
  if (auto* panel = st03_input_obj_02->Get<LetterPanel>()) panel->InitInput();
  Show(st03_input_obj_02, false);
  EventMode(false);
}

// --- clear: the letter from the post box (the effects are the clear_effects rows) ---

Seq Manager03::ClearEvent() {
  co_await ClearStart();
  UpscreenClose();
  UpscreenShow(letter_, "upscreen");
  co_await ClearText();
}

void RegisterStage03(ComponentRegistry& r) {
  StageScript::Register<Manager03>(r);
  r.Method<Manager03>(
      Manager03::kTypeName, "CloseLetters",
      [](Manager03& s, const std::string&) { s.CloseLetters(); },
      [](const std::string& a) -> std::string { return a.empty() ? "" : "takes no argument"; });
}

}  // namespace qm
