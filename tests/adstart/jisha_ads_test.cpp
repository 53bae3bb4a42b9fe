// The in-house promotion page: its address, the view over the web rectangle, the close button's
// first-second lock, a failing page closing the view, a page that never settles given up on by
// the start-up's time-out, and the general web view's address rule.
#include "adstart/jisha_ads.h"

#include <gtest/gtest.h>

#include "adstart/jisha_ads_view.h"
#include "adstart/my_webview.h"
#include "tests/adstart/adstart_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

TEST(JishaAdsTest, ThePageAddressCarriesTheBundleVersionAndOsPercentEncoded) {
  struct Case {
    std::string host, bundle, want;
  };
  const std::vector<Case> cases = {
      {"app.example.net", "com.example.quenmora",
       "https://app.example.net/app/"
       "orvoads.php?appid=com.example.quenmora&version=1.1.0&os=Android"},
      {"127.0.0.1:8443", "a b&c=d",
       "https://127.0.0.1:8443/app/orvoads.php?appid=a%20b%26c%3Dd&version=1.1.0&os=Android"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JishaAdsView::PageUrl(c.host, c.bundle), c.want) << c.bundle;
}

// A start-up whose answer asks for the page, pumped until the page has been decided.
struct PageStart {
  explicit PageStart(std::string pages) : rig(BootAnswer("0", "1"), std::move(pages)) {}
  AdManager& Go() {
    AdManager& m = rig.Start();
    EXPECT_TRUE(rig.Pump([&] { return JishaAds::Recorded() != nullptr; }, 3));
    view = JishaAds::Recorded() ? JishaAds::Recorded()->jishaadsview : nullptr;
    return m;
  }
  StartUpRig rig;
  JishaAdsView* view = nullptr;
};

TEST(JishaAdsTest, ThePageIsLoadedIntoAViewOverTheWebRectangleAndSettlesTheStartUp) {
  PageStart s("finish");
  AdManager& m = s.Go();
  ASSERT_NE(s.view, nullptr);
  ASSERT_EQ(s.rig.webviews.made.size(), 1u);
  const auto* web = s.rig.webviews.made[0];
  EXPECT_EQ(web->url(), JishaAdsView::PageUrl(s.rig.config.app_host, s.rig.config.bundle));
  EXPECT_TRUE(web->Shown());
  EXPECT_TRUE(s.view->jishaadsview->open_links_externally);
  // Placed at (-39, 0) under the start-up UI: the rectangle (39, -50) of 900 x 1300 lands at the
  // screen's centre column, 50 px below the middle.
  EXPECT_EQ(s.view->owner().parent()->name(), "UI");
  EXPECT_FLOAT_EQ(web->rect.x, 540 - 450);
  EXPECT_FLOAT_EQ(web->rect.y, 960 + 50 - 650);
  EXPECT_FLOAT_EQ(web->rect.width, 900);
  EXPECT_FLOAT_EQ(web->rect.height, 1300);
  ASSERT_TRUE(s.rig.Pump([&] { return JishaAds::Recorded()->is_Check_load; }, 1));
  ASSERT_TRUE(s.rig.Pump([&] { return m.isWebviewComplete; }, 1));
  EXPECT_TRUE(s.view->owner().ActiveInHierarchy());  // it stays until the player closes it
}

TEST(JishaAdsTest, TheCloseButtonIgnoresTapsInItsFirstSecondThenClosesTheView) {
  PageStart s("finish");
  s.Go();
  ASSERT_NE(s.view, nullptr);
  Object* button = s.view->owner().Find("Button");
  ASSERT_NE(button, nullptr);
  const Vec2 at = s.rig.engine->ScreenCenterOf(*button);
  const double placed = s.rig.engine->time();
  // Taps during the first second reach the shade under the button, not the button.
  while (s.rig.engine->time() - placed < 0.8) {
    s.rig.Tap(at);
    ASSERT_TRUE(s.view->owner().active_self()) << "closed at " << s.rig.engine->time() - placed;
    EXPECT_FALSE(s.view->close_unlocked());
  }
  ASSERT_TRUE(s.rig.Pump([&] { return s.view->close_unlocked(); }, 0.5));
  EXPECT_GE(s.rig.engine->time() - placed, 0.95);
  s.rig.Tap(at);
  EXPECT_FALSE(s.view->owner().active_self());
  EXPECT_FALSE(s.rig.webviews.made[0]->Shown());
  EXPECT_GE(s.rig.webviews.made[0]->stops, 1);
}

TEST(JishaAdsTest, AFailingPageClosesTheViewAndAPageThatNeverSettlesIsLeftToTheTimeOut) {
  struct Case {
    const char* pages;
    bool view_closed;
  };
  for (const Case& c : {Case{"error", true}, Case{"never", false}}) {
    SCOPED_TRACE(c.pages);
    PageStart s(c.pages);
    AdManager& m = s.Go();
    ASSERT_NE(s.view, nullptr);
    ASSERT_TRUE(s.rig.Pump([&] { return m.isWebviewComplete; }, 3));
    EXPECT_EQ(JishaAds::Recorded()->is_Check_load, c.view_closed);
    EXPECT_EQ(m.isadtime, !c.view_closed);
    EXPECT_EQ(s.view->owner().active_self(), !c.view_closed);
    EXPECT_EQ(s.rig.webviews.made[0]->Shown(), !c.view_closed);
    // Either way the start-up goes on: the cover fades.
    ASSERT_TRUE(s.rig.Pump([&] { return m.cover_removal_started(); }, 2));
  }
}

TEST(JishaAdsTest, WithoutANetworkThePageCountsAsSettledAndNoViewIsPlaced) {
  StartUpRig rig;
  rig.Start();
  rig.host.MutableFacts().network_reachable = false;
  JishaAds& loader = JishaAds::Instance(*rig.engine);
  EXPECT_TRUE(loader.is_Check_load);
  EXPECT_EQ(loader.jishaadsview, nullptr);
  EXPECT_FALSE(rig.engine->Find("JishaAdsView")->active_self());
  EXPECT_TRUE(rig.webviews.made.empty());
}

TEST(JishaAdsTest, TheGeneralWebViewLoadsHttpsAddressesOnly) {
  struct Case {
    std::string url;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {"https://app.example.net/page", true},
      {"http://app.example.net/page", false},
      {"intent://scan/#Intent;scheme=x;end", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    StartUpRig rig;
    rig.Start(true, "Title");
    Object& o = rig.engine->active_scene()->Create("Web");
    auto& w = o.Add<MyWebview>();
    w.Awake();
    ASSERT_NE(w.webview, nullptr);
    ASSERT_TRUE(w.webview->should_close);
    EXPECT_TRUE(w.webview->should_close());
    w.setUrl(c.url);
    EXPECT_EQ(w.CreateWebview(), c.loaded);
    EXPECT_EQ(w.webview->url(), c.loaded ? c.url : "");
  }
}

}  // namespace
}  // namespace qm::test
