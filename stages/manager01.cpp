#include "stages/manager01.h"

#include <string>

#include "core/btn_manager.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "loader/component_registry.h"
#include "locks/toggle_panel.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {

// Items of stage 1, by name.
const std::string kMoney = "item_money_01";
const std::string kBottle1 = "item_bottle_01";
const std::string kBottle2 = "item_bottle_02";
const std::string kCoffee = "item_coffee_01";
const std::string kDrawer1 = "item_drawer_01";
const std::string kDrawer2 = "item_drawer_02";
const std::string kParts = "item_parts_01";
const std::string kCase1 = "item_case_01";
const std::string kCase2 = "item_case_02";
const std::string kCleaner = "item_cleaner_01";

// "Item" lines, one per item.
constexpr int kLineMoney = 0, kLineBottle = 2, kLineCoffee = 4, kLineDrawer = 6, kLineBottle2 = 8,
              kLineParts = 10, kLineCleaner = 12, kLineCase = 14;
// "Stage" lines: 0 beans in the mill, 2 the case's catch without the part, 4 the sign without the
// cleaner; 6 the order slip and 8 the lock's plate (this stage's clue, docs/stages/stage01.md).
constexpr int kLineBeansIn = 0, kLineNoPart = 2, kLineNoCleaner = 4, kLineSlip = 6, kLinePlate = 8;

void Show(Object* o, bool on) {
  if (o) o->SetActive(on);
}
void Show(const std::vector<Object*>& list, size_t i, bool on) {
  if (i < list.size()) Show(list[i], on);
}
bool Shown(const std::vector<Object*>& list, size_t i) {
  return i < list.size() && list[i] && list[i]->active_self();
}
void Taps(Object* o, bool on) {
  if (!o) return;
  if (auto* t = o->Get<TapArea3D>()) t->enabled = on;
  if (auto* t = o->Get<TapArea2D>()) t->enabled = on;
}
void Drawn(Object* o, bool on) {
  if (!o) return;
  if (auto* s = o->Get<Sprite>()) s->visible = on;
}
void PlayFromStart(Object* o) {
  if (Tween* t = o ? o->Get<Tween>() : nullptr) t->PlayFromStart(true);
}

}  // namespace

Manager01::Manager01() {
  OnTap("St01_Money", [this] { GetMoney(); });
  OnTap("St01_Bottle", [this] { GetBottle(); });
  OnTap("St01_Coffee", [this] { GetCoffee(); });
  OnTap("St01_Box", [this] { GetBox(); });
  OnTap("St01_Mill_Coffee", [this] { UseCoffee(); });
  OnTap("St01_Mill_Handle", [this] { Run(CoffeeMill(), "CoffeeMill"); });
  OnTap("Up_Bottle_01", [this] { UseDrawer01(); });
  OnTap("Up_Bottle_02", [this] { UpscreenShow("St01_Hint_02", "upscreen"); });
  OnTap("Up_Drawer_02", [this] { GetParts(); });
  OnTap("St02_Scale", [this] { UseBottles(); });
  OnTap("St01_Set_Parts", [this] { UseParts(); });
  OnTap("St01_Cleaner", [this] { GetCleaner(); });
  OnTap("Sc01_SignWhite", [this] { UseCleaner(); });
  OnTap("St01_Box_Close", [this] {
    TextClose();
    St01_Box_Open(true, true);
  });
  OnTap("St01_Box_Open", [this] { St01_Box_Open(false, true); });
  OnTap("St01_Input", [this] { TextClose(); });
  // This stage's clue: the order slip (its own close-up opens first) and the lock's plate.
  OnTap("St01_Memo", [this] { TextShow("Stage", kLineSlip); });
  OnTap("Up_Input_Plate", [this] { TextShow("Stage", kLinePlate); });
}

void Manager01::Bind(Manager01& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("clear_effect", self.clear_effect);
  b.Ref("sc01_signboard", self.sc01_signboard);
  b.Ref("st01_mill_coffee", self.st01_mill_coffee);
  b.Ref("st01_mill_open", self.st01_mill_open);
  b.Ref("st01_mill_handle", self.st01_mill_handle);
  b.Ref("st01_scale_bottle", self.st01_scale_bottle);
  b.Ref("st01_scale", self.st01_scale);
  b.Ref("st01_box", self.st01_box);
  b.Ref("st01_box_top", self.st01_box_top);
  b.Ref("st01_set_parts", self.st01_set_parts);
  b.Ref("st01_box_open", self.st01_box_open);
  b.Ref("st01_money", self.st01_money);
  b.Ref("st01_bottle", self.st01_bottle);
  b.Ref("st01_coffee", self.st01_coffee);
  b.Ref("st01_input", self.st01_input);
  b.Ref("st01_input_obj", self.st01_input_obj);
}

// --- hooks ---

void Manager01::Awake() {
  StageController::Awake();
  SideMoveButtons(false);
}

