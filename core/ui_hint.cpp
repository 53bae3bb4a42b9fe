/*
 * Runs a hint window whose tabs are unlocked by watching a reward video. TabChange shows either a
 * tab's text or the video offer; HintAds starts the video and subscribes to its result, which
 * reaches AnswerActive through OnRewardResult. Unlocks are saved in the preferences by stage and
 * tab, while the current tab is read from whichever mark is active. Init should run before
 * SetHintText, so that the labels have recorded positions to scroll back to.
 */
#include "core/ui_hint.h"

#include <fmt/format.h>

#include <cmath>

#include "core/game_manager.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/object_switches.h"
#include "engine/tap_area.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {
constexpr double kMoldingWait = 0.01;
constexpr float kLineHeight = 1.2f;  // line pitch in font sizes

// Null for an index outside the list as well as for an empty entry, so a scene may supply fewer
// widgets than there are tabs.
template <class T>
T* At(const std::vector<T*>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}

// Lines the text takes in a label `width` wide: half-width characters take half a font size,
// every other character a whole one; line breaks in the text start a new line.
int LinesFor(std::string_view text, float width, float font_size) {
  const float em = font_size > 0 ? font_size : 1;
  int lines = 1;
  float x = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte gives the character's length: below 0x80 it is one byte, from 0xE0
    // three. A stray continuation byte counts as one, so the loop always advances.
    const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    i += len;
    if (c == '\n') {
      ++lines;
      x = 0;
      continue;
    }
    const float w = len == 1 ? em / 2 : em;
    // At width 100 and font size 20, five full-width characters fill a line exactly and the sixth
    // starts another. Testing x > 0 keeps a character wider than the label from leaving an empty
    // line before it.
    if (x > 0 && x + w > width) {
      ++lines;
      x = 0;
    }
    x += w;
  }
  return lines;
}
}  // namespace

// The video callback holds only a weak pointer to life_, so a result arriving after the window is
// destroyed finds nothing to lock and is dropped.
UI_Hint::UI_Hint() : life_(std::make_shared<UI_Hint*>(this)) {}
UI_Hint::~UI_Hint() {
  Unsubscribe();
}

void UI_Hint::Bind(UI_Hint& self, Binder& b) {
  b.Ref("obj", self.obj);
  b.Ref("hint_view", self.hint_view);
  b.Ref("hint_label", self.hint_label);
  b.Ref("hint_tab", self.hint_tab);
  b.Ref("hint_tab_off", self.hint_tab_off);
  b.Ref("movie_window", self.movie_window);
  b.Ref("AdNG", self.AdNG);
}

std::string UI_Hint::Describe() const {
  return fmt::format("tab={} unlocked={}{}{}{}", CurrentTab(), Unlocked(0) ? "0" : "-",
                     Unlocked(1) ? "1" : "-", Unlocked(2) ? "2" : "-",
                     subscribed() ? " awaiting-video" : "");
}

int UI_Hint::StageNum() const {
  const GameManager* gm = GameManager::Current();
  return gm ? gm->stage_num : -1;
}

bool UI_Hint::Unlocked(int tab) const {
  const PreferenceStore* prefs = engine().platform().prefs;
  // With no preference store each tab reads as locked.
  if (!prefs || tab < 0 || tab >= kTabs) return false;
  return keys::Read(*prefs, keys::Hint(StageNum(), tab)) == keys::kHintUnlocked;
}

int UI_Hint::CurrentTab() const {
  // A mark's own state: the window may be closed while a video's result is on its way.
  for (int i = 0; i < kTabs; ++i)
    if (Object* m = At(hint_tab, i); m && m->active_self()) return i;
  return -1;
}

void UI_Hint::Init() {
  // Record where each label sits at the top of its view, for scrolling back.
  label_home_.clear();
  // A missing label still gets an entry, which keeps the indexes equal to tab numbers. Labels must
  // be at their top position here, since this is where ScrollTop returns them.
  for (Label* l : hint_label) label_home_.push_back(l ? l->owner().local_position : Vec3{});
  keys::Write(*engine().platform().prefs, keys::HintStage(StageNum()), keys::kHintLocked);
  // Tabs open in a chain: entry 1 shows once tab 0 is unlocked, and entry 2 once tab 1 is.
  // AnswerActive continues the same chain during play.
  Show(At(hint_tab_off, 1), false);
  Show(At(hint_tab_off, 2), false);
  if (Unlocked(0)) Show(At(hint_tab_off, 1), true);
  if (Unlocked(1)) Show(At(hint_tab_off, 2), true);
}

void UI_Hint::SetHintText(const std::string& hint_text, const std::string& answer_text,
                          const std::string& hint_text2) {
  // Tab order differs from parameter order: the second hint goes to tab 1 and the answer to tab 2.
  const std::string* texts[kTabs] = {&hint_text, &hint_text2, &answer_text};
  for (int i = 0; i < kTabs; ++i) {
    if (Label* l = At(hint_label, i)) l->text = *texts[i];
    FitLabel(i);
    ScrollTop(i);
  }
}

void UI_Hint::FitLabel(int tab) {
  Label* l = At(hint_label, tab);
  if (!l) return;
  const int lines = LinesFor(l->PlainText(), l->size.x, l->font_size);
  // Rounded up so the last line is not cut: 3 lines at font size 22 give 79.2, hence 80. The tap
  // area takes the same size, so the touch region grows with the text.
  l->size.y = std::ceil(static_cast<float>(lines) * l->font_size * kLineHeight);
  if (auto* tap = l->owner().Get<TapArea2D>()) tap->size = l->size;
}

