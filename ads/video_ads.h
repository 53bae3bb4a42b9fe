// The rewarded and interstitial videos of the ad mediation SDK as the game uses them: one of each
// kept loaded, failed loads retried, and each show's outcome handed to subscribers on the main
// loop. It does not decide when a video is offered (the hint window and the faders do).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sequence.h"
#include "engine/singleton.h"
#include "platform/event.h"

namespace qm {

class AdMediation;

class VideoAds : public Singleton<VideoAds> {
 public:
  static constexpr std::string_view kTypeName = "VideoAds";

  enum class REWARD_RESULT : int32_t { SUCESS = 0, STOP = 1, FAILED = 2 };
  enum class REWARD_PLAY_STAT : int32_t { PLAYING = 0, STOP = 1 };
  enum class REWARD_CLOSE_RESULT : int32_t { CLOSE = 0, FAILED = 1 };  // declared, not used
  enum class INTERSTITIAL_RESULT : int32_t { CLOSE = 0, FAILED = 1 };
  static std::string_view Name(REWARD_RESULT r);
  static std::string_view Name(INTERSTITIAL_RESULT r);

  // Progress of the current rewarded show.
  struct RewardState {
    bool reward = false;  // the SDK granted the reward
    bool close = false;   // the ad was closed
    bool failed = false;  // the ad failed to display
  };

  // Result handlers get (this instance, the result).
  using RewardEvent = Event<VideoAds&, REWARD_RESULT>;
  using InterstitialEvent = Event<VideoAds&, INTERSTITIAL_RESULT>;

  std::string adUnitId;        // the rewarded unit (REWARD_UNIT_ANDROID)
  std::string Inter_adUnitId;  // the interstitial unit (INTERSTITIAL_UNIT_ANDROID)
  REWARD_RESULT isRewardComplete = REWARD_RESULT::FAILED;
  REWARD_PLAY_STAT isRewardStat = REWARD_PLAY_STAT::STOP;
  INTERSTITIAL_RESULT isInterstitialComplete = INTERSTITIAL_RESULT::CLOSE;
  RewardState rewardState;
  int32_t retrycnt = 0;       // consecutive rewarded load retries
  int32_t interretrycnt = 0;  // interstitial load retries since the last pause
  RewardEvent onRewardHandler;
  InterstitialEvent onInterstitialHandler;

  VideoAds();
  ~VideoAds() override;
  // The one instance logs "動画初期化" and runs the reward set-up, then the interstitial set-up.
  void Awake() override;
  std::string Describe() const override;

  // Whether the SDK has a rewarded video (an interstitial) ready; false without an SDK.
  bool isAvailable_Reward();
  bool isAvailable_Interstitial();
  // Clears the show's progress, asks the SDK to show the rewarded video and marks it playing.
  void RewardShow();
  static void RewardShow(Engine& engine) { Instance(engine).RewardShow(); }
  void InterstitialShow();
  static void InterstitialShow(Engine& engine) { Instance(engine).InterstitialShow(); }
  // Runs both set-ups again (the handlers stay subscribed once).
  void VideoAdsInit();
  // Nothing subscribes it: logs and resets the interstitial retry count.
  void HandleOnAdOpened();

  // The set-ups: take the unit id from the app controller, subscribe the SDK's events (the first
  // time only) and request a load.
  void VideoRewardInit();
  void InterstitialInit();
  // Calls every subscribed handler with the current result.
  void dispatchRewardEvent();
  void dispatchInterstitialEvent();
  // Load retries: five at once, then a 10-second pause (RewardRetry10, InterRetry10), again.
  void RetryReward();
  Seq RewardRetry10();
  void RetryInter();
  Seq InterRetry10();

  // The SDK's events as handled on the main loop (the SDK's own handlers post these).
  void OnRewardedAdLoadedEvent();
  void OnRewardedAdFailedEvent(int error_code);
  void OnRewardedAdFailedToDisplayEvent(int error_code);
  void OnRewardedAdDisplayedEvent();
  void OnRewardedAdClickedEvent();
  void OnRewardedAdDismissedEvent();
  void OnRewardedAdReceivedRewardEvent();
  void OnInterstitialLoadedEvent();
  void OnInterstitialFailedEvent(int error_code);
  void OnInterstitialFailedToDisplayEvent(int error_code);
  void OnInterstitialDismissedEvent();

 private:
  AdMediation* sdk() const;
  // Runs `action` on the main loop, unless this instance is gone by then.
  void Post(std::function<void(VideoAds&)> action);
  void SubscribeRewarded(AdMediation& sdk);
  void SubscribeInterstitial(AdMediation& sdk);
  void UnsubscribeAll();

  std::shared_ptr<VideoAds*> life_;
  // What the SDK was subscribed on, and how to take each handler off again.
  AdMediation* rewarded_sdk_ = nullptr;
  AdMediation* interstitial_sdk_ = nullptr;
  std::vector<std::function<void()>> unsubscribe_;
};

}  // namespace qm
