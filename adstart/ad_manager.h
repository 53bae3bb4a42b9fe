// The app's start-up around advertising, kept for the whole run: in the start-up scene the
// cover, the tracking step, the boot request and its bounded wait, the promotion page and
// attribution as the answer says, then the ad SDK start and the cover faded away. It shows no
// ad itself: the banner and video wrappers take over once the SDK is ready.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class AdMediation;
class AppInit;
class AppTracking;
class Binder;
class AdBanner;
class JishaAds;
class MyAttribution;
class VideoAds;

class AdManager : public Singleton<AdManager> {
 public:
  static constexpr std::string_view kTypeName = "AdManager";
  static constexpr std::string_view kStartUpScene = "ServerCheck";
  static constexpr std::string_view kCoverTemplate = "AppInitBg";
  static constexpr float kCoverFadeSpeed = 0.03f;  // alpha per frame

  AppTracking* apptracking = nullptr;
  MyAttribution* myattribution = nullptr;
  JishaAds* jishaads = nullptr;
  VideoAds* videoads = nullptr;     // reached when the ad SDK is ready
  AdBanner* adbanner = nullptr;     // likewise
  bool isAppInit_complete = false;  // the wait for the boot answer gave up
  bool isadtime = false;            // the web-view time-out has run out
  float addTime = 0;
  float TimeoutSec = 3;  // the web-view time-out
  bool isWebviewComplete = false;
  Object* AppInitBgObj = nullptr;  // the start-up cover, until it has faded
  int maxcnt = 2;
  int retrycnt = 0;

  static void Bind(AdManager& self, Binder& b);
  std::string Describe() const override;
  ~AdManager() override;

  // Creation: the single instance runs the set-up in the start-up scene, elsewhere only the SDK
  // start; another instance removes its object.
  void Awake() override;
  bool WantsUpdate() const override { return true; }
  // The web-view time-out, counted from the first frame.
  void Update() override;

  // Decides on the promotion page from the boot answer and APPLY_CHECK.
  void GetJishaWebview();
  // Starts attribution when the boot answer switches it on.
  void SetUpAttribution();
  // The ad SDK reported ready: reaches (creates and starts) the banner and video wrappers.
  void OnAdSdkInitialized();

  // The boot request on this object (null before the tracking step is complete).
  AppInit* app_init() const;
  bool sdk_started() const { return sdk_started_; }
  bool sdk_initialized() const { return sdk_initialized_; }
  // The cover removal has begun (the fade is on, or over).
  bool cover_removal_started() const { return cover_removal_started_; }

 private:
  void SetUp();
  Seq AppCheck();
  Seq check();
  Seq Webcheck();
  void AdsInit();
  Seq DestroyInitBg();
  bool Ready() const;

  SequenceHandle webcheck_;
  bool sdk_started_ = false;
  bool sdk_initialized_ = false;
  bool cover_removal_started_ = false;
  bool timeout_fired_ = false;
  AdMediation* subscribed_sdk_ = nullptr;  // the SDK whose readiness is awaited
  uint64_t initialized_token_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
