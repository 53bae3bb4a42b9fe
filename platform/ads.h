// The ad mediation service: rewarded and interstitial videos, a banner and a medium rectangle.
// Results arrive through the callbacks, always on the main thread.
#pragma once

#include <functional>
#include <string>

namespace qm {

enum class AdResult { Completed, Closed, Failed };

class Ads {
 public:
  virtual ~Ads() = default;
  virtual bool RewardedReady() const = 0;
  virtual bool InterstitialReady() const = 0;
  virtual void ShowRewarded(std::function<void(AdResult)> done) = 0;
  virtual void ShowInterstitial(std::function<void(AdResult)> done) = 0;
  virtual void ShowBanner(bool shown) = 0;
  virtual void ShowRectangle(bool shown) = 0;
  virtual bool BannerShown() const = 0;
};

}  // namespace qm
