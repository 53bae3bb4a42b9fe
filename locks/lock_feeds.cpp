/*
 * Carries a key tap from the stage to a panel and times what follows. Toggle taps go through Feed,
 * which restarts a delayed check on each tap; number taps go through PressKey first and then reach
 * the panel as a digit or a check. Waiting steps are coroutines run on the stage, so references
 * they take must stay valid across the waits. The bar limiters set by Feed stay on until Cleared
 * or Failed takes them off, so a toggle panel's results must lead to one of these.
 */
#include "locks/lock_feeds.h"

#include <fmt/format.h>

#include "core/btn_manager.h"
#include "core/game_manager.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "locks/lock_panel.h"
#include "locks/number_panel.h"
#include "locks/toggle_panel.h"
#include "persistence/my_extention.h"
#include "platform/audio.h"

namespace qm {

namespace {

void SetBarLimiters(GameManager& stage, bool on) {
  if (!stage.btn) return;
  stage.btn->top_limiter = on;
  stage.btn->bottom_limiter = on;
}

// The index wins over the bound argument: with ten keys, 3 is simply `keys[3]`, even if that is
// null, while 11 is searched as the argument "11".
Object* PressedKey(const std::vector<Object*>& keys, int num) {
  if (num >= 0 && static_cast<size_t>(num) < keys.size()) return keys[static_cast<size_t>(num)];
  const std::string arg = std::to_string(num);
  for (Object* k : keys) {
    if (!k) continue;
    if (const auto* b = k->Get<Button>())
      for (const EventCall& c : b->on_click.calls())
        if (c.arg == arg) return k;
  }
  return nullptr;
}

}  // namespace

void SetKeysTappable(const std::vector<Object*>& keys, bool on) {
  for (Object* k : keys) MyExtention::SetCollider(k, on);
}

// `keys` is taken by value so that the coroutine owns the list during the wait.
Seq PressKey(GameManager& stage, LockPanel& panel, std::vector<Object*> keys, int num) {
  stage.audio().Play("input_02");
  SetKeysTappable(keys, false);
  Sprite* pressed = nullptr;
  if (Object* k = PressedKey(keys, num)) {
    pressed = k->Get<Sprite>();
    if (!pressed)
      panel.ReportOnce(fmt::format("key {} ('{}') has no pressed sprite", num, k->name()));
  } else {
    panel.ReportOnce(fmt::format("key {} is not among the {} keys", num, keys.size()));
  }
  if (pressed) pressed->visible = true;
  co_await Wait{kKeyPressTime};
  if (pressed) pressed->visible = false;
  // Turns every key on whatever its state was before the press, so keys meant to stay off must be
  // turned off after this point.
  SetKeysTappable(keys, true);
}

// --- toggle panels ---

void ToggleFeed::Input(GameManager& stage, TogglePanel& panel, int num) {
  stage.audio().Play("input_01");
  Feed(stage, panel, num);
}

void ToggleFeed::Feed(GameManager& stage, TogglePanel& panel, int num) {
  // Cancelling first leaves only the newest check alive: taps at 0 and 0.3 s give one check, at
  // 0.8 s.
  invoke_check.Cancel();
  SetBarLimiters(stage, true);
  panel.ToggleInput(num);
  invoke_check = stage.Run(CheckInvoke(panel), "CheckInvoke");
}

SequenceHandle ToggleFeed::PressedInput(GameManager& stage, TogglePanel& panel,
                                        std::vector<Object*> keys, int num) {
  return stage.Run(InputEvent(stage, panel, std::move(keys), num), "InputEvent01");
}

Seq ToggleFeed::InputEvent(GameManager& stage, TogglePanel& panel, std::vector<Object*> keys,
                           int num) {
  co_await PressKey(stage, panel, std::move(keys), num);
  Feed(stage, panel, num);
}

Seq ToggleFeed::CheckInvoke(TogglePanel& panel) {
  co_await Wait{kToggleCheckDelay};
  panel.ToggleCheck();
}

void ToggleFeed::Cleared(GameManager& stage, Seq opening, std::string label) {
  SetBarLimiters(stage, false);
  // The limiters are already off when the opening starts, so an opening that needs them must set
  // them itself.
  if (opening.Valid()) stage.Run(std::move(opening), std::move(label));
}

void ToggleFeed::Failed(GameManager& stage) {
  SetBarLimiters(stage, false);
}

// --- number panels ---

SequenceHandle NumberFeed::Input(GameManager& stage, NumberPanel& panel, std::vector<Object*> keys,
                                 int num) {
  return stage.Run(InputEvent(stage, panel, std::move(keys), num), "InputEvent");
}

Seq NumberFeed::InputEvent(GameManager& stage, NumberPanel& panel, std::vector<Object*> keys,
                           int num) {
  co_await PressKey(stage, panel, std::move(keys), num);
  // Decided only after the pressed look has ended, so the panel's entry does not change during the
  // wait.
  if (num == panel.check_key())
    panel.TenkeyCheck();
  else
    panel.TenkeyInput(num);
}

Seq NumberFeed::FaildEvent(GameManager& stage, NumberPanel* reset) {
  stage.EventMode(true);
  co_await Wait{1.0};
  stage.EventMode(false);
  // With a null `reset` the failed digits stay in the panel; otherwise the panel must outlive the
  // one-second wait.
  if (reset) reset->TenkeyReset();
  stage.TextShow("Common_01", 4);
}

}  // namespace qm
