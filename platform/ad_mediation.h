// The ad mediation SDK as the game's ad code speaks to it: the SDK key and initialisation,
// rewarded and interstitial ads loaded, checked and shown by unit id, the banner and the medium
// rectangle, and the events of each; also the attribution SDK and the tracking-consent step.
// Events may be raised on any thread: the ad code posts what it does to the main loop
// (engine/main_loop_dispatcher.h). A device port replaces only the implementation.
#pragma once

#include <string>

#include "platform/event.h"

namespace qm {

enum class AdViewPosition { TopCenter, BottomCenter };

struct RewardedAdEvents {
  Event<const std::string& /*unit*/> loaded;
  Event<const std::string& /*unit*/, int /*error code*/> load_failed;
  Event<const std::string& /*unit*/, int /*error code*/> display_failed;
  Event<const std::string& /*unit*/> displayed;
  Event<const std::string& /*unit*/> clicked;
  Event<const std::string& /*unit*/> hidden;
  Event<const std::string& /*unit*/, const std::string& /*label*/, int /*amount*/> reward_received;
};

struct InterstitialAdEvents {
  Event<const std::string& /*unit*/> loaded;
  Event<const std::string& /*unit*/, int /*error code*/> load_failed;
  Event<const std::string& /*unit*/, int /*error code*/> display_failed;
  Event<const std::string& /*unit*/> displayed;
  Event<const std::string& /*unit*/> hidden;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  // Starts the SDK; `initialized` is raised once it is ready.
  virtual void Initialize() = 0;
  Event<> initialized;

  virtual void LoadRewarded(const std::string& unit) = 0;
  virtual bool IsRewardedReady(const std::string& unit) const = 0;
  virtual void ShowRewarded(const std::string& unit) = 0;
  RewardedAdEvents rewarded;

  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual void ShowInterstitial(const std::string& unit) = 0;
  InterstitialAdEvents interstitial;

  virtual void CreateBanner(const std::string& unit, AdViewPosition position) = 0;
  // Passed on unchanged (the game sets "adaptive_banner" = "true").
  virtual void SetBannerExtraParameter(const std::string& unit, const std::string& key,
                                       const std::string& value) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void HideBanner(const std::string& unit) = 0;

  virtual void CreateMRec(const std::string& unit, AdViewPosition position) = 0;
  virtual void ShowMRec(const std::string& unit) = 0;
  virtual void HideMRec(const std::string& unit) = 0;
};

// The attribution SDK: an instance for the app's API key, then connect.
class Attribution {
 public:
  virtual ~Attribution() = default;
  virtual void Connect(const std::string& api_key) = 0;
};

// The tracking-consent step of the platform. Where the platform asks for no consent it answers
// at once that the step is complete.
class TrackingConsent {
 public:
  virtual ~TrackingConsent() = default;
  virtual bool Complete() const = 0;
};

}  // namespace qm
