/*
 * Turns button presses into calls on the current GameManager and drops presses that come too soon
 * after one another. A typical handler returns if its group's limiter flag is set, performs its
 * action, then starts a coroutine that holds the flag for kLimitTime. The bottom bar, the top bar
 * and the panels have separate flags, so a press in one group does not block the others. A scene
 * change takes over these flags with LockForSceneChange and hands them back with Unlock, while
 * lock_epoch_ tells older timers that their lock is no longer theirs.
 */
#include "core/btn_manager.h"

#include <fmt/format.h>

#include <cctype>
#include <limits>

#include "core/game_manager.h"
#include "core/ui_fade.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "engine/debug.h"
#include "engine/engine.h"

namespace qm {

namespace {
// The top cover's fade-in over `t` seconds from transparent, or no fade when there is no cover.
Seq TopFadeIn(GameManager& gm, float t) {
  if (gm.ui && gm.ui->top_fade) return gm.ui->top_fade->FadeIn(t, 0);
  return {};
}
}  // namespace

void BtnManager::Bind(BtnManager& self, Binder& b) {
  b.Field("stamp_url", self.stamp_url);
}

// Shows the flags but not who set them: a lock held by a timer looks the same here as one set by a
// stage.
std::string BtnManager::Describe() const {
  return fmt::format("limiters top={} bottom={} system={} item={} clear={}", top_limiter,
                     bottom_limiter, system_limiter, item_limiter, clear_limiter);
}

// --- limiters ---
//
// A timer only releases what it locked itself: when the limiter was already set as it started
// (by a stage freezing its bar, or by a scene change), it leaves it alone. A scene change
// (AllBtnLimiter) also disowns every timer running at that moment, so no press made just before
// it can unlock the leaving scene's buttons.

Seq BtnManager::TopButtonLimiter(double wait_time) {
  if (top_limiter) co_return;
  // The timed mark tells LockForSceneChange that this lock is a passing one, not to be restored
  // later.
  top_limiter = top_timed_ = true;
  // The epoch is kept across the wait. If it was 4 here and AllBtnLimiter made it 5 meanwhile, the
  // timer ends without touching the flags.
  const uint64_t epoch = lock_epoch_;
  co_await Wait{wait_time};
  if (epoch == lock_epoch_) top_limiter = top_timed_ = false;
}

Seq BtnManager::BottomButtonLimiter(double wait_time) {
  if (bottom_limiter) co_return;
  bottom_limiter = bottom_timed_ = true;
  const uint64_t epoch = lock_epoch_;
  co_await Wait{wait_time};
  if (epoch == lock_epoch_) bottom_limiter = bottom_timed_ = false;
}

Seq BtnManager::SystemButtonLimiter(double wait_time) {
  if (system_limiter) co_return;
  // No timed mark is needed here, since LockForSceneChange never records the system lock as one to
  // restore.
  system_limiter = true;
  const uint64_t epoch = lock_epoch_;
  co_await Wait{wait_time};
  if (epoch == lock_epoch_) system_limiter = false;
}

void BtnManager::AllBtnLimiter(bool state) {
  top_limiter = bottom_limiter = system_limiter = item_limiter = state;
  // Raised when unlocking as well as when locking, so a timer from before either call cannot clear
  // a lock set after it. clear_limiter is not touched.
  ++lock_epoch_;
  top_timed_ = bottom_timed_ = false;  // no running timer owns a lock any more
}

BtnManager::Locks BtnManager::LockForSceneChange() {
  // Must be read before AllBtnLimiter overwrites the flags and the timed marks. With the top bar
  // locked by a press and the bottom bar by a stage, this gives top=false and bottom=true, so only
  // the stage's lock comes back. No timer sets item_limiter, so it is copied as it is.
  const Locks before{.top = top_limiter && !top_timed_,
                     .bottom = bottom_limiter && !bottom_timed_,
                     .system = false,
                     .item = item_limiter};
  AllBtnLimiter(true);
  return before;
}

void BtnManager::Unlock(const Locks& before) {
  // Comes first, as it clears all four flags and disowns the timers; the recorded locks are then
  // put back without a timed mark, so a following LockForSceneChange keeps them again.
  AllBtnLimiter(false);
  top_limiter = before.top;
  bottom_limiter = before.bottom;
  system_limiter = before.system;
  item_limiter = before.item;
}

void BtnManager::StartLimiter(Seq seq, const char* label) {
  owner().StartSequence(std::move(seq), label);
}

// --- bottom bar ---

void BtnManager::BtnMoveLeft() {
  if (bottom_limiter) return;
  if (auto* gm = GameManager::Current()) gm->LocationMove("left");
  // Started after the action on purpose of order: if the action itself has locked the bar, the
  // timer finds the flag set and leaves it, and the lock outlasts kLimitTime. The other handlers
  // of this bar rely on the same order.
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

void BtnManager::BtnMoveRight() {
  if (bottom_limiter) return;
  if (auto* gm = GameManager::Current()) gm->LocationMove("right");
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

void BtnManager::BtnMoveCenter() {
  if (bottom_limiter) return;
  if (auto* gm = GameManager::Current()) gm->LocationMove("center");
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

void BtnManager::BtnTap() {
  if (bottom_limiter) return;
  engine().platform().audio->Play("btn_tap");
  if (auto* gm = GameManager::Current()) {
    gm->TextChange();
    gm->TapBtnAction();
  }
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

void BtnManager::BtnBack() {
  if (bottom_limiter) return;
  engine().platform().audio->Play("btn_close");
  if (auto* gm = GameManager::Current()) {
    gm->UpscreenBack();
    gm->BackBtnAction();
  }
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

void BtnManager::BtnClose() {
  if (bottom_limiter) return;
  engine().platform().audio->Play("btn_close");
  // Unlike BtnBack, this does not call UpscreenBack.
  if (auto* gm = GameManager::Current()) gm->BackBtnAction();
  StartLimiter(BottomButtonLimiter(kLimitTime), "BottomButtonLimiter");
}

// --- top bar ---

int BtnManager::BoxNumber(std::string_view name) {
  // Joins all digits of the name, wherever they stand: "a1b2" gives 12 and "Box03" gives 3. The
  // sum is a long long, so passing the int range is noticed before the cast. A name without
  // digits, or with a number too large, gives 0.
  long long n = 0;
  bool any = false;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    any = true;
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<int>::max()) {
      Debug::LogWarning(fmt::format("item box name \"{}\" has too many digits", name));
      return 0;
    }
  }
  return any ? static_cast<int>(n) : 0;
}

void BtnManager::BtnItemSelect(Object* item_box) {
  // A null box becomes an empty name, which BoxNumber turns into 0.
  BtnItemSelect(item_box ? std::string_view(item_box->name()) : std::string_view());
}

void BtnManager::BtnItemSelect(std::string_view item_box_name) {
  const int number = BoxNumber(item_box_name);
  // Item boxes obey two flags but time only the top one. Setting item_limiter alone therefore
  // stops the items and leaves the menu and hint buttons working.
  if (top_limiter || item_limiter) return;
  if (auto* gm = GameManager::Current()) gm->ItemSelect(number);
  StartLimiter(TopButtonLimiter(kLimitTime), "TopButtonLimiter");
}

void BtnManager::BtnMenuShow() {
  if (top_limiter) return;
  engine().platform().audio->Play("btn_menu");
  if (auto* gm = GameManager::Current()) gm->MenuShow();
  StartLimiter(TopButtonLimiter(kLimitTime), "TopButtonLimiter");
}

void BtnManager::BtnHintMenuShow() {
  if (top_limiter) return;
  engine().platform().audio->Play("btn_hint");
  if (auto* gm = GameManager::Current()) gm->HintMenuShow();
  StartLimiter(TopButtonLimiter(kLimitTime), "TopButtonLimiter");
}

// --- panels ---

void BtnManager::BtnMenuClose() {
  // The sounds come before the limiter check, so a press during the limit is still heard although
  // it closes nothing. The panel's opening sound is stopped first if it is still playing.
  Audio& audio = *engine().platform().audio;
  if (audio.IsPlaying("btn_menu")) audio.Stop("btn_menu", 0.3f);
  audio.Play("btn_cancel");
  if (system_limiter) return;
  if (auto* gm = GameManager::Current()) gm->MenuClose();
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnHintMenuClose() {
  Audio& audio = *engine().platform().audio;
  if (audio.IsPlaying("btn_hint")) audio.Stop("btn_hint", 0.3f);
  audio.Play("btn_cancel");
  if (system_limiter) return;
  if (auto* gm = GameManager::Current()) gm->HintMenuClose();
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnHint() {
  engine().platform().audio->Play("btn_tap");
  // The three tab buttons share this flag: a press on another tab within kLimitTime plays its
  // sound but does not change the tab.
  if (system_limiter) return;
  if (auto* gm = GameManager::Current()) gm->HintTabChange(0);
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnHint2() {
  engine().platform().audio->Play("btn_tap");
  if (system_limiter) return;
  if (auto* gm = GameManager::Current()) gm->HintTabChange(1);
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnAnswer() {
  engine().platform().audio->Play("btn_tap");
  if (system_limiter) return;
  if (auto* gm = GameManager::Current()) gm->HintTabChange(2);
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnHintYes() {
  if (system_limiter) return;
  if (auto* gm = GameManager::Current(); gm && gm->ui && gm->ui->hint) gm->ui->hint->HintAds();
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnHintNo() {
  if (system_limiter) return;
  if (auto* gm = GameManager::Current(); gm && gm->ui && gm->ui->hint)
    gm->ui->hint->HintAdsCansel();
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

bool BtnManager::BackKey() {
  GameManager* gm = GameManager::Current();
  UIManager* ui = gm ? gm->ui : nullptr;
  if (!ui) return false;
  auto open = [](const Object* o) { return o && o->ActiveInHierarchy(); };
  // Closes one layer per press, in the order notice, hint panel, menu: with the notice open, the
  // first press hides it and the second closes the hint panel. True means that something was open,
  // even if system_limiter then made the close do nothing; false leaves the key to the caller.
  if (ui->hint && open(ui->hint->obj)) {
    if (open(ui->hint->AdNG)) {
      ui->hint->AdNG->SetActive(false);  // what the notice's own button does
      return true;
    }
    BtnHintMenuClose();
    return true;
  }
  if (ui->menu && open(ui->menu->obj)) {
    BtnMenuClose();
    return true;
  }
  return false;
}

void BtnManager::BtnClear() {
  // This flag guards only the sound, so repeated presses do not replay it. The action below is
  // guarded by system_limiter.
  if (!clear_limiter) {
    clear_limiter = true;
    engine().platform().audio->Play("btn_clear");
  }
  if (system_limiter) return;
  // Locked before the sequence starts: ShowJoint may release it at once (when it skips the
  // timed hide), and setting it afterwards would lock the joint panel's buttons for good.
  system_limiter = true;
  auto* gm = GameManager::Current();
  if (!gm) return;
  // Stage 8 goes straight to the Result scene under a 2 s fade; any other stage shows the joint
  // panel. No timer is started for the lock on either path.
  if (gm->stage_num == 8)
    gm->Run(gm->SceneMove("Result", TopFadeIn(*gm, 2)), "SceneMove");
  else
    gm->Run(gm->ShowJoint(), "ShowJoint");
}

void BtnManager::SceneButton(float music_fade, std::string_view sound, const std::string& key,
                             float fade_time) {
  Audio& audio = *engine().platform().audio;
  // The music stops and the sound plays even when the press is then refused; only the scene move
  // is held to one per limit.
  audio.StopMusic(music_fade);
  audio.Play(sound);
  if (system_limiter) return;
  if (auto* gm = GameManager::Current())
    gm->Run(gm->SceneMove(key, TopFadeIn(*gm, fade_time)), "SceneMove");
  StartLimiter(SystemButtonLimiter(kLimitTime), "SystemButtonLimiter");
}

void BtnManager::BtnTitle() {
  SceneButton(0.5f, "btn_title", "Title", 1);
}
void BtnManager::BtnStart() {
  SceneButton(2, "btn_start", "Start", 2);
}
void BtnManager::BtnStageSelect() {
  // Leads to the same scene as BtnSelect, but with the start sound and longer fades: 2 and 2
  // against 0.5 and 1.
  SceneButton(2, "btn_start", "Select", 2);
}
void BtnManager::BtnSelect() {
  SceneButton(0.5f, "btn_title", "Select", 1);
}
void BtnManager::BtnNext() {
  SceneButton(0.5f, "btn_tap", "Next", 2);
}
void BtnManager::BtnRetry() {
  SceneButton(0.5f, "btn_tap", "Retry", 2);
}
void BtnManager::BtnOmake() {
  SceneButton(2, "btn_start", "Omake", 2);
}

void BtnManager::BtnStamp() {
  if (stamp_url.empty()) {
    Debug::LogWarning("BtnStamp: no stamp_url configured");
    return;
  }
  // Only an https address reaches the host. An empty or other address is logged and nothing is
  // opened; without a host the press does nothing.
  if (!IsHttpsAddress(stamp_url)) {
    Debug::LogWarning("BtnStamp: stamp_url \"" + stamp_url + "\" is not an https address");
    return;
  }
  if (Host* host = engine().platform().host) host->OpenUrl(stamp_url);
}

}  // namespace qm
