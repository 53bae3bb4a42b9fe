// The stage side of the lock panels: the feeds a stage's InputAction01/02 runs (the
// direct feed with delayed check, the pressed-key feeds) and the standard results its
// InputClear/InputFaild run. Every sequence here runs on the stage controller's object and ends
// with it; the feed object keeps only the handle of the pending delayed check (`CheckInvoke`).
//
// Use from a stage (stage 1):
//   ToggleFeed feed;                                  // a field, in place of `invoke_check`
//   void InputAction01(int num) { feed.Input(*this, *st01_input, num); }
//   void InputClear01() { ToggleFeed::Cleared(*this, OpenLockDrawer(), "OpenLockDrawer"); }
//   void InputFaild01() { ToggleFeed::Failed(*this); }
// Number panel (stage 3):
//   void InputAction01(int num) { NumberFeed::Input(*this, *st03_input_01, st03_input_btns_01,
//   num); } void InputFaild01() { Run(NumberFeed::FaildEvent(*this, nullptr), "FaildEvent"); }
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"

namespace qm {

class GameManager;
class TogglePanel;
class NumberPanel;
class LockPanel;

// How long a pressed key shows its pressed look, with every key's tap area off.
inline constexpr double kKeyPressTime = 0.1;
// How long after the last tap a toggle panel's delayed check runs.
inline constexpr double kToggleCheckDelay = 0.5;

// The pressed look of key `num` of `keys` (the stage's key list, indexed by key number; a number
// beyond the list is looked up by the argument its Button is bound with): "input_02", every key's
// tap area off, the key's own Sprite drawn (`visible`); 0.1 s; the sprite not drawn, every key's
// tap area on. A key that cannot be found gives no pressed look (reported once on `panel`) but
// the wait still runs.
Seq PressKey(GameManager& stage, LockPanel& panel, std::vector<Object*> keys, int num);

// Every key's tap area on or off (stage 5's success turns its push keys off for good).
void SetKeysTappable(const std::vector<Object*>& keys, bool on);

// Toggle panels: the direct feed and the pressed-key feed with delayed check.
class ToggleFeed {
 public:
  // The pending delayed check (`CheckInvoke`): running between a tap and its check.
  SequenceHandle invoke_check;

  // Direct feed (stages 1, 2, 7, 8 first panel): "input_01"; the pending check cancelled; top and
  // bottom limiters set; ToggleInput(num); a new check ToggleCheck 0.5 s later.
  void Input(GameManager& stage, TogglePanel& panel, int num);
  // Pressed-key feed (stage 5): starts InputEvent on the stage and returns its handle.
  SequenceHandle PressedInput(GameManager& stage, TogglePanel& panel, std::vector<Object*> keys,
                              int num);
  // `InputEvent01(num)` of stage 5: PressKey, then the direct feed's steps 2 to 5 (no sound).
  // The feed and the panel must outlive the sequence (both are the stage's).
  Seq InputEvent(GameManager& stage, TogglePanel& panel, std::vector<Object*> keys, int num);
  // Steps 2 to 5 of the direct feed.
  void Feed(GameManager& stage, TogglePanel& panel, int num);
  bool CheckPending() const { return invoke_check.Running(); }
  void CancelCheck() { invoke_check.Cancel(); }

  // `CheckInvoke`: 0.5 s, then ToggleCheck.
  static Seq CheckInvoke(TogglePanel& panel);
  // Success (`InputClear01`): top and bottom limiters cleared, then `opening` started on the
  // stage (skipped when not valid). Stage 5 also calls SetKeysTappable(keys, false) first.
  static void Cleared(GameManager& stage, Seq opening, std::string label = "OpenLock");
  // Failure (`InputFaild01`): top and bottom limiters cleared; the values stay.
  static void Failed(GameManager& stage);
};

// Number panels: the pressed-key feed and the standard failure.
class NumberFeed {
 public:
  // `InputAction01/02(num)`: starts InputEvent on the stage and returns its handle.
  static SequenceHandle Input(GameManager& stage, NumberPanel& panel, std::vector<Object*> keys,
                              int num);
  // `InputEvent01/02(num)`: PressKey, then the panel's check key → TenkeyCheck, any other key →
  // TenkeyInput(num). The panel must outlive the sequence.
  static Seq InputEvent(GameManager& stage, NumberPanel& panel, std::vector<Object*> keys, int num);
  // `FaildEvent`: event mode on; 1 s; event mode off; TenkeyReset on `reset` when given (stages
  // 6 and 8); "Common_01" from line 4.
  static Seq FaildEvent(GameManager& stage, NumberPanel* reset);
};

}  // namespace qm