void UI_Hint::ScrollTop(int tab) {
  Label* l = At(hint_label, tab);
  if (!l) return;
  if (static_cast<size_t>(tab) < label_home_.size())
    l->owner().local_position = label_home_[static_cast<size_t>(tab)];
}

void UI_Hint::TabChange(int tab_num) {
  if (tab_num < 0 || tab_num >= kTabs) {
    Debug::LogWarning(fmt::format("hint window: no tab {}", tab_num));
    return;
  }
  // Clearing every mark first leaves just one active, which CurrentTab relies on: it returns the
  // lowest active one.
  for (int i = 0; i < kTabs; ++i) {
    Show(At(hint_tab, i), false);
    Show(At(hint_view, i), false);
  }
  Show(At(hint_tab, tab_num), true);
  Show(movie_window, false);
  if (Unlocked(tab_num)) {
    Show(At(hint_view, tab_num), true);
    // Revisiting an unlocked tab does not lay it out again, so its scroll position is kept after
    // the first time.
    if (!OnceMolding[static_cast<size_t>(tab_num)]) {
      OnceMolding[static_cast<size_t>(tab_num)] = true;
      owner().StartSequence(HintLabelMolding(), "HintLabelMolding");
    }
  } else {
    Show(movie_window, true);
  }
}

void UI_Hint::NoVideo() {
  Debug::Log("広告なし");
  Show(AdNG, true);
}

void UI_Hint::HintAds() {
  // No ad service at all reads as no video ready.
  VideoAds* videos = engine().platform().ad_mediation ? &VideoAds::Instance(engine()) : nullptr;
  if (!videos || !videos->isAvailable_Reward()) {
    NoVideo();
    return;
  }
  // Remembered because the current tab can change before the result arrives.
  offered_tab_ = CurrentTab();
  videos->RewardShow();
  // Off and on again: subscribed exactly once, however often yes was pressed.
  Unsubscribe();
  std::weak_ptr<UI_Hint*> life = life_;
  subscription_ =
      videos->onRewardHandler.Subscribe([life](VideoAds& sender, VideoAds::REWARD_RESULT r) {
        if (const auto alive = life.lock()) (*alive)->OnRewardHandler(sender, r);
      });
}

void UI_Hint::Unsubscribe() {
  // Zero stands for no subscription, which makes repeated calls harmless.
  if (subscription_ == 0) return;
  if (VideoAds* videos = VideoAds::Recorded()) videos->onRewardHandler.Unsubscribe(subscription_);
  subscription_ = 0;
}

void UI_Hint::OnRewardHandler(VideoAds& sender, VideoAds::REWARD_RESULT r) {
  // Results come on the main loop (the ad wrapper posts the SDK's events there).
  sender.onRewardHandler.Unsubscribe(subscription_);
  // Cleared before the result is handled, so each subscription delivers one result and the window
  // no longer counts as waiting.
  subscription_ = 0;
  OnRewardResult(r);
}

void UI_Hint::OnRewardResult(VideoAds::REWARD_RESULT r) {
  using R = VideoAds::REWARD_RESULT;
  Debug::Log(fmt::format("REWARD_RESULT === {}", VideoAds::Name(r)));
  switch (r) {
    case R::SUCESS:
      Debug::Log("Reward Sucess");
      // The tab the video was watched for is the one unlocked.
      if (offered_tab_ >= 0 && CurrentTab() != offered_tab_)
        for (int i = 0; i < kTabs; ++i) Show(At(hint_tab, i), i == offered_tab_);
      AnswerActive();
      break;
    case R::FAILED:
      NoVideo();
      break;
    // A stopped video unlocks nothing and leaves the window as it is; only the remembered tab is
    // cleared below.
    case R::STOP:
      break;
  }
  offered_tab_ = -1;
}

void UI_Hint::HintAdsCansel() {
  Show(movie_window, false);
  TabChange(0);
}

void UI_Hint::AnswerActive() {
  const int tab = CurrentTab();
  for (int i = 0; i < kTabs; ++i) Show(At(hint_view, i), false);
  Show(movie_window, false);
  if (tab < 0) {
    Debug::LogWarning("hint window: no current tab to unlock");
    return;
  }
  // Unlocking tab 1 in stage 4 writes the key for (4, 1), shows view 1 and then entry 2 of
  // hint_tab_off. The last tab has no successor to show.
  keys::Write(*engine().platform().prefs, keys::Hint(StageNum(), tab), keys::kHintUnlocked);
  Show(At(hint_view, tab), true);
  if (tab + 1 < kTabs) Show(At(hint_tab_off, tab + 1), true);
  owner().StartSequence(HintLabelMolding(), "HintLabelMolding");
}

Seq UI_Hint::HintLabelMolding() {
  co_await Wait{kMoldingWait};
  // Read after the wait, so if tabs were switched meanwhile the one now current is laid out; with
  // no active mark the sequence ends.
  const int tab = CurrentTab();
  if (tab < 0) co_return;
  FitLabel(tab);
  co_await Wait{kMoldingWait};
  ScrollTop(tab);
}

}  // namespace qm
