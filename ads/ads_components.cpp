/*
 * Ties each ad component's type name to its class and to a binder for its scene fields; the video
 * and banner binders are empty because their unit ids come from the app controller at run time.
 */
#include "ads/ads_components.h"

#include <string>

#include "ads/ad_banner.h"
#include "ads/banner_anchor.h"
#include "ads/video_ads.h"
#include "loader/binder.h"
#include "loader/component_registry.h"

namespace qm {
namespace {

void BindVideoAds(VideoAds&, Binder&) {}
void BindAdBanner(AdBanner&, Binder&) {}
void BindBannerAnchor(BannerAnchor& self, Binder& b) {
  // The names stand in the enumerators' order, so keep both lists in step.
  b.Enum("type", self.type, {"Sprite2D", "WidgetUI"});
  b.Enum("point", self.point, {"TopCenter", "BottomCenter"});
  b.Field("timing", self.timing);
  b.Ref("main_camera", self.main_camera);
  b.Ref("ui_camera", self.ui_camera);
  b.Field("banner_point", self.banner_point);
}

}  // namespace

void RegisterAdsComponents(ComponentRegistry& r) {
  r.Register<VideoAds>(std::string(VideoAds::kTypeName), &BindVideoAds);
  r.Register<AdBanner>(std::string(AdBanner::kTypeName), &BindAdBanner);
  r.Register<BannerAnchor>(std::string(BannerAnchor::kTypeName), &BindBannerAnchor);
}

}  // namespace qm
