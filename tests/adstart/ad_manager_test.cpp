// The start-up around the ads against the reference server: when the boot wait decides or gives
// up, what the answer's switches start, the defaults written after a give-up, the cover's fade,
// the ad SDK start, and the start outside the start-up scene.
#include "adstart/ad_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_banner.h"
#include "ads/video_ads.h"
#include "adstart/app_tracking.h"
#include "adstart/jisha_ads.h"
#include "adstart/my_attribution.h"
#include "fades/my_fade.h"
#include "net/app_init.h"
#include "net/main_controller.h"
#include "persistence/save_keys.h"
#include "tests/adstart/adstart_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

bool Logged(const std::string& line) {
  const auto& lines = LogCapture::lines();
  return std::find(lines.begin(), lines.end(), "log: " + line) != lines.end();
}

TEST(AdManagerTest, ALateAnswerIsTakenOnTheFourthCheckAndItsSwitchesDecideThePageAndAttribution) {
  struct Case {
    const char* name;
    std::string apply, jisha, attribution;
    bool page;
    bool attributed;
    const char* decision;
  };
  const std::vector<Case> cases = {
      {"page and attribution", "0", "1", "1", true, true, "自社広告表示します"},
      {"APPLY_CHECK keeps the page away", "1", "1", "0", false, false,
       "自社表示しません **訳あり APPLY_CHECK"},
      {"the page switched off", "0", "0", "1", false, true, "自社広告表示しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    StartUpRig rig(BootAnswer(c.apply, c.jisha, c.attribution));
    rig.server.SetFaults({{"/app/quenmora/init.php", {{"delay_ms", 2500}}}});
    AdManager& m = rig.Start();
    ASSERT_TRUE(rig.Pump([&] { return m.sdk_started(); }, 6));
    // The answer came at 2.5 s; the wait looks every second: its fourth look, at 3 s, sees it.
    EXPECT_NEAR(rig.Since(), 3.0, 0.15);
    EXPECT_EQ(m.retrycnt, 3);
    EXPECT_FALSE(m.isAppInit_complete);
    EXPECT_TRUE(Logged("******サーバーへの接続SUCESS******"));
    EXPECT_TRUE(Logged(c.decision));
    EXPECT_EQ(JishaAds::Recorded() != nullptr, c.page);
    EXPECT_EQ(rig.webviews.made.size(), c.page ? 1u : 0u);
    EXPECT_EQ(rig.attribution.keys,
              c.attributed ? std::vector<std::string>{"ATTRIBUTIONKEY0123456789ABCDEFGH"}
                           : std::vector<std::string>{});
    // The answer's limits, not the defaults.
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kPauseLimitSecound), 12.f);
    // The page has settled (or was never wanted), so the cover goes at the next look after it.
    ASSERT_TRUE(rig.Pump([&] { return m.cover_removal_started(); }, 3));
    EXPECT_LE(rig.Since(), 4.2);
  }
}

TEST(AdManagerTest, WithoutAnAnswerTheWaitGivesUpAtFourSecondsWritesTheDefaultsAndTheCoverFades) {
  struct Case {
    const char* name;
    bool online;  // false: no network at all; true: a server that never answers in time
  };
  for (const Case& c : {Case{"no network", false}, Case{"a silent server", true}}) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    StartUpRig rig;
    if (c.online) rig.server.SetFaults({{"/app/quenmora/init.php", {{"delay_ms", 20000}}}});
    keys::Write(rig.prefs, keys::kPauseLimitSecound, 55.f);
    keys::Write(rig.prefs, keys::kMenuLimitSecound, 66.f);
    keys::Write(rig.prefs, keys::kMenuLimitCount, 7);
    AdManager& m = rig.Start(c.online);
    ASSERT_TRUE(rig.Pump([&] { return m.isAppInit_complete; }, 6));
    EXPECT_NEAR(rig.Since(), 4.0, 0.15);
    EXPECT_TRUE(m.sdk_started());
    EXPECT_TRUE(Logged("******サーバーへの接続不可******"));
    EXPECT_TRUE(Logged("リトライが2回超えたから通信停止 広告作成"));
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kPauseLimitSecound), 10.f);
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kMenuLimitSecound), 10.f);
    EXPECT_EQ(keys::Read(rig.prefs, keys::kMenuLimitCount), 3);
    // Neither the page nor attribution after a give-up.
    EXPECT_EQ(JishaAds::Recorded(), nullptr);
    EXPECT_TRUE(rig.webviews.made.empty());
    EXPECT_TRUE(rig.attribution.keys.empty());

    Object* cover = rig.engine->Find("AppInitBg");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->ActiveInHierarchy());
    ASSERT_TRUE(rig.Pump([&] { return m.cover_removal_started(); }, 2));
    EXPECT_GE(rig.Since(), 3.95);
    EXPECT_LE(rig.Since(), 5.1);
    ASSERT_NE(cover->Get<myFadeSprite>(), nullptr);
    EXPECT_FLOAT_EQ(cover->Get<myFadeSprite>()->speed, 0.03f);
    // The fader takes it away when it is clear.
    ASSERT_TRUE(rig.Pump([&] { return rig.engine->Find("AppInitBg") == nullptr; }, 1));
  }
}

