/*
 * Runs the crossing-gate stage. Named operations test the selected item and then either show a
 * line of text or start a timed sequence. Those sequences switch EventMode on before their waits
 * and off again before their closing text. The battery's place is kept twice, in use_battery and
 * in the visible sprites of st04_battery, so whatever moves the battery has to change both. The
 * lamp loop launched by Start runs beside everything else until ClearEvent cancels it.
 */
#include "stages/manager04.h"

#include <algorithm>

#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/object_switches.h"
#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "loader/component_registry.h"
#include "locks/number_panel.h"
#include "persistence/my_extention.h"
#include "platform/audio.h"

namespace qm {

namespace {

// A null object does not count as hidden, so a missing screw is treated as still in place by both
// UseDriver01 and RemoveScrew.
bool Hidden(const Object* o) {
  return o && !o->active_self();
}

}  // namespace

// The operation's number matters only to UseDriver02, where it is the index of the screw.
// Functions that return a Seq are handed to Run; the plain ones are called directly and start
// their own sequences where they need them.
Manager04::Manager04() {
  DeclareOp("UseLight", [this](int) { UseLight(); });
  DeclareOp("UseBattery01", [this](int) { UseBattery01(); });
  DeclareOp("UseBattery02", [this](int) { UseBattery02(); });
  DeclareOp("UseController", [this](int) { UseController(); });
  DeclareOp("UseDriver01", [this](int) { UseDriver01(); });
  DeclareOp("UseDriver02", [this](int n) { UseDriver02(n); });
  DeclareOp("OpenLockBox", [this](int) { Run(OpenLockBox(), "OpenLockBox"); });
  DeclareOp("FaildEvent", [this](int) { Run(FaildEvent(), "FaildEvent"); });
  DeclareOp("ClearEvent", [this](int) { Run(ClearEvent(), "ClearEvent"); });
}

void Manager04::Bind(Manager04& self, Binder& b) {
  StageScript::Bind(self, b);
  b.Ref("st04_unit", self.st04_unit);
  b.Ref("st04_up_unit", self.st04_up_unit);
  b.Ref("st04_screw", self.st04_screw);
  b.Ref("st04_screw_dummy", self.st04_screw_dummy);
  b.Ref("st04_use_light", self.st04_use_light);
  b.Ref("sc03_hint", self.sc03_hint);
  b.Ref("st04_up_light", self.st04_up_light);
  b.Ref("st04_halo", self.st04_halo);
  b.Ref("st04_light_open", self.st04_light_open);
  b.Ref("st04_controller_open", self.st04_controller_open);
  b.Ref("st04_driver_top", self.st04_driver_top);
  b.Ref("st04_light", self.st04_light);
  b.Ref("st04_controller", self.st04_controller);
  b.Ref("st04_key", self.st04_key);
  b.Ref("st04_battery", self.st04_battery);
  b.Ref("st04_input_obj", self.st04_input_obj);
  b.Ref("st04_input", self.st04_input);
  b.Ref("st04_input_btns", self.st04_input_btns);
}

// --- start: the signal at the crossing changes a second after the cover lifts ---

Seq Manager04::Start() {
  co_await BaseStart();
  audio().PlayMusic(music_);
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);