Seq Manager01::Start() {
  keys::Write(prefs(), keys::kGetMoney, keys::kFalse);
  // The cup lock guards the shelf's drawer: its closed form takes no tap until the lock opens.
  if (up_screen)
    Taps(up_screen->sc00_drawer.size() > 1 ? up_screen->sc00_drawer[1] : nullptr, false);
  co_await BaseStart();
  co_await UsualStart();
  UpscreenShow("TextUp", "upscreen");
  TextShow("Intro", -1);
}

void Manager01::TapBtnAction() {
  StageController::TapBtnAction();
  if (!ui || !ui->text) return;
  const std::string& tag = ui->text->text_gimmic;
  if (tag == "event_01")
    Run(ClearEvent2(), "ClearEvent2");
  else if (tag == "event_02")
    Run(ClearEvent3(), "ClearEvent3");
}

void Manager01::BackBtnAction() {
  StageController::BackBtnAction();
  if (intro_flg == 0) {
    intro_flg = 1;
    Run(Intro_01(), "Intro_01");
  } else if (intro_flg == 1) {
    intro_flg = 2;
    Run(Intro_02(), "Intro_02");
  } else if (intro_flg == 2) {
    intro_flg = 3;
    SideMoveButtons(true);
  } else if (clear_flg == 1) {
    clear_flg = 2;
    Run(ClearEvent4(), "ClearEvent4");
  } else if (clear_flg == 2 && !stage_clear_.Running()) {
    stage_clear_ = Run(StageClear(), "StageClear");
  }

  if (Shown(st01_box_open, 0)) St01_Box_Open(false, false);
  if (up_screen && up_screen->now_up.empty() && use_bottle != 0) {
    // The bottle was only laid on the scale to be weighed: it comes back.
    const bool first = use_bottle == 1;
    use_bottle = 0;
    ItemGet(first ? kBottle1 : kBottle2, false);
    Show(st01_scale, first ? 0 : 1, false);
    Show(st01_scale_bottle, first ? 1 : 0, false);
  }
}

// --- items lying about ---

void Manager01::GetMoney() {
  Show(st01_money, 0, false);
  Show(st01_money, 1, false);
  keys::Write(prefs(), keys::kGetMoney, keys::kTrue);
  TakeItem(nullptr, kMoney, kLineMoney);
}

void Manager01::GetBottle() {
  TakeItem(st01_bottle, kBottle1, kLineBottle);
}

void Manager01::GetCoffee() {
  TakeItem(st01_coffee, kCoffee, kLineCoffee);
}

void Manager01::GetBox() {
  TakeItem(st01_box, kCase1, kLineCase);
}

// --- the coffee mill ---

void Manager01::UseCoffee() {
  if (!Selected(kCoffee)) {
    TextShow("Common_02", 2);
    return;
  }
  ItemUse(kCoffee);
  audio().Play("coffee_01");
  Drawn(st01_mill_coffee, true);
  Taps(st01_mill_coffee, false);
  Taps(st01_mill_handle, true);
  TextShow("Stage", kLineBeansIn);
}

Seq Manager01::CoffeeMill() {
  EventMode(true);
  audio().Play("handle_01");
  PlayFromStart(st01_mill_coffee);
  PlayFromStart(st01_mill_handle);
  Taps(st01_mill_handle, false);
  co_await Wait{3.5};

  audio().Play("open_04");
  Show(st01_mill_open, 1, true);
  Show(st01_mill_open, 2, false);
  co_await Wait{1.0};

  EventMode(false);
  GetDrawer();
  Drawn(st01_mill_coffee, false);
  Taps(st01_mill_coffee, false);
  Taps(st01_mill_handle, false);
}

void Manager01::GetDrawer() {
  for (size_t i = 0; i < st01_mill_open.size(); ++i) Show(st01_mill_open, i, false);
  TakeItem(nullptr, kDrawer1, kLineDrawer);
}

// --- the bottles, the drawer's two forms and the scale ---

void Manager01::UseDrawer01() {
  if (!Selected(kDrawer1)) {
    UpscreenShow("St01_Hint_01", "upscreen");
    return;
  }
  ItemUse(kDrawer1);
  ItemUse(kBottle1);
  ItemGet(kDrawer2, false);
  GetBottle2();
}

void Manager01::GetBottle2() {
  TakeItem(nullptr, kBottle2, kLineBottle2);
}

void Manager01::GetParts() {
  ItemUse(kDrawer2);
  TakeItem(nullptr, kParts, kLineParts);
}

void Manager01::UseBottles() {
  if (use_bottle == 0 && Selected(kBottle1)) {
    use_bottle = 1;
    ItemUse(kBottle1);
    Show(st01_scale, 0, true);
    Show(st01_scale_bottle, 1, true);
    audio().Play("put_02");
  } else if (use_bottle == 0 && Selected(kBottle2)) {
    use_bottle = 2;
    ItemUse(kBottle2);
    Show(st01_scale, 1, true);
    Show(st01_scale_bottle, 0, true);
    audio().Play("put_02");
  } else {
    UpscreenShow("Sc02_Scale", "upscreen");
  }
}

// --- Dad's case ---

void Manager01::UseParts() {
  if (!Selected(kParts)) {
    TextShow("Stage", kLineNoPart);
    return;
  }
  ItemUse(kParts);
  Run(OpenLockBox(), "OpenLockBox");
}

