// The simulated ad network: a stand-in for the ad mediation SDK, the attribution SDK and the
// tracking-consent step, with a fill state per kind, loads on the game clock and a player's hand
// (reward, close, click). It does not draw: the window's ad view (sim_ad_view.h) does that.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backends/simads/sim_ads_config.h"
#include "platform/ad_mediation.h"

namespace qm {

// Everything runs on the thread that calls Update (the main thread): calls queue their outcome,
// Update raises the events in the order they were queued.
class SimAdNetwork : public AdMediation, public Attribution, public TrackingConsent {
 public:
  explicit SimAdNetwork(SimAdsConfig config = {});

  // --- AdMediation ---
  void SetSdkKey(const std::string& key) override;
  void Initialize() override;
  void LoadRewarded(const std::string& unit) override;
  bool IsRewardedReady(const std::string& unit) const override;
  void ShowRewarded(const std::string& unit) override;
  void LoadInterstitial(const std::string& unit) override;
  bool IsInterstitialReady(const std::string& unit) const override;
  void ShowInterstitial(const std::string& unit) override;
  void CreateBanner(const std::string& unit, AdViewPosition position) override;
  void SetBannerExtraParameter(const std::string& unit, const std::string& key,
                               const std::string& value) override;
  void ShowBanner(const std::string& unit) override;
  void HideBanner(const std::string& unit) override;
  void CreateMRec(const std::string& unit, AdViewPosition position) override;
  void ShowMRec(const std::string& unit) override;
  void HideMRec(const std::string& unit) override;

  // --- Attribution, TrackingConsent ---
  void Connect(const std::string& api_key) override;
  bool Complete() const override { return true; }

  // Advances the loads by `dt` seconds of game time, then raises every queued event.
  void Update(double dt);

  // The fill state of one kind from now on. Ads of that kind already loaded expire when it turns
  // to none or fail-load; when it turns back to ready or fail-show the units they were loaded for
  // are filled again (a load each, as if the network refreshed them).
  void SetFill(SimAdKind kind, SimFill fill);
  SimFill fill(SimAdKind kind) const;

  // --- the player's hand on the full-screen ad now playing ---
  // The rewarded countdown has run out: the reward is granted (once per show). False when no
  // rewarded ad plays or its reward was already granted.
  bool Reward();
  // Closes the rewarded ad or interstitial now playing (hidden; a rewarded ad closed before its
  // reward grants none). The interstitial's close delay is the view's to keep: the hand closes at
  // once. False when no full-screen ad plays.
  bool Close();
  // A tap on the ad's body (rewarded: `clicked`). False when no rewarded ad plays.
  bool Click();

  // The topmost ad on screen now: "rewarded" or "interstitial" while one plays (they cover the
  // screen), else the more recently shown of the visible banner ("banner") and medium rectangle
  // ("rectangle"), else "none".
  std::string LastShown() const;

  // --- what the view and tests read ---
  enum class Playing { None, Rewarded, Interstitial };
  Playing playing() const;
  const std::string& playing_unit() const { return play_.unit; }
  // Seconds of game time the full-screen ad has been playing.
  double played_for() const;
  bool reward_granted() const;
  bool banner_visible() const;
  bool mrec_visible() const;
  // Extra parameters set on the banner unit (e.g. "adaptive_banner" = "true").
  std::map<std::string, std::string> banner_parameters(const std::string& unit) const;
  bool initialized_now() const;
  std::string sdk_key() const;
  std::string attribution_key() const;
  // Load requests made so far for a kind (every call, whatever its outcome).
  int load_requests(SimAdKind kind) const;
  // Loads under way (requested, not yet answered) for a kind.
  int loads_pending(SimAdKind kind) const;
  const SimAdsConfig& config() const { return config_; }

 private:
  struct Slot {  // one unit of a full-screen kind
    bool loaded = false;
    bool wanted = false;  // loaded once and expired: filled again when the fill allows
  };
  struct PendingLoad {
    SimAdKind kind;
    std::string unit;
    double remaining;
  };
  struct View {
    bool created = false;
    bool visible = false;
    AdViewPosition position = AdViewPosition::BottomCenter;
    uint64_t shown_order = 0;
    std::map<std::string, std::string> parameters;
  };
  struct Play {
    Playing kind = Playing::None;
    std::string unit;
    double elapsed = 0;
    bool rewarded = false;
  };

  void RequestLoad(SimAdKind kind, const std::string& unit);  // with the lock held
  void ResolveLoad(const PendingLoad& p);                     // with the lock held
  void Queue(std::function<void()> raise);                    // with the lock held
  std::map<std::string, Slot>& slots(SimAdKind kind);
  const std::map<std::string, Slot>& slots(SimAdKind kind) const;
  void ShowView(std::map<std::string, View>& views, const std::string& unit, bool visible);

  mutable std::mutex mutex_;
  SimAdsConfig config_;
  SimFill fill_[2];
  std::map<std::string, Slot> rewarded_slots_, interstitial_slots_;
  std::vector<PendingLoad> pending_;
  std::vector<std::function<void()>> queued_;
  std::map<std::string, View> banners_, mrecs_;
  uint64_t show_counter_ = 0;
  Play play_;
  bool initialized_ = false;
  bool initialize_requested_ = false;
  std::string sdk_key_, attribution_key_;
  int load_requests_[2] = {0, 0};
};

}  // namespace qm
