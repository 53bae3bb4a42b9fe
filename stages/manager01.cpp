/*
 * Plays the timed parts of a stage whose simpler steps are table rows. The constructor declares
 * three operations by name, and each starts its coroutine through Run. The mill and case sequences
 * turn event mode on before their first wait and off after their last. The clear relies on
 * ClearStart and ClearText for its frame and adds only the wipe between them.
 */
#include "stages/manager01.h"

#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/object_switches.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "loader/component_registry.h"
#include "persistence/my_extention.h"
#include "persistence/save_keys.h"
#include "platform/audio.h"

namespace qm {

namespace {

// Does nothing for a null object or one without a Tween, so callers need not check their scene
// references first.
void PlayFromStart(Object* o) {
  if (Tween* t = o ? o->Get<Tween>() : nullptr) t->PlayFromStart(true);
}

}  // namespace

Manager01::Manager01() {
  intro_steps = 3;
  DeclareOp("CoffeeMill", [this](int) { Run(CoffeeMill(), "CoffeeMill"); });
  DeclareOp("OpenLockBox", [this](int) { Run(OpenLockBox(), "OpenLockBox"); });
  DeclareOp("ClearEvent", [this](int) { Run(ClearEvent(), "ClearEvent"); });
}

void Manager01::Bind(Manager01& self, Binder& b) {
  StageScript::Bind(self, b);
  b.Ref("st01_mill_coffee", self.st01_mill_coffee);
  b.Ref("st01_mill_open", self.st01_mill_open);
  b.Ref("st01_mill_handle", self.st01_mill_handle);
  b.Ref("st01_box_top", self.st01_box_top);
  b.Ref("st01_set_parts", self.st01_set_parts);
  b.Ref("st01_box_open", self.st01_box_open);
}

void Manager01::Awake() {
  StageScript::Awake();
  SideMoveButtons(false);
}

Seq Manager01::Start() {
  // Start is a plain function and not a coroutine, so the flag is written before StandardStart is
  // even called. Manager02 writes the same key when the money is spent.
  keys::Write(prefs(), keys::kGetMoney, keys::kFalse);
  return StandardStart();
}

// --- intro ---

Seq Manager01::IntroStep(int step) {
  if (step == 1) return Intro_01();
  if (step == 2) return Intro_02();
  // Any step other than 1 or 2 lands here; with intro_steps at 3 that is the last one. There is
  // nothing to wait for, so an empty Seq is returned.
  SideMoveButtons(true);
  return {};
}

Seq Manager01::Intro_01() {
  audio().Stop("btn_close");
  co_await LocationFade(1, 1, false);
  UpscreenShow("TextUp", "upscreen");
  TextShow(intro_sign_);
}

Seq Manager01::Intro_02() {
  audio().Stop("btn_close");
  co_await LocationFade(0, 1, true);
  UpscreenShow("TextUp", "upscreen");
  TextShow(intro_goal_);
}

void Manager01::SideMoveButtons(bool on) {
  if (!ui || !ui->tool) return;
  for (Object* b : {ui->tool->move.btn_left, ui->tool->move.btn_right}) {
    Drawn(b, on);
    MyExtention::SetCollider(b, on);
  }
}

// --- the mill: the beans ground, the drawer comes out (GetDrawer is a row) ---

Seq Manager01::CoffeeMill() {
  EventMode(true);
  audio().Play(turn_sound_);
  PlayFromStart(st01_mill_coffee);
  PlayFromStart(st01_mill_handle);
  MyExtention::SetCollider(st01_mill_handle, false);
  co_await Wait{3.5};

  audio().Play(drawer_sound_);
  Show(At(st01_mill_open, 1), true);
  Show(At(st01_mill_open, 2), false);
  co_await Wait{1.0};

  EventMode(false);
  // The row runs after event mode has ended, 4.5 seconds into the sequence (3.5 + 1.0). Without a
  // stage table the row is skipped, but the beans and the handle are still retired below.
  if (GimmicTable* t = stage_table()) t->RunRow(*this, "GetDrawer");
  Drawn(st01_mill_coffee, false);
  MyExtention::SetCollider(st01_mill_coffee, false);
  MyExtention::SetCollider(st01_mill_handle, false);
}

// --- Dad's case: the catch goes in ---

Seq Manager01::OpenLockBox() {
  EventMode(true);
  co_await Wait{1.0};

  audio().Play(unlock_sound_);
  Show(st01_box_top, false);
  Show(At(st01_set_parts, 0), true);
  MyExtention::SetCollider(At(st01_set_parts, 1), false);
  Drawn(At(st01_set_parts, 1), true);
  co_await Wait{1.0};

  MyExtention::SetCollider(At(st01_box_open, 1), true);
  EventMode(false);
  // Trades the closed case for the open one, then closes the old close-up before showing the new
  // item's.
  ItemUse(case_closed_);
  ItemGet(case_open_, true);
  UpscreenClose();
  UpscreenShow(case_open_, "soundoff");
  TextShow(case_opened_);
}

// --- clear: the paint wiped off (the sparkle and the notice are the clear effects' rows) ---

Seq Manager01::ClearEvent() {
  co_await ClearStart();
  audio().Play(wipe_sound_);
  if (up_screen) PlayFromStart(up_screen->sc01_signwhite);
  co_await Wait{2.0};

  // The paint exists both in the location and in the close-up. Only the close-up's copy is
  // animated, and both are hidden once the two seconds are over.
  if (screen) Show(screen->sc01_signwhite, false);
  if (up_screen) Show(up_screen->sc01_signwhite, false);
  // The top bar stays invisible and its limiter set until the stage ends.
  co_await ClearText();
}

void RegisterStage01(ComponentRegistry& r) {
  StageScript::Register<Manager01>(r);
}

}  // namespace qm