Seq Manager01::OpenLockBox() {
  EventMode(true);
  co_await Wait{1.0};

  audio().Play("unlock_01");
  Show(st01_box_top, false);
  Show(st01_set_parts, 0, true);
  if (st01_set_parts.size() > 1) {
    Taps(st01_set_parts[1], false);
    Drawn(st01_set_parts[1], true);
  }
  co_await Wait{1.0};

  if (st01_box_open.size() > 1) Taps(st01_box_open[1], true);
  EventMode(false);
  ItemUse(kCase1);
  ItemGet(kCase2, true);
  UpscreenClose();
  UpscreenShow(kCase2, "soundoff");
  TextShow("Common_01", 2);
}

void Manager01::St01_Box_Open(bool open, bool sound) {
  if (sound) audio().Play("open_04");
  Show(st01_box_open, 0, open);
  Show(st01_box_open, 1, !open);
}

void Manager01::GetCleaner() {
  ItemUse(kCase2);
  TakeItem(nullptr, kCleaner, kLineCleaner);
}

void Manager01::UseCleaner() {
  if (!Selected(kCleaner)) {
    TextShow("Stage", kLineNoCleaner);
    return;
  }
  ItemUse(kCleaner);
  Run(ClearEvent(), "ClearEvent");
}

// --- the drawer lock ---

void Manager01::InputAction01(int num) {
  if (st01_input) feed.Input(*this, *st01_input, num);
}

Seq Manager01::CheckInvoke() {
  if (!st01_input) return {};
  return ToggleFeed::CheckInvoke(*st01_input);
}

void Manager01::InputClear01() {
  ToggleFeed::Cleared(*this, OpenLockDrawer(), "OpenLockDrawer");
}

void Manager01::InputFaild01() {
  ToggleFeed::Failed(*this);
}

Seq Manager01::OpenLockDrawer() {
  Object* drawer_closed =
      up_screen && up_screen->sc00_drawer.size() > 1 ? up_screen->sc00_drawer[1] : nullptr;
  return OpenLock(st01_input_obj, drawer_closed, "Sc00_Shelf");
}

// --- intro ---

Seq Manager01::Intro_01() {
  audio().Stop("btn_close");
  co_await LocationFade(1, 1, false);
  UpscreenShow("TextUp", "upscreen");
  TextShow("Intro", 2);
}

Seq Manager01::Intro_02() {
  audio().Stop("btn_close");
  co_await LocationFade(0, 1, true);
  UpscreenShow("TextUp", "upscreen");
  TextShow("Intro", 4);
}

void Manager01::SideMoveButtons(bool on) {
  if (!ui || !ui->tool) return;
  for (Object* b : {ui->tool->move.btn_left, ui->tool->move.btn_right}) {
    Drawn(b, on);
    Taps(b, on);
  }
}

// --- clear chain ---

Seq Manager01::ClearEvent() {
  clear_flg = 1;
  if (btn) btn->top_limiter = btn->bottom_limiter = true;
  ScreenActive(false);
  if (top_fade) Run(top_fade->FadeOut(1.5, 1), "top bar out");
  if (bottom_fade) co_await bottom_fade->FadeOut(1.5, 1);

  audio().Play("wipe_01");
  if (up_screen) PlayFromStart(up_screen->sc01_signwhite);
  co_await Wait{2.0};

  if (screen) Show(screen->sc01_signwhite, false);
  if (up_screen) Show(up_screen->sc01_signwhite, false);
  if (bottom_fade) co_await bottom_fade->FadeIn(0.01f, 0);

  // The top bar stays invisible and its limiter set until the stage ends.
  if (btn) btn->bottom_limiter = false;
  TextShow("Clear", 0);
}

Seq Manager01::ClearEvent2() {
  EventMode(true);
  if (clear_effect) clear_effect->PlayForward();
  co_await Wait{2.0};
  EndEventMode();
  TextShow("Clear", 4);
}

Seq Manager01::ClearEvent3() {
  EventMode(true);
  audio().Play("stage_clear");
  if (clear_effect) clear_effect->PlayReverse();
  for (Tween* t : sc01_signboard)
    if (t) t->PlayForward();
  co_await Wait{2.0};
  EndEventMode();
  TextShow("Clear", 8);
}

Seq Manager01::ClearEvent4() {
  return JointSequence();
}

// --- registration ---

void RegisterStage01(ComponentRegistry& r) {
  r.Register<Manager01>(std::string(Manager01::kTypeName));
  r.Method<Manager01>(
      Manager01::kTypeName, "InputAction01",
      [](Manager01& m, const std::string& a) { m.InputAction01(a.empty() ? 0 : std::stoi(a)); });
  r.Method<Manager01>(Manager01::kTypeName, "InputClear01",
                      [](Manager01& m, const std::string&) { m.InputClear01(); });
  r.Method<Manager01>(Manager01::kTypeName, "InputFaild01",
                      [](Manager01& m, const std::string&) { m.InputFaild01(); });
}

}  // namespace qm
