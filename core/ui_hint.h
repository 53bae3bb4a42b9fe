// The hint window: three tabs (first hint, second hint, answer), each readable once unlocked by a
// rewarded video, with the unlocks stored per stage. It shows the video through the ad service
// and reads and writes its unlock keys; it does not load the hint texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/video_ads.h"
#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"

namespace qm {

class UI_Hint : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Hint";
  static constexpr int kTabs = 3;

  Object* obj = nullptr;
  std::vector<Object*> hint_view;     // tab 0, 1, 2 text views
  std::vector<Label*> hint_label;     // their labels
  std::vector<Object*> hint_tab;      // marks of the current tab
  std::vector<Object*> hint_tab_off;  // tab buttons
  Object* movie_window = nullptr;     // the offer, with yes and no
  Object* AdNG = nullptr;             // no video available
  std::array<bool, kTabs> OnceMolding{};

  UI_Hint();
  ~UI_Hint() override;
  static void Bind(UI_Hint& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Stage start: tab buttons 1 and 2 shown only after the previous tab's unlock.
  void Init();
  // Label 0 = hint_text, 1 = hint_text2, 2 = answer_text; each laid out and scrolled to the top.
  void SetHintText(const std::string& hint_text, const std::string& answer_text,
                   const std::string& hint_text2);
  // Shows the tab's mark and, if unlocked, its view; otherwise the offer.
  void TabChange(int tab_num);
  // The offer's yes: shows a rewarded video if one is ready, else the AdNG notice.
  void HintAds();
  // The offer's no: hides the offer and returns to tab 0.
  void HintAdsCansel();
  // Unlocks the current tab (the reward was earned) and shows its text.
  void AnswerActive();
  // Timed: lays out the current tab's label and scrolls its view to the top.
  Seq HintLabelMolding();

  // The reaction to a video's result, after the handler has unsubscribed itself.
  void OnRewardResult(VideoAds::REWARD_RESULT r);
  // The current tab: the first shown mark, or -1.
  int CurrentTab() const;
  bool Unlocked(int tab) const;
  // Whether the window's result handler is subscribed (a video's result is awaited).
  bool subscribed() const { return subscription_ != 0; }

 private:
  int StageNum() const;
  void NoVideo();
  void FitLabel(int tab);
  void ScrollTop(int tab);
  // The result handler: subscribed once per offer, taken off by itself or with the window.
  void Unsubscribe();
  void OnRewardHandler(VideoAds& sender, VideoAds::REWARD_RESULT r);
  VideoAds::RewardEvent::Token subscription_ = 0;
  std::shared_ptr<UI_Hint*> life_;  // what the handler checks before it touches the window
  int offered_tab_ = -1;            // the tab the awaited video was offered for
  std::vector<Vec3> label_home_;    // the labels' positions at the top of their views
};

}  // namespace qm
