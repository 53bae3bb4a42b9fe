// The banner at the bottom centre and the medium rectangle at the top centre: created once when
// the instance starts (the banner hidden), then shown and hidden on request. Who shows them when
// is the callers' business (the stage controller, the faders).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"
#include "platform/event.h"

namespace qm {

class AdMediation;

class AdBanner : public Singleton<AdBanner> {
 public:
  static constexpr std::string_view kTypeName = "AdBanner";

  enum class BANNER_RESULT : int32_t { SUCESS = 0, STOP = 1, FAILED = 2 };
  enum class RECT_BANNER_RESULT : int32_t { SUCESS = 0, STOP = 1, FAILED = 2 };

  std::string bannerAdUnitId;       // BANNER_UNIT_ANDROID
  std::string mrec_bannerAdUnitId;  // MREC_UNIT_ANDROID
  BANNER_RESULT isBannerComplete = BANNER_RESULT::STOP;
  RECT_BANNER_RESULT isRectBannerComplete = RECT_BANNER_RESULT::STOP;
  Event<AdBanner&, BANNER_RESULT> onBannerHandler;
  Event<AdBanner&, RECT_BANNER_RESULT> onRectBannerHandler;

  // The one instance logs "バナー初期化".
  void Awake() override;
  // Takes the unit ids from the app controller and creates both views.
  Seq Start() override;
  std::string Describe() const override;

  // Show calls are ignored while the app controller's APPLY_CHECK is set; hide calls never are.
  // Both are idempotent and take effect at once.
  void BannerShow();
  void BannerHide();
  void RectBannerShow();
  void RectBannerHide();
  // Creates both views again.
  void BannerAdsInit();
  void BannerDisp() {}
  void DestroyBanner() {}
  void DestroyRectBanner() {}
  void dispatchBannerEvent() { onBannerHandler.Raise(*this, isBannerComplete); }
  void dispatchRectBannerEvent() { onRectBannerHandler.Raise(*this, isRectBannerComplete); }

  // The set-ups: the banner at the bottom centre, adaptive, hidden; the rectangle at the top
  // centre, left as created.
  void BannerInit();
  void RectBannerInit();

  // Whether the views were created (Start, or a set-up run by hand before it).
  bool created() const { return created_; }

  // The banner calls of code that runs with or without ads: reaches (or makes) the instance only
  // where an SDK is there.
  static void Show(Engine& engine);
  static void Hide(Engine& engine);

 private:
  AdMediation* sdk() const;
  bool Applying() const;
  // Starts the views if Start has not run yet (an instance made on first use never starts).
  void EnsureCreated();
  bool created_ = false;
};

}  // namespace qm