TEST(AdManagerTest, TheStartUpPlacesTheCoverCompletesTrackingAndCarriesTheBootRequest) {
  LogCapture log(true);
  StartUpRig rig;
  AdManager& m = rig.Start();
  Object* cover = rig.engine->Find("AppInitBg");
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover, m.AppInitBgObj);
  ASSERT_NE(cover->parent(), nullptr);
  EXPECT_EQ(cover->parent()->name(), "UI");
  EXPECT_EQ(cover->parent()->parent()->name(), "UIRoot");
  EXPECT_TRUE(cover->ActiveInHierarchy());
  ASSERT_NE(m.apptracking, nullptr);
  EXPECT_TRUE(m.apptracking->idfaComplete);
  EXPECT_EQ(keys::Read(rig.prefs, keys::kOptin), 9);
  EXPECT_TRUE(Logged("AppTracking Complete === true"));
  // The boot request rides on the start-up's object, kept across scenes.
  ASSERT_NE(m.app_init(), nullptr);
  EXPECT_EQ(m.owner().parent(), &rig.engine->persistent_scene().root());
  ASSERT_TRUE(rig.Pump([&] { return m.cover_removal_started(); }, 6));
  EXPECT_TRUE(m.app_init()->isComplete);
  EXPECT_EQ(rig.server.RequestsTo("/app/quenmora/init.php").size(), 1u);
  EXPECT_EQ(MainController::Instance(*rig.engine).admanager, &m.owner());
}

TEST(AdManagerTest, TheAdSdkGetsTheConfiguredKeyAndItsReadinessReachesTheMainLoop) {
  struct Case {
    const char* scene;
    bool cover;
  };
  for (const Case& c : {Case{"ServerCheck", true}, Case{"Title", false}}) {
    SCOPED_TRACE(c.scene);
    StartUpRig rig;
    AdManager& m = rig.Start(true, c.scene);
    if (!c.cover) {
      // Outside the start-up scene: the SDK at once, nothing else.
      EXPECT_TRUE(m.sdk_started());
      EXPECT_EQ(m.app_init(), nullptr);
      EXPECT_EQ(m.AppInitBgObj, nullptr);
      EXPECT_FALSE(rig.engine->Find("AppInitBg")->active_self());
    }
    ASSERT_TRUE(rig.Pump([&] { return m.sdk_started(); }, 6));
    EXPECT_EQ(rig.sdk.calls,
              (std::vector<std::string>{"key sdk-key-from-configuration", "initialize"}));
    // Raised during Initialize, handled at the start of the next frame.
    EXPECT_FALSE(m.sdk_initialized());
    EXPECT_EQ(m.videoads, nullptr);
    rig.engine->Step(1.0 / 60);
    EXPECT_TRUE(m.sdk_initialized());
    // Readiness starts the video and banner wrappers, the app's single ones.
    ASSERT_NE(m.videoads, nullptr);
    EXPECT_EQ(m.videoads, VideoAds::Recorded());
    ASSERT_NE(m.adbanner, nullptr);
    EXPECT_EQ(m.adbanner, AdBanner::Recorded());
  }
}

TEST(AdManagerTest, ASecondAdManagerRemovesItsObject) {
  StartUpRig rig;
  AdManager& first = rig.Start();
  Object& other = rig.engine->active_scene()->Create("AnotherAdManager");
  other.Add<AdManager>().Awake();
  EXPECT_TRUE(other.destroyed());
  EXPECT_EQ(AdManager::Recorded(), &first);
}

}  // namespace
}  // namespace qm::test
