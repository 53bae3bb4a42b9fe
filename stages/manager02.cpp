/*
 * Drives a drinks machine, two capsule machines and a paper that becomes a map. Operations
 * declared in the constructor either change state at once or start a coroutine through Run.
 * Progress is kept partly in counters and partly in which scene objects are active: UseMoney, for
 * instance, reads the machine's state from its signs. Money leads to the button, the button
 * enables the change handle, and the returned coins feed the capsule machines. Event mode spans
 * the waits of most sequences, and an ordinary capsule leaves it on until ShowPrize ends it.
 */
#include "stages/manager02.h"

#include <random>

#include "core/screen_manager.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/object_switches.h"
#include "engine/sprite_switcher.h"
#include "engine/tween.h"
#include "loader/component_registry.h"
#include "persistence/my_extention.h"
#include "persistence/save_keys.h"
#include "platform/audio.h"

namespace qm {

namespace {

// Tests the whole parent chain: an object that is itself active but sits under an inactive parent
// counts as not shown.
bool Shown(const Object* o) {
  return o && o->ActiveInHierarchy();
}

}  // namespace

Manager02::Manager02() {
  DeclareOp("FirstBender", [this](int) { FirstBender(); });
  DeclareOp("UseMoney", [this](int) { UseMoney(); });
  DeclareOp("BenderReturn", [this](int) { Run(BenderReturn(), "BenderReturn"); });
  DeclareOp("UseCoin01", [this](int) { UseCoin01(); });
  DeclareOp("UseCoin02", [this](int) { UseCoin02(); });
  DeclareOp("RandomPrize", [this](int) { RandomPrize(); });
  DeclareOp("FirePaper", [this](int) { Run(FirePaper(), "FirePaper"); });
  DeclareOp("UsePaper2", [this](int) { UsePaper2(); });
  DeclareOp("ClearEvent", [this](int) { Run(ClearEvent(), "ClearEvent"); });
}

void Manager02::Bind(Manager02& self, Binder& b) {
  StageScript::Bind(self, b);
  b.Ref("st02_bender_top", self.st02_bender_top);
  b.Ref("st02_bender_sign", self.st02_bender_sign);
  b.Ref("st02_bender_handle", self.st02_bender_handle);
  b.Ref("st02_bender_lamp", self.st02_bender_lamp);
  b.Ref("st02_drink", self.st02_drink);
  b.Ref("st02_gacha_coin", self.st02_gacha_coin);
  b.Ref("st02_gacha_handle", self.st02_gacha_handle);
  b.Ref("st02_gacha_capsule_01", self.st02_gacha_capsule_01);
  b.Ref("st02_gacha_capsule_02", self.st02_gacha_capsule_02);
  b.Ref("st02_prize", self.st02_prize);
  b.Ref("st02_paper", self.st02_paper);
  b.Ref("st02_paper_02", self.st02_paper_02);
  b.Ref("st02_map", self.st02_map);
  b.Ref("st02_coins", self.st02_coins);
  b.Ref("st02_coin", self.st02_coin);
}

void Manager02::Awake() {
  StageScript::Awake();
  if (up_screen) Show(up_screen->sc02_bender_sign, false);
  // The cafe's sign was cleaned in the morning (stage 1): no white paint on it any more.
  if (screen) Show(screen->sc01_signwhite, false);
  if (up_screen) Show(up_screen->sc01_signwhite, false);
}

// The money picked up in stage 1 and not spent comes along silently (the scene's start_items,
// when "get_money" reads "true"); the standard start does the rest.
Seq Manager02::Start() {
  return StandardStart();
}

void Manager02::LocationEvent(int screen_num) {
  StageScript::LocationEvent(screen_num);
  // Moving intro_flg from 1 to 2 before the sequence starts makes this a one-time event: a later
  // arrival at location 2 finds 2 and starts nothing.
  if (screen_num == 2 && intro_flg == 1) {
    intro_flg = 2;
    Run(BenderOn(), "BenderOn");
  }
}

void Manager02::BackBtnAction() {
  StageScript::BackBtnAction();
  // Read after the base has handled the press, so a press that closes the last close-up can also
  // take up the map. The burnt paper spent in UsePaper2 is given back here, and clearing use_paper
  // keeps further presses from giving it again.
  const bool closeup_open = up_screen && !up_screen->now_up.empty();
  if (!closeup_open && use_paper == 1) {
    use_paper = 0;
    ItemGet(burnt_, false);
    Show(st02_map, false);
  }
}

void Manager02::OnTag(const std::string& tag) {
  if (tag == "get_coin") GetCoin();
}

// --- the drinks machine ---

void Manager02::FirstBender() {
  if (first_bender != 0) return;
  first_bender = 1;
  TextShow(first_look_);
}

// The order of the tests matters. Selected money is spent first; otherwise a shown "choose a
// drink" sign means money is already in, and the tap counts as the button. Failing both, the
// no-money line is said only while the close-up's plate is not shown; BenderReturn shows that
// plate at its end, after which a tap here does nothing.
void Manager02::UseMoney() {
  if (Selected(money_)) {
    ItemUse(money_);
    keys::Write(prefs(), keys::kGetMoney, keys::kFalse);
    Run(BenderMoney(), "BenderMoney");
  } else if (Shown(st02_bender_sign)) {
    Run(BenderButton(), "BenderButton");
  } else if (!(up_screen && Shown(up_screen->sc02_bender_sign))) {
    TextShow(machine_empty_);
  }
}

Seq Manager02::BenderMoney() {
  EventMode(true);
  audio().Play(s_money_);
  co_await Wait{1.5};
  EventMode(false);
  Show(st02_bender_sign, true);
  Show(At(st02_bender_lamp, 0), true);
  audio().Play(s_ready_);
  TextShow(money_in_);
}

Seq Manager02::BenderButton() {
  EventMode(true);
  Show(st02_bender_sign, false);
  audio().Play(s_button_);
  co_await Wait{1.0};
  EventMode(false);
  // The handle takes taps only once a drink has been chosen; BenderReturn turns this off again as
  // its first step, before any wait.
  MyExtention::SetCollider(st02_bender_handle, true);
  Show(At(st02_bender_lamp, 0), false);
  Show(At(st02_bender_lamp, 1), true);
  Show(st02_drink, true);
  TextShow(pressed_);
}

Seq Manager02::BenderReturn() {
  EventMode(true);
  MyExtention::SetCollider(st02_bender_handle, false);
  Drawn(st02_bender_handle, true);
  co_await Wait{0.5};

  UpscreenShow(under_, "upscreen");
  audio().Play(s_return_);
  co_await Wait{2.0};

  Show(st02_coin, true);
  co_await Wait{1.0};

  UpscreenClose();
  UpscreenShow(drink_up_, "upscreen");
  audio().Play(s_drink_);
  co_await Wait{2.0};

  EventMode(false);
  // The tray, the handle and the second lamp are cleared together, which leaves the machine
  // without a drink to take or a handle to turn.
  Show(st02_coin, false);
  Show(st02_drink, false);
  Show(st02_bender_handle, false);
  Show(At(st02_bender_lamp, 1), false);
  if (up_screen) Show(up_screen->sc02_bender_sign, true);
  UpscreenClose();
  UpscreenShow(text_up_, "upscreen");
  TextShow(after_drink_);
}

void Manager02::GetCoin() {
  ItemGet(coin_, true);
  UpscreenChange(coin_, "upscreen");
}

// Holds event mode for 3.2 seconds: 1.0 before the light, 1.2 of flicker (0.1 + 0.4 + 0.1 + 0.6)
// and 1.0 after it, and only then shows the text.
Seq Manager02::BenderOn() {
  EventMode(true);
  co_await Wait{1.0};
  // The top light catches: two flickers, then it stays on.
  Show(st02_bender_top, true);
  co_await Wait{0.1};
  Show(st02_bender_top, false);
  co_await Wait{0.4};
  Show(st02_bender_top, true);
  co_await Wait{0.1};
  Show(st02_bender_top, false);
  co_await Wait{0.6};
  Show(st02_bender_top, true);
  co_await Wait{1.0};
  EventMode(false);
  UpscreenShow(text_up_, "upscreen");
  TextShow(lit_);
}

// --- the capsule machines ---

void Manager02::UseCoin(int num) {
  // Without the coins selected, the tap only brings up the menu close-up; no coin is hidden and no
  // play is counted.
  if (!Selected(coin_)) {
    UpscreenShow(menu_, "upscreen");
    return;
  }
  // Hides the first coin still shown and stops, so one play costs one coin. With the first already
  // gone, the second is hidden.
  for (Object* c : st02_coins)
    if (Shown(c)) {
      c->SetActive(false);
      break;
    }
  Run(GachaGacha(num), num == 0 ? "GachaGacha 0" : "GachaGacha 1");
}

Seq Manager02::GachaGacha(int num) {
  const size_t n = static_cast<size_t>(num);
  EventMode(true);
  // Counted before the lucky test below, so the test includes the current play. Counts of 2 and 1
  // are the most that can pass without luck, so the fourth play at the latest is lucky: it makes
  // them 3 and 1, or 2 and 2.
  ++gacha_prize[n];
  co_await Wait{0.5};

  audio().Play(s_coin_);
  Show(At(st02_gacha_coin, n), true);
  co_await Wait{0.5};

  Show(At(st02_gacha_coin, n), false);
  co_await Wait{0.5};

  Show(At(st02_gacha_handle, n), true);
  audio().Play(s_turn_);
  co_await Wait{1.0};

  Show(At(st02_gacha_handle, n), false);
  // The first machine's third play or the second machine's second gives the lucky capsule.
  const bool lucky = gacha_prize[0] == 3 || gacha_prize[1] == 2;
  // The counts of both machines decide the kind of capsule, but it appears in machine n, the one
  // being played.
  Show(At(lucky ? st02_gacha_capsule_02 : st02_gacha_capsule_01, n), true);
  co_await Wait{1.5};

  if (lucky) {
    EventMode(false);
    GetCapsule();
    if (ui && ui->tool) Show(ui->tool->action.obj, true);
    co_return;
  }
  // An ordinary capsule: it must be opened before anything else (event mode stays on).
  ScreenActive(true);
  if (ui && ui->tool) Show(ui->tool->bottom.obj, true);
  UpscreenClose();
  UpscreenShow(capsule_up_, "upscreen");
  TextShow(ordinary_);
  if (ui && ui->tool) Show(ui->tool->action.obj, false);
}

void Manager02::GetCapsule() {
  // Which machine was played is not passed in, so the lucky capsule is hidden in both.
  for (Object* c : st02_gacha_capsule_02) Show(c, false);
  ItemUse(coin_);
  ItemGet(capsule_, true);
  UpscreenClose();
  UpscreenShow(capsule_, "item");
  TextShow(got_capsule_);
}

void Manager02::RandomPrize() {
  // The generator is static: seeded on the first call and kept for later ones. Both ends of the
  // range are included, giving six equally likely prizes.
  static std::mt19937 rng{std::random_device{}()};
  ShowPrize(std::uniform_int_distribution<int>(0, 5)(rng));
}

void Manager02::ShowPrize(int pick) {
  if (st02_prize) st02_prize->ChangeNum(pick);
  for (Object* c : st02_gacha_capsule_01) Show(c, false);
  audio().Play(s_open_);
  // Ends the event mode that GachaGacha left on for an ordinary capsule; without this the stage
  // would stay in it.
  EventMode(false);
  UpscreenClose();
  UpscreenShow(prize_up_, "upscreen");
  TextShow(prize_);
}

// --- the paper and the map ---

Seq Manager02::FirePaper() {
  UpscreenClose();
  UpscreenShow(paper_, "upscreen");
  co_await Wait{0.5};
  EventMode(true);
  // Both tweens start together and share the two-second wait, and only after it does GetPaper2
  // swap the items.
  if (st02_paper) st02_paper->PlayForward();
  if (st02_paper_02) st02_paper_02->PlayForward();
  co_await Wait{2.0};
  EventMode(false);
  GetPaper2();
}

void Manager02::GetPaper2() {
  ItemUse(paper_);
  ItemGet(burnt_, true);
  UpscreenClose();
  UpscreenShow(burnt_, "item");
  TextShow(got_burnt_);
}

void Manager02::UsePaper2() {
  if (!Selected(burnt_)) {
    TextShow(no_burnt_);
    return;
  }
  // Marks the paper as laid out, so that BackBtnAction knows to return it to the items if the
  // player leaves without finishing.
  use_paper = 1;
  TextClose();
  ItemUse(burnt_);
  audio().Play(s_paper_);
  Show(st02_map, true);
}

// The map lies in its window (the scene's drag_clear): the bars go out and back, then "Clear".
Seq Manager02::ClearEvent() {
  co_await ClearStart();
  co_await ClearText();
}

void RegisterStage02(ComponentRegistry& r) {
  StageScript::Register<Manager02>(r);
}

}  // namespace qm
