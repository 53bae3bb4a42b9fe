// The App's ads: every run plays against the simulated ad network, which the engine advances each
// frame, and its view is kept across scenes over the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "backends/simads_view/sim_ad_view.h"

namespace qm {
namespace {

TEST(AppAds, TheRunPlaysAgainstTheSimulatedNetwork) {
  const auto save = std::filesystem::temp_directory_path() / "qm_app_ads_test";
  std::filesystem::remove_all(save);
  AppOptions o;
  o.headless = true;
  o.save_dir = save;
  o.content_dir = QM_CONTENT_DIR;
  o.lang = "ja";
  o.scene = "Title";
  std::ostringstream out, err;
  App app(o, out, err, [](const char*) { return std::optional<std::string>(); });
  ASSERT_TRUE(app.Init()) << err.str();
  Platform& p = app.engine().platform();
  SimAdNetwork& ads = app.ad_network();
  EXPECT_EQ(p.ad_mediation, &ads);
  EXPECT_EQ(p.attribution, &ads);
  EXPECT_EQ(p.tracking, &ads);
  ASSERT_TRUE(app.StartScene());

  // Headless, a load answers on the next frame. (The game's video wrapper loads its own unit.)
  int loaded = 0;
  ads.rewarded.loaded.Subscribe([&](const std::string& unit) {
    if (unit == "unit") ++loaded;
  });
  ads.LoadRewarded("unit");
  app.Step();
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(ads.IsRewardedReady("unit"));

  // The view draws the rewarded ad in the language of the run, over the scene.
  ads.ShowRewarded("unit");
  app.Step(2);
  const Object* view = app.engine().Find("SimAdView");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Get<SimAdView>(), nullptr);
  bool poster = false, closes = false;
  for (const DrawItem& d : app.engine().gui().items()) {
    poster |= d.kind == DrawItem::Sprite && d.name == "ad_festival_poster";
    closes |= d.kind == DrawItem::Label && d.name == "閉じる";
  }
  EXPECT_TRUE(poster);
  EXPECT_TRUE(closes);
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace qm