  // Run without co_await, because the loop would otherwise hold up the rest of Start for the whole
  // stage. The handle is kept for ClearEvent.
  cross_loop = Run(CrossingLoop(), "CrossingLoop");
  if (ui && ui->tool) {
    if (ui->tool->top.obj) ui->tool->top.obj->SetActive(true);
    if (ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(true);
  }
  ItemGet(driver_, false);
  // The unit's screws are this stage's own (tappable) ones.
  if (up_screen)
    for (Object* s : up_screen->sc01_screw) Show(s, false);
  // The seaside board can be read once the hat has given up its tip.
  MyExtention::SetCollider(sc03_hint, false);
  // The close-up is opened on the old signal first, so the change a second later happens in view.
  UpscreenShow("Sc02_Signal", "upscreen");
  co_await Wait{1.0};

  // The signal exists in the main screen and in the close-up; both copies are switched from entry
  // 0 to entry 1 so that they agree.
  for (auto* list :
       {screen ? &screen->sc02_signal : nullptr, up_screen ? &up_screen->sc02_signal : nullptr}) {
    if (!list) continue;
    Show(At(*list, 0), false);
    Show(At(*list, 1), true);
  }
  co_await Wait{1.0};

  // The top bar fades alongside the bottom one, and only the bottom one is waited for.
  if (top_fade) Run(top_fade->FadeIn(0.01f, 0), "top bar in");
  if (bottom_fade) co_await bottom_fade->FadeIn(0.01f, 0);
  AdsBanner(true);
  ScreenActive(true);
  if (ui && ui->tool && ui->tool->move.obj) ui->tool->move.obj->SetActive(true);
  UpscreenClose();
  UpscreenShow("TextUp", "upscreen");
  TextShow(intro_);
}

void Manager04::BackBtnAction() {
  StageScript::BackBtnAction();  // the lids close silently as the table's toggles
  if (st04_use_light && st04_use_light->active_self()) Show(st04_use_light, false);
}

// --- the crossing lamps ---

void Manager04::Lamp(size_t i, bool lit) {
  // Without a screen or a Tween the call has no effect, and the loop simply keeps its timing.
  Object* lamp = screen ? At(screen->sc04_signal, i) : nullptr;
  if (Tween* t = lamp ? lamp->Get<Tween>() : nullptr) t->Play(lit);
}

// One cycle is 5 lamps x 2 changes x 0.8 s = 8 s, and the 2 s pause makes it 10 s.
Seq Manager04::CrossingLoop() {
  // A, A, B, A, B: each lamp lit for one step and dark for the next.
  static constexpr size_t kOrder[] = {0, 0, 1, 0, 1};
  // The flag is read only between cycles, so clearing it alone could leave the lamps blinking for
  // almost 10 s more.
  while (loop_flg) {
    for (size_t lamp : kOrder) {
      Lamp(lamp, true);
      co_await Wait{kBlinkStep};
      Lamp(lamp, false);
      co_await Wait{kBlinkStep};
    }
    co_await Wait{kCyclePause};
  }
}

// --- the flashlight on the grass ---

void Manager04::UseLight() {
  if (!Selected(light_item_)) return;
  // Both 0 (battery in the inventory) and 2 (battery in the remote) leave the flashlight without
  // power.
  if (use_battery == 1) {
    Show(st04_use_light, true);
    TextShow(grass_lit_);
  } else {
    TextShow(no_battery_);
  }
}

void Manager04::St04_Light_Open(bool open, bool sound) {
  if (GimmicTable* t = stage_table()) t->SetToggle(*this, "St04_Light_Open", open, sound);
}
void Manager04::St04_Controller_Open(bool open, bool sound) {
  if (GimmicTable* t = stage_table()) t->SetToggle(*this, "St04_Controller_Open", open, sound);
}

// --- the battery: flashlight (slot 1) and remote (slot 2) ---

bool Manager04::BatteryDrawn(size_t i) const {
  // A missing object or sprite reads as an empty slot.
  const Object* o = At(st04_battery, i);
  const auto* s = o ? o->Get<Sprite>() : nullptr;
  return s && s->visible;
}

// A selected battery is put in first; only without one does a tap take out the battery that is
// drawn, and an empty slot just gets its text.
void Manager04::UseBattery01() {
  if (Selected(battery_item_)) {
    ItemUse(battery_item_);
    Run(SetBattery01(), "SetBattery01");
  } else if (BatteryDrawn(0)) {
    RemoveBattry01();
  } else {
    TextShow(empty_slot_);
  }
}

Seq Manager04::SetBattery01() {
  EventMode(true);
  // Set before the wait, so the state already agrees with the drawn battery during the second in
  // which the lid is still open.
  use_battery = 1;
  Drawn(At(st04_battery, 0), true);
  audio().Play(set_sound_);
  co_await Wait{1.0};
  if (st04_up_light) st04_up_light->ChangeNum(1);
  Show(st04_halo, true);
  St04_Light_Open(false, true);
  EventMode(false);
  TextShow(light_on_);
}

// Undoes SetBattery01 in one go, with no wait and with the lid closing silently.
void Manager04::RemoveBattry01() {
  use_battery = 0;
  Drawn(At(st04_battery, 0), false);
  if (st04_up_light) st04_up_light->ChangeNum(0);
  Show(st04_halo, false);
  if (GimmicTable* t = stage_table()) t->RunRow(*this, "GetBattery");
  St04_Light_Open(false, false);
}

void Manager04::UseBattery02() {
  if (Selected(battery_item_)) {
    ItemUse(battery_item_);
    Run(SetBattery02(), "SetBattery02");
  } else if (BatteryDrawn(1)) {
    RemoveBattry02();
  } else {
    TextShow(empty_slot_);
  }
}

// Follows the same steps as the flashlight's slot, but ends by running a table row instead of
// showing a text.
Seq Manager04::SetBattery02() {
  EventMode(true);
  use_battery = 2;
  Drawn(At(st04_battery, 1), true);
  audio().Play(set_sound_);
  co_await Wait{1.0};
  St04_Controller_Open(false, true);
  EventMode(false);
  if (GimmicTable* t = stage_table()) t->RunRow(*this, "GetController02");
}

void Manager04::RemoveBattry02() {
  use_battery = 0;
  Drawn(At(st04_battery, 1), false);
  if (GimmicTable* t = stage_table()) t->RunRow(*this, "GetBattery2");
  St04_Controller_Open(false, false);
}

// --- the air conditioner ---

void Manager04::UseController() {
  // The powered remote works only while the battery is in slot 2; the plain one gets the
  // no-battery text.
  if (Selected(remote_on_) && use_battery == 2) {
    ItemUse(remote_on_);
    Run(StopAircon(), "StopAircon");
  } else if (Selected(remote_)) {
    TextShow(no_battery_);
  } else {
    TextShow(no_remote_);
  }
}

Seq Manager04::StopAircon() {
  EventMode(true);
  audio().Play(switch_sound_);
  co_await Wait{1.0};
  if (up_screen) Show(up_screen->sc01_unit_fan, false);
  for (auto* list : {screen ? &screen->sc00_aircon_open : nullptr,
                     up_screen ? &up_screen->sc00_aircon_open : nullptr}) {
    if (!list) continue;
    Show(At(*list, 0), false);
    Show(At(*list, 1), true);
  }
  // The tap area over the running unit goes off as the standing fan appears.
  MyExtention::SetCollider(st04_up_unit, false);
  Show(st04_unit, true);
  EventMode(false);
  TextShow(aircon_off_);
}

// --- the unit's screws ---

void Manager04::UseDriver01() {
  // Nothing is removed here, only explained. With no driver selected and both screws hidden, the
  // tap stays silent.
  if (Selected(long_driver_item_))
    TextShow(long_driver_);
  else if (Selected(driver_))
    TextShow(short_driver_);
  else if (std::any_of(st04_screw.begin(), st04_screw.end(), [](Object* s) { return !Hidden(s); }))
    TextShow(no_driver_);  // the cover still on: what it takes
}

void Manager04::UseDriver02(int num) {
  if (Selected(long_driver_item_))
    Run(RemoveScrew(num), "RemoveScrew");
  else if (Selected(driver_))
    TextShow(short_driver_);
  else
    TextShow(no_driver_);
}

Seq Manager04::RemoveScrew(int num) {
  EventMode(true);
  audio().Play(driver_sound_);
  co_await Wait{1.0};
  // The same index picks the screw and its taken-out twin, so the two lists must be in the same
  // order.
  const auto i = static_cast<size_t>(num);
  Show(At(st04_screw, i), false);
  Show(At(st04_screw_dummy, i), true);
  // Counted afresh from the hidden screws, so repeating a screw cannot count twice: the first
  // gives 1 and its text, the second gives 2 and the cover comes off.
  size_t out = 0;
  for (const Object* s : st04_screw) out += Hidden(s) ? 1 : 0;
  if (out == 2) {
    co_await Wait{1.0};
    if (screen) Show(screen->sc01_unit, true);
    if (up_screen) {
      Drawn(up_screen->sc01_unit, false);
      Show(At(up_screen->sc01_unit_open, 0), true);
      Show(At(up_screen->sc01_unit_open, 1), false);
    }
    // The loose screws disappear together with the cover.
    for (Object* d : st04_screw_dummy) Show(d, false);
    audio().Play(put_sound_);
    EventMode(false);
    TextShow(both_screws_);
  } else {
    EventMode(false);
    TextShow(one_screw_);
  }
}

// --- the box in the square: the key, then the number panel ---

Seq Manager04::OpenLockBox() {
  EventMode(true);
  audio().Play(unlock_sound_);
  co_await Wait{1.0};
  EventMode(false);
  if (up_screen) {
    Show(up_screen->sc04_lock, false);
    // The box's entry 1 becomes tappable only once the lock is gone.
    MyExtention::SetCollider(At(up_screen->sc04_box_open, 1), true);
  }
  TextShow(opened_);
}

Seq Manager04::FaildEvent() {
  EventMode(true);
  co_await Wait{1.0};
  EventMode(false);
  TextShow(wrong_);
}

// --- clear: the lamps blink fast and the gate opens ---

Seq Manager04::ClearEvent() {
  loop_flg = false;
  // Cancel stops the loop even in the middle of a wait, so no late lamp change can disturb the
  // fast flashing below.
  cross_loop.Cancel();
  cross_loop = {};
  if (screen)
    for (Object* lamp : screen->sc04_signal)
      if (Tween* t = lamp ? lamp->Get<Tween>() : nullptr) {
        // The loop may have been cut off with a lamp lit or halfway, so each tween is stopped and
        // put back to its dark start.
        t->Stop();
        t->Sample(0);
      }
  co_await ClearStart();

  UpscreenClose();
  EventMode(true);
  co_await Wait{0.5};

  audio().Play(crossing_sound_);
  // A, then B, A, B, each change kClearStep apart; then both dark.
  static constexpr int kFlash[][2] = {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {0, 0}};
  // Five steps of 0.49 s take 2.45 s. The last one, both dark, is waited out too, before the gate
  // moves.
  for (const auto& f : kFlash) {
    Lamp(0, f[0] != 0);
    Lamp(1, f[1] != 0);
    co_await Wait{kClearStep};
  }

  if (Tween* t = screen && screen->sc04_gate_open ? screen->sc04_gate_open->Get<Tween>() : nullptr)
    t->PlayForward();
  // The gate's tween is not awaited; this fixed wait gives it time, and passes even when there is
  // no gate.
  co_await Wait{2.0};

  EventMode(false);
  // The text panel was closed before the flashing and has to be open again for the closing text.
  UpscreenShow("TextUp", "upscreen");
  co_await ClearText();
}

void RegisterStage04(ComponentRegistry& r) {
  StageScript::Register<Manager04>(r);
}

}  // namespace qm
