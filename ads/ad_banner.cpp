/*
 * Creates, shows and hides two ad views through the platform's SDK object, which may be absent;
 * the SDK calls are then skipped. The show calls and Start go through EnsureCreated, so the unit
 * ids are filled in before a view is made or shown. APPLY_CHECK holds back showing, not creation
 * or hiding.
 */
#include "ads/ad_banner.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/main_controller.h"
#include "platform/ad_mediation.h"

namespace qm {

void AdBanner::Awake() {
  if (!CheckInstance()) return;
  Debug::Log("バナー初期化");
}

Seq AdBanner::Start() {
  // Does nothing when a show call has already created the views.
  EnsureCreated();
  return {};
}

void AdBanner::EnsureCreated() {
  if (created_) return;
  // Set before the set-ups, and from then on neither Start nor a show call creates the views
  // again.
  created_ = true;
  const MainController& app = MainController::Instance(engine());
  bannerAdUnitId = app.BANNER_UNIT_ANDROID;
  mrec_bannerAdUnitId = app.MREC_UNIT_ANDROID;
  BannerInit();
  RectBannerInit();
}

std::string AdBanner::Describe() const {
  return fmt::format("created={} banner={} mrec={}", created_, bannerAdUnitId, mrec_bannerAdUnitId);
}

AdMediation* AdBanner::sdk() const {
  return engine().platform().ad_mediation;
}

bool AdBanner::Applying() const {
  return MainController::Instance(engine()).APPLY_CHECK;
}

void AdBanner::BannerInit() {
  if (AdMediation* ads = sdk()) {
    ads->CreateBanner(bannerAdUnitId, AdViewPosition::BottomCenter);
    ads->SetBannerExtraParameter(bannerAdUnitId, "adaptive_banner", "true");
  }
  // Also runs on a repeat through BannerAdsInit, so a banner that was showing needs another
  // BannerShow afterwards.
  BannerHide();
}

void AdBanner::RectBannerInit() {
  Debug::Log("mrec init");
  if (AdMediation* ads = sdk()) ads->CreateMRec(mrec_bannerAdUnitId, AdViewPosition::TopCenter);
}

void AdBanner::BannerAdsInit() {
  BannerInit();
  RectBannerInit();
}

void AdBanner::BannerShow() {
  Debug::Log("バナー表示");
  EnsureCreated();
  // Read at each call; turning the flag on later does not by itself hide a view.
  if (Applying()) return;
  if (AdMediation* ads = sdk()) ads->ShowBanner(bannerAdUnitId);
}

void AdBanner::BannerHide() {
  Debug::Log("バナー非表示");
  if (AdMediation* ads = sdk()) ads->HideBanner(bannerAdUnitId);
}

void AdBanner::RectBannerShow() {
  Debug::Log("レクタングルバナー表示");
  EnsureCreated();
  if (Applying()) return;
  if (AdMediation* ads = sdk()) ads->ShowMRec(mrec_bannerAdUnitId);
}

void AdBanner::RectBannerHide() {
  Debug::Log("レクタングルバナー非表示");
  if (AdMediation* ads = sdk()) ads->HideMRec(mrec_bannerAdUnitId);
}

void AdBanner::Show(Engine& engine) {
  if (engine.platform().ad_mediation) Instance(engine).BannerShow();
}

void AdBanner::Hide(Engine& engine) {
  if (engine.platform().ad_mediation) Instance(engine).BannerHide();
}

}  // namespace qm
