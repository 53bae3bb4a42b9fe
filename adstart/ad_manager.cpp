/*
 * Runs the start-up as sequences on one object that watch each other's flags rather than call each
 * other. AppCheck waits for the tracking step, then starts check(), which waits for the boot
 * answer, and DestroyInitBg(), which waits until Ready() holds. check() and Webcheck() set the
 * flags that Ready() reads, and Update() ends the web-view wait on its own clock. Each way out of
 * a wait has to set its flag, or the cover stays. The ad SDK answers through a handler posted to
 * the main loop.
 */
#include "adstart/ad_manager.h"

#include <fmt/format.h>

#include "ads/ad_banner.h"
#include "ads/video_ads.h"
#include "adstart/app_tracking.h"
#include "adstart/jisha_ads.h"
#include "adstart/my_attribution.h"
#include "adstart/startup_templates.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "fades/my_fade.h"
#include "loader/binder.h"
#include "net/app_init.h"
#include "net/main_controller.h"
#include "persistence/save_keys.h"

namespace qm {

void AdManager::Bind(AdManager& self, Binder& b) {
  b.Field("maxcnt", self.maxcnt);
  b.Field("TimeoutSec", self.TimeoutSec);
}

// Clearing the flag makes a handler already posted to the main loop return before it touches this
// object; unsubscribing stops later SDK events from posting more.
AdManager::~AdManager() {
  *alive_ = false;
  if (subscribed_sdk_) subscribed_sdk_->initialized.Unsubscribe(initialized_token_);
}

void AdManager::Awake() {
  // Tested first, so that a second instance neither replaces the controller's admanager nor starts
  // anything.
  if (!CheckInstance()) return;
  // The scene this start-up was made in: its own, before it is kept across scenes.
  const Scene* scene = owner().scene();
  const std::string scene_name =
      scene && scene != &engine().persistent_scene() ? scene->name() : engine().ActiveSceneName();
  MainController::Instance(engine()).admanager = &owner();
  if (scene_name == kStartUpScene)
    SetUp();
  else
    AdsInit();
}

// The cover goes up before anything that can wait. The object must outlive the scene because the
// sequences started on it go on across a scene change.
void AdManager::SetUp() {
  AppInitBgObj = PlaceTemplate(engine(), kCoverTemplate, {0, 0, 0});
  owner().KeepAcrossScenes();
  apptracking = &owner().Add<AppTracking>();
  apptracking->Awake();
  owner().StartSequence(AppCheck(), "AdManager.AppCheck");
}

AppInit* AdManager::app_init() const {
  return owner().Get<AppInit>();
}

Seq AdManager::AppCheck() {
  // There is no limit on this wait: until the consent step is complete, no boot request is made
  // here and the ads are not started.
  while (!apptracking->Refresh()) {
    Debug::Log("AppTracking Complete === false");
    co_await Wait{1.0};
  }
  Debug::Log("AppTracking Complete === true");
  if (!app_init()) {
    // Its creation sends the boot request.
    owner().Add<AppInit>().Awake();
  }
  // A boot request already on the object is waited for too: without the wait nothing would
  // start the ads or ever give up on the answer, and the cover would stay.
  owner().StartSequence(check(), "AdManager.check");
  // Runs beside check(), not after it: it only reads the flags that check(), Webcheck() and
  // Update() set.
  owner().StartSequence(DestroyInitBg(), "AdManager.DestroyInitBg");
}

// Needs the AppInit that AppCheck puts on the object, since it is used without a null test. With
// maxcnt 2 the answer is looked for at about 0, 1, 2 and 3 seconds; after the fourth wait retrycnt
// is 3, which is above 2, and the wait gives up.
Seq AdManager::check() {
  for (;;) {
    if (app_init()->isComplete) {
      Debug::Log("******サーバーへの接続SUCESS******");
      // The page and attribution are decided here because both depend on the answer; the give-up
      // branch below starts the ads without them.
      GetJishaWebview();
      SetUpAttribution();
      AdsInit();
      co_return;
    }
    co_await Wait{1.0};
    Debug::Log("サーバーからのレスポンス待機中");
    if (retrycnt > maxcnt) {
      Debug::Log("******サーバーへの接続不可******");
      Debug::Log("リトライが2回超えたから通信停止 広告作成");
      // Enough for Ready() by itself, so the cover goes without an answer and whatever the state
      // of the web view.
      isAppInit_complete = true;
      if (PreferenceStore* prefs = engine().platform().prefs) {
        // No answer was seen, so the limits are stored from MainController's own values.
        keys::Write(*prefs, keys::kPauseLimitSecound, MainController::PAUSELIMITSECOUND);
        keys::Write(*prefs, keys::kMenuLimitSecound, MainController::MENULIMITSECOUND);
        keys::Write(*prefs, keys::kMenuLimitCount, MainController::MENULIMITCOUNT);
      }
      AdsInit();
      co_return;
    }
    ++retrycnt;
  }
}

void AdManager::GetJishaWebview() {
  const AppInit* boot = app_init();
  if (!boot || !boot->is_jisha_webview) {
    Debug::Log("自社広告表示しません");
    isWebviewComplete = true;
  } else if (MainController::Instance(engine()).APPLY_CHECK) {
    Debug::Log("自社表示しません **訳あり APPLY_CHECK");
    isWebviewComplete = true;
  } else {
    Debug::Log("自社広告表示します");
    jishaads = &JishaAds::Instance(engine());
    // Once the time-out has fired, isWebviewComplete is already set and Update() returns early, so
    // nothing would cancel a Webcheck started now.
    if (!timeout_fired_) webcheck_ = owner().StartSequence(Webcheck(), "AdManager.Webcheck");
  }
}

Seq AdManager::Webcheck() {
  for (;;) {
    if (jishaads->is_Check_load) {
      Debug::Log("Webcheck = ロード完了");
      isWebviewComplete = true;
      co_return;
    }
    Debug::Log("Webcheck 未完了");
    co_await Wait{0.1};
  }
}

// The clock starts with this object's first frame, not with the page load. With TimeoutSec 3, a
// boot answer seen at 3.5 seconds still places the page, but the cover no longer waits for it.
void AdManager::Update() {
  if (timeout_fired_) return;
  addTime += static_cast<float>(engine().delta_time());
  if (addTime < TimeoutSec) return;
  timeout_fired_ = true;
  isadtime = true;
  Debug::Log("タイムアウト Webview チェック終了");
  isWebviewComplete = true;
  webcheck_.Cancel();
}

void AdManager::SetUpAttribution() {
  const AppInit* boot = app_init();
  if (boot && boot->isAttribution) {
    Debug::Log("Attribution: started");
    myattribution = &MyAttribution::Instance(engine());
  } else {
    Debug::Log("Attribution: not started");
  }
}

void AdManager::AdsInit() {
  // Both ends of check() and Awake() lead here. The flag is set before the SDK is looked up, so a
  // platform without one also counts as started.
  if (sdk_started_) return;
  sdk_started_ = true;
  AdMediation* sdk = engine().platform().ad_mediation;
  if (!sdk) {
    Debug::Log("AdManager: no ad SDK on this platform");
    return;
  }
  const ServiceConfig* services = engine().platform().services;
  sdk->SetSdkKey(services ? services->ad_sdk_key : std::string());
  // The SDK may answer on its own thread, or at once: the handler is in place before it starts
  // and hands the answer to the main loop.
  MainLoopDispatcher& loop = engine().dispatcher();
  std::weak_ptr<bool> alive = alive_;
  initialized_token_ = sdk->initialized.Subscribe([this, &loop, alive] {
    loop.Post([this, alive] {
      if (alive.expired() || !*alive.lock()) return;
      OnAdSdkInitialized();
    });
  });
  subscribed_sdk_ = sdk;
  sdk->Initialize();
}

void AdManager::OnAdSdkInitialized() {
  sdk_initialized_ = true;
  Debug::Log("AdManager: the ad SDK is ready");
  // Reaching the banner and the video wrappers creates and starts them (the banner makes its
  // views at its first show).
  videoads = &VideoAds::Instance(engine());
  adbanner = &AdBanner::Instance(engine());
}

// The time-out alone is not enough: if it fires at 3 seconds with no answer yet, the cover stays
// until the answer comes or check() gives up.
bool AdManager::Ready() const {
  const AppInit* boot = app_init();
  return isAppInit_complete || (boot && boot->isComplete && isWebviewComplete);
}

Seq AdManager::DestroyInitBg() {
  for (;;) {
    // Waiting before the first look keeps the cover up for at least about a second, even when
    // everything is settled at once.
    co_await Wait{1.0};
    const AppInit* boot = app_init();
    Debug::Log(fmt::format("isAppInit_complete={} isComplete={} isWebviewComplete={}",
                           isAppInit_complete, boot && boot->isComplete, isWebviewComplete));
    if (!Ready()) continue;
    Debug::Log("削除開始");
    cover_removal_started_ = true;
    // The cover may have gone with its scene meanwhile: look it up again.
    Object* cover = engine().Find(kCoverTemplate);
    // The stored pointer may be stale, so it is only compared, and the object just found is the
    // one used. At 0.03 alpha per frame, a fade from full alpha takes about 34 frames.
    if (cover && cover == AppInitBgObj && !cover->destroyed()) {
      auto& fade = cover->Add<myFadeSprite>();
      fade.speed = kCoverFadeSpeed;
      fade.isFadeOut = true;
      fade.isFinishDestroy = true;
    }
    AppInitBgObj = nullptr;
    co_return;
  }
}

// "started" also covers a platform without an ad SDK, and "removed" appears as soon as the removal
// begins, while the fade may still be running.
std::string AdManager::Describe() const {
  const AppInit* boot = app_init();
  return fmt::format("boot={} gave_up={} webview_done={} timeout={} retrycnt={} sdk={} cover={}",
                     boot && boot->isComplete, isAppInit_complete, isWebviewComplete, isadtime,
                     retrycnt, sdk_initialized_ ? "ready" : (sdk_started_ ? "started" : "off"),
                     cover_removal_started_ ? "removed" : "on");
}

}  // namespace qm
