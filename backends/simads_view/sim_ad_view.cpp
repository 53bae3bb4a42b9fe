/*
 * Draws the simulated ads from the network's current state and turns taps into calls on it. Each
 * pass draws the banner and the rectangle, then the full-screen ad that is playing, if there is
 * one. The countdowns are worked out from the network's played time, so no timer runs here, but
 * drawing does have effects: the rewarded pass grants the reward when the countdown ends, and the
 * buttons close or click the ad. Install creates the view and registers it for drawing, and the
 * destructor undoes the registration.
 */
#include "backends/simads_view/sim_ad_view.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/immediate_gui.h"
#include "engine/scene.h"

namespace qm {

namespace {

constexpr Color kCurtain{0.06f, 0.07f, 0.1f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBar{0, 0, 0, 0.55f};

// The full-screen ads' close button, in the top right corner.
GuiRect CloseButton(Vec2 screen) {
  // 260 wide with a 30 margin on the right: on a screen 1080 wide it spans x 790 to 1050 and y 30
  // to 110, inside the 140 high top bar.
  return {screen.x - 290, 30, 260, 80};
}

}  // namespace

SimAdView::SimAdView(SimAdNetwork& network, SimAdTexts texts)
    : network_(network), texts_(std::move(texts)) {}

SimAdView::~SimAdView() {
  // Only Install sets registered_, so a view added in another way has nothing to unregister.
  if (registered_ && owner().scene()) engine().UnregisterGui(this);
}

// The view keeps a reference to the network, which must outlive it; the texts are moved in.
SimAdView& SimAdView::Install(Engine& engine, SimAdNetwork& network, SimAdTexts texts) {
  Object& o = engine.persistent_scene().Create("SimAdView");
  SimAdView& view = o.Add<SimAdView>(network, std::move(texts));
  engine.RegisterGui(&view, /*on_top=*/true);
  view.registered_ = true;
  return view;
}

std::string SimAdView::Text(std::string_view key) const {
  // The map's std::less<> comparator lets find take the string_view without building a string.
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string(key) : it->second;
}

std::string SimAdView::TextWith(std::string_view key, int n) const {
  std::string t = Text(key);
  // Replaces the first "{n}" only, 3 being its length; a text without it is returned unchanged.
  if (auto at = t.find("{n}"); at != std::string::npos) t.replace(at, 3, std::to_string(n));
  return t;
}

double SimAdView::CountdownLeft() const {
  if (network_.playing() != SimAdNetwork::Playing::Rewarded || network_.reward_granted()) return 0;
  // With a countdown of 15 and 4.2 seconds played, 10.8 are left. The max stops a long frame from
  // taking it below 0.
  return std::max(0.0, network_.config().rewarded_countdown - network_.played_for());
}

bool SimAdView::InterstitialClosable() const {
  return network_.playing() == SimAdNetwork::Playing::Interstitial &&
         network_.played_for() >= network_.config().interstitial_close_delay;
}

void SimAdView::DrawImmediate(ImmediateGui& gui) {
  // The views first, the full-screen ad over them.
  DrawBanner(gui);
  DrawRect(gui);
  // Comes last so the full-screen ad covers the banner and the rectangle.
  switch (network_.playing()) {
    case SimAdNetwork::Playing::Rewarded:
      DrawRewarded(gui);
      break;
    case SimAdNetwork::Playing::Interstitial:
      DrawInterstitial(gui);
      break;
    case SimAdNetwork::Playing::None:
      break;
  }
}

void SimAdView::DrawRewarded(ImmediateGui& gui) {
  const Vec2 s = engine().reference_screen;
  // The whole screen is the ad's: a tap anywhere is the ad's, on its body a click.
  const bool body = gui.Button({0, 0, s.x, s.y}, "");
  gui.DrawTexture({0, 0, s.x, s.y}, kCurtain);
  // Fits a 9:16 picture into the screen, 0.5625 being 9/16. On 1080 by 2400 the width is min(1080,
  // 1350) = 1080 and the height 1920, leaving 240 of curtain above and below.
  const float w = std::min(s.x, s.y * 0.5625f);
  const float h = w * 16 / 9;
  const GuiRect video{(s.x - w) / 2, (s.y - h) / 2, w, h};
  gui.DrawTexture(video, kPictures[0], kWhite);
  gui.DrawTexture({0, 0, s.x, 140}, kBar);
  gui.Label({40, 30, 200, 80}, Text("ads.label"));
  // Read once, before the reward is granted below. The pass that ends the countdown therefore
  // still shows 0, and the granted text follows on the next one.
  const double left = CountdownLeft();
  if (network_.reward_granted())
    gui.Label({240, 35, 560, 70}, Text("ads.reward_granted"));
  else
    gui.Label({240, 35, 560, 70}, TextWith("ads.reward_in", static_cast<int>(std::ceil(left))));
  gui.DrawTexture({0, s.y - 220, s.x, 220}, kBar);
  gui.Label({60, s.y - 190, s.x - 120, 64}, Text("ads.poster_line1"));
  gui.Label({60, s.y - 110, s.x - 120, 52}, Text("ads.poster_line2"));
  const bool close = gui.Button(CloseButton(s), Text("ads.close"));
  // The countdown's end grants the reward; a close before it grants none.
  if (left <= 0 && !network_.reward_granted()) network_.Reward();
  // Comes after the grant, so a close in the very pass where the countdown ends still earns the
  // reward; once Close has reset the play, Reward would refuse. Testing close before body keeps a
  // tap on the button from also counting as a click.
  if (close)
    network_.Close();
  else if (body)
    network_.Click();
}

void SimAdView::DrawInterstitial(ImmediateGui& gui) {
  const Vec2 s = engine().reference_screen;
  // The result is ignored: this button only takes the taps, as an interstitial has no click to
  // report.
  gui.Button({0, 0, s.x, s.y}, "");
  gui.DrawTexture({0, 0, s.x, s.y}, kCurtain);
  const float w = std::min(s.x, s.y * 0.5625f);
  const float h = w * 16 / 9;
  gui.DrawTexture({(s.x - w) / 2, (s.y - h) / 2, w, h}, kPictures[1], kWhite);
  gui.DrawTexture({0, 0, s.x, 140}, kBar);
  gui.Label({40, 30, 200, 80}, Text("ads.label"));
  gui.DrawTexture({0, s.y - 220, s.x, 220}, kBar);
  gui.Label({60, s.y - 190, s.x - 120, 64}, Text("ads.bakery_line1"));
  gui.Label({60, s.y - 110, s.x - 120, 52}, Text("ads.bakery_line2"));
  // The close button exists only once the delay has passed; until then a countdown label stands
  // near its place.
  if (InterstitialClosable()) {
    if (gui.Button(CloseButton(s), Text("ads.close"))) network_.Close();
  } else {
    // Rounded up, so 2.4 seconds left reads 3 and 0.2 reads 1, and the max keeps the label from
    // showing 0.
    const double left = network_.config().interstitial_close_delay - network_.played_for();
    gui.Label({s.x - 560, 40, 520, 60},
              TextWith("ads.close_in", std::max(1, static_cast<int>(std::ceil(left)))));
  }
}

void SimAdView::DrawBanner(ImmediateGui& gui) {
  // True if at least one banner unit is visible; one banner is drawn however many there are.
  if (!network_.banner_visible()) return;
  const Vec2 s = engine().reference_screen;
  // Centred on the bottom edge: on 1080 by 1920 it fills the width from y 1780 down.
  const GuiRect r{(s.x - kBannerW) / 2, s.y - kBannerH, kBannerW, kBannerH};
  gui.Button(r, "");  // the banner's taps are its own
  gui.DrawTexture(r, kPictures[2], kWhite);
  gui.Label({r.x + 330, r.y + 16, 700, 60}, Text("ads.banner_line1"));
  gui.Label({r.x + 330, r.y + 78, 700, 45}, Text("ads.banner_line2"));
  gui.Label({r.x + 998, r.y + 22, 64, 32}, Text("ads.label"));
}

void SimAdView::DrawRect(ImmediateGui& gui) {
  if (!network_.mrec_visible()) return;
  const Vec2 s = engine().reference_screen;
  // Centred on the top edge: x runs from 90 to 990 on a screen 1080 wide.
  const GuiRect r{(s.x - kRectW) / 2, 0, kRectW, kRectH};
  gui.Button(r, "");
  gui.DrawTexture(r, kPictures[3], kWhite);
  // Darkens the lowest 150 of the 750 high picture, from y 600, behind the two text lines at 615
  // and 680.
  gui.DrawTexture({r.x, r.y + r.h - 150, r.w, 150}, kBar);
  gui.Label({r.x + 40, r.y + r.h - 135, r.w - 80, 60}, Text("ads.rect_line1"));
  gui.Label({r.x + 40, r.y + r.h - 70, r.w - 80, 50}, Text("ads.rect_line2"));
}

}  // namespace qm
