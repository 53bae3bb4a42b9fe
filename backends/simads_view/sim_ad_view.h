// The simulated ads as the player sees them: the rewarded "video" with its countdown and close
// button, the interstitial that can be closed after a few seconds, the banner at the bottom centre
// and the medium rectangle at the top centre, drawn in the immediate-mode pass over the whole game
// and taking the taps that land on them. It holds no ad state: the SimAdNetwork does.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "backends/simads/sim_ad_network.h"
#include "engine/object.h"

namespace qm {

class Engine;

// The view's texts, by key ("ads.close", ...); a missing key is shown as itself.
using SimAdTexts = std::map<std::string, std::string, std::less<>>;

class SimAdView : public Component {
 public:
  // Reference-screen sizes of the views.
  // A 50 dp banner on a phone 411 dp wide is 131 px of 1080: drawn as the toolbar's 140 strip.
  static constexpr float kBannerW = 1080, kBannerH = 140;
  static constexpr float kRectW = 900, kRectH = 750;

  SimAdView(SimAdNetwork& network, SimAdTexts texts);
  ~SimAdView() override;

  void DrawImmediate(ImmediateGui& gui) override;
  std::string_view TypeName() const override { return "SimAdView"; }

  // Seconds left on the rewarded countdown (0 once the reward is granted or none plays).
  double CountdownLeft() const;
  // Whether the interstitial's close button shows yet.
  bool InterstitialClosable() const;

  // The pictures the view draws (content/pictures/ads/).
  static constexpr const char* kPictures[] = {"ad_festival_poster", "ad_bakery_interstitial",
                                              "ad_banner", "ad_rectangle"};

  // The texts the view shows (the `ads.*` strings of content/text/<lang>/ads.yaml).
  static constexpr const char* kTextKeys[] = {
      "ads.label",        "ads.close",        "ads.reward_in",    "ads.reward_granted",
      "ads.close_in",     "ads.poster_line1", "ads.poster_line2", "ads.bakery_line1",
      "ads.bakery_line2", "ads.banner_line1", "ads.banner_line2", "ads.rect_line1",
      "ads.rect_line2"};

  // Makes the view's object, kept across scenes, in the engine's persistent scene.
  static SimAdView& Install(Engine& engine, SimAdNetwork& network, SimAdTexts texts);

 private:
  std::string Text(std::string_view key) const;
  // The text with "{n}" replaced by the number.
  std::string TextWith(std::string_view key, int n) const;
  void DrawRewarded(ImmediateGui& gui);
  void DrawInterstitial(ImmediateGui& gui);
  void DrawBanner(ImmediateGui& gui);
  void DrawRect(ImmediateGui& gui);

  SimAdNetwork& network_;
  SimAdTexts texts_;
  bool registered_ = false;
};

}  // namespace qm
