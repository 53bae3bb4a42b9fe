// The shipped start-up scene against the reference server with the promotion page switched on:
// the cover over the title, the page's view placed from its template over the web rectangle,
// its shade holding the title's taps, the close button locked for a second and then closing the
// view, and the cover gone once the page has settled.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "adstart/ad_manager.h"
#include "adstart/jisha_ads.h"
#include "adstart/jisha_ads_view.h"
#include "app/app.h"
#include "platform/files.h"
#include "support/live_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(StartUpScene, ThePromotionPageOpensOverTheTitleAndItsCloseButtonTakesTapsAfterASecond) {
  const fs::path dir = fs::temp_directory_path() / "qm_start_up_scene_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::LiveServer server;
  server.CopyData();
  server.WriteAnswer("app/quenmora/init.php",
                     R"({"apply":"0","attribution":"0","jisha_webview":"1",)"
                     R"("pause_limit_secound":"10","menu_limit_secound":"30",)"
                     R"("menu_limit_count":"3","ads_kidou":"1"})");
  WriteText(dir / "servers.yaml", "app_host: " + server.host() + "\ncontent_host: " +
                                      server.host() + "\nfallback_host: " + server.host() +
                                      "\nca_file: " + server.ca_file().string() + "\n");
  AppOptions o;
  o.headless = true;
  o.save_dir = dir / "save";
  o.content_dir = QM_CONTENT_DIR;
  o.lang = "en";
  o.scene = "ServerCheck";
  o.servers_file = dir / "servers.yaml";
  std::ostringstream out, err;
  {
    App app(o, out, err, [](const char*) -> std::optional<std::string> { return std::nullopt; });
    ASSERT_TRUE(app.Init() && app.StartScene()) << err.str();
    Engine& e = app.engine();
    Object* cover = e.Find("AppInitBg");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->ActiveInHierarchy());

    for (int i = 0; i < 600 && !JishaAds::Recorded(); ++i) app.Step();
    ASSERT_NE(JishaAds::Recorded(), nullptr) << "the page was never decided";
    JishaAdsView* view = JishaAds::Recorded()->jishaadsview;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->jishaadsview, nullptr);
    EXPECT_EQ(view->jishaadsview->url(),
              JishaAdsView::PageUrl(server.host(), e.platform().services->bundle));
    EXPECT_TRUE(view->jishaadsview->Shown());
    const ScreenRect r = view->WebRect();
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);

    Object* start = e.Find("BtnStart");
    Object* close = e.Find("Button");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(close, nullptr);
    // The shade takes the taps meant for the title; the close button is off for now.
    EXPECT_EQ(e.HitTest2D(e.ScreenCenterOf(*start))->name(), "JishaShade");
    EXPECT_EQ(e.HitTest2D(e.ScreenCenterOf(*close))->name(), "JishaShade");
    app.Step(66);
    ASSERT_EQ(e.HitTest2D(e.ScreenCenterOf(*close)), close);
    const Vec2 at = e.ScreenCenterOf(*close);
    e.SetPointer(true, at);
    app.Step();
    e.SetPointer(false, at);
    app.Step();
    EXPECT_FALSE(view->owner().active_self());
    EXPECT_FALSE(view->jishaadsview->Shown());

    AdManager* m = AdManager::Recorded();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 300 && e.Find("AppInitBg"); ++i) app.Step();
    EXPECT_EQ(e.Find("AppInitBg"), nullptr) << m->Describe();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
