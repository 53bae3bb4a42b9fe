#include "core/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_banner.h"
#include "net/main_controller.h"
#include "persistence/save_keys.h"
#include "persistence/vorn_data.h"
#include "tests/core/panel_fixture.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::PanelScene;

TEST(GameManagerStageNumber, ComesFromTheSceneName) {
  struct Case {
    const char* scene;
    int stage;
  };
  for (Case c : {Case{"Stage05", 5}, Case{"Stage00", 0}, Case{"Stage08", 8}, Case{"Title", -1},
                 Case{"Select", -1}, Case{"Stage", -1}, Case{"StageXY", -1}}) {
    EXPECT_EQ(GameManager::StageNumberOf(c.scene), c.stage) << c.scene;
    PanelScene s;
    s.Build(c.scene);
    EXPECT_EQ(s.gm->stage_num, c.stage) << c.scene;
  }
}

TEST(GameManagerCreation, StartsBehindAnOpaqueCover) {
  PanelScene s;
  s.Build("Stage01");
  s.Frames(1);  // the cover's instant tween lands on the first frame
  EXPECT_TRUE(s.top_fade->owner().active_self());
  EXPECT_FLOAT_EQ(s.top_fade->owner().Get<Sprite>()->color.a, 1.f);
  EXPECT_EQ(GameManager::Current(), s.gm);
}

// Where each scene key leads: the scene loaded and whether an interstitial was asked for.
TEST(GameManagerSceneMove, KeysLeadToTheirScenes) {
  struct Case {
    const char* scene;
    const char* key;
    std::vector<std::string> loads;
    bool interstitial_asked;
  };
  const std::vector<Case> cases = {
      {"Stage07", "Next", {"Stage08"}, true},     {"Stage08", "Next", {"Result"}, false},
      {"Stage03", "Retry", {"Stage03"}, false},   {"Stage09", "Next", {"Stage10"}, true},
      {"Title", "Start", {"Opening"}, false},     {"Stage02", "Title", {"Title"}, false},
      {"Stage02", "Select", {"Select"}, false},   {"Stage02", "Omake", {"Mini"}, false},
      {"Stage02", "Stage05", {"Stage05"}, false}, {"Stage02", "Nowhere", {}, false},
  };
  for (const Case& c : cases) {
    PanelScene s;
    s.Build(c.scene);
    s.Videos();
    s.gm->Run(s.gm->SceneMove(c.key, Seq()));
    // From the start nothing else can be pressed.
    EXPECT_TRUE(s.btn->system_limiter && s.btn->top_limiter && s.btn->bottom_limiter);
    s.Frames(1);
    EXPECT_EQ(s.loads, c.loads) << c.scene << " " << c.key;
    const bool asked = s.ads.LastShown() == "interstitial";
    EXPECT_EQ(asked, c.interstitial_asked) << c.scene << " " << c.key;
    // None of these scenes can be built here: a load that failed gives the buttons back, a key
    // that leads nowhere keeps them locked.
    s.Frames(1);
    EXPECT_EQ(s.btn->system_limiter, c.loads.empty()) << c.scene << " " << c.key;
  }
}

// A scene that cannot be loaded (the title and the stage select do not exist yet) is no black
// screen for good: the cover fades back out over the time it took to come in, the buttons are
// given back as the scene change found them and the error names the scene.
TEST(GameManagerSceneMove, ASceneThatCannotBeLoadedGivesThisSceneBack) {
  struct Case {
    const char* key;
    float fade;  // the top cover's fade-in, 0 for none
    const char* scene;
  };
  const Case cases[] = {
      {"Title", 1, "Title"},
      {"Select", 2, "Select"},
      {"Next", 2, "Stage02"},
      {"Stage05", 0, "Stage05"},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    PanelScene s;
    s.Build("Stage01");
    s.top_fade->Init(0);
    s.top_fade->tap_area()->enabled = false;
    s.btn->bottom_limiter = true;                    // a stage froze its bottom bar
    s.gm->Run(s.btn->TopButtonLimiter(1), "timer");  // a press's lock, still running
    s.gm->Run(s.gm->SceneMove(c.key, c.fade > 0 ? s.top_fade->FadeIn(c.fade, 0) : Seq()),
              "SceneMove");
    s.Seconds(c.fade);
    s.Frames(2);  // the load was asked for, failed at the frame's end and was seen
    EXPECT_EQ(s.loads, std::vector<std::string>{c.scene}) << c.key;
    if (c.fade > 0) {
      // The cover is still up while it fades back, and nothing can be pressed yet.
      EXPECT_TRUE(s.top_fade->tap_area()->enabled) << c.key;
      EXPECT_TRUE(s.btn->system_limiter) << c.key;
      s.Seconds(c.fade);
    }
    EXPECT_FALSE(s.top_fade->tap_area()->enabled) << c.key;
    EXPECT_FLOAT_EQ(s.top_fade->owner().Get<Sprite>()->color.a, 0.f) << c.key;
    EXPECT_FALSE(s.btn->system_limiter) << c.key;
    EXPECT_FALSE(s.btn->item_limiter) << c.key;
    EXPECT_FALSE(s.btn->top_limiter) << c.key;    // the press's lock has had its time
    EXPECT_TRUE(s.btn->bottom_limiter) << c.key;  // the stage's freeze holds
    EXPECT_EQ(
        std::count_if(s.engine.scheduler().Tasks().begin(), s.engine.scheduler().Tasks().end(),
                      [](const auto& t) { return !t->finished && t->label == "SceneMove"; }),
        0)
        << c.key;
    const std::string want = std::string("error: scene \"") + c.scene +
                             "\" cannot be loaded (could not be built); Stage01 goes on";
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), want), log.lines().end()) << c.key;
  }
}

TEST(GameManagerSceneMove, RunsTheFadeBeforeLeaving) {
  PanelScene s;
  s.Build("Stage02");
  s.gm->Run(s.gm->SceneMove("Retry", s.top_fade->FadeIn(1, 0)));
  s.Seconds(0.5);
  EXPECT_TRUE(s.loads.empty());
  s.Seconds(0.6);
  EXPECT_EQ(s.loads, (std::vector<std::string>{"Stage02"}));
}

TEST(GameManagerNextRetry, ModesAndTheFallback) {
  PanelScene s;
  s.Build("Stage03");
  s.gm->Next_Retry("next");
  s.gm->Next_Retry("retry");
  s.gm->Next_Retry("other");
  s.Frames(1);
  EXPECT_EQ(s.loads, (std::vector<std::string>{"Stage04", "Stage03", "Stage00"}));
}

// The passage of location 2 shows the signal close-up before stage 4 and opens from stage 4 on;
// the remark about the map is only made in the stages where the map is no puzzle yet.
class GameManagerToggles : public ::testing::Test {
 protected:
  PanelScene s;
  Object* open = nullptr;
  Object* closed = nullptr;
  void SetUp() override {
    s.before_start = [this](Scene& sc) { std::tie(open, closed) = PanelScene::AddDrawerTable(sc); };
    s.Build("Stage02");
    s.up->sc00_drawer = {open, closed};
  }
};

TEST_F(GameManagerToggles, TappingTheClosedDrawerOpensItAndTheOpenOneClosesIt) {
  s.gm->TextShow("Common_02", 0);
  s.gm->CommonGimmic("Sc00_Drawer_Close");
  EXPECT_TRUE(open->active_self());
  EXPECT_FALSE(closed->active_self());
  EXPECT_FALSE(s.tool->bottom.text_frame->active_self()) << "the message is closed";
  EXPECT_EQ(s.Played(), (std::vector<std::string>{"drawer_01"}));
  s.gm->CommonGimmic("Sc00_Drawer_Open");
  EXPECT_FALSE(open->active_self());
  EXPECT_TRUE(closed->active_self());
  EXPECT_EQ(s.Played(), (std::vector<std::string>{"drawer_01"}));
}

TEST_F(GameManagerToggles, TwoTapsWithinTheLimiterRunTheBaseOnce) {
  Object& town_thing = s.engine.active_scene()->Create("Sc00_Drawer_Close");
  s.gm->Gimmic(&town_thing, nullptr);
  s.gm->Gimmic(&town_thing, nullptr);
  EXPECT_EQ(s.Played(), (std::vector<std::string>{"drawer_01"}));
  s.Seconds(0.06);
  s.gm->Gimmic(&town_thing, nullptr);
  EXPECT_EQ(s.Played(), (std::vector<std::string>{"drawer_01"}));
}

TEST_F(GameManagerToggles, TheBackButtonClosesOpenContainersSilently) {
  s.gm->Sc00_Drawer_Open(true, false);
  s.gm->BackBtnAction();
  EXPECT_FALSE(open->active_self());
  EXPECT_TRUE(s.Played().empty());
}

TEST(GameManagerTapRouting, ABlockerOverATownObjectTakesTheTap) {
  PanelScene s;
  Object* town = nullptr;
  s.before_start = [&](Scene& sc) {
    town = &sc.Create("Sc00_Drawer_Close");
    town->Add<TapArea3D>().size = {20, 20};
    Object& open = sc.Find("Upscreen")->CreateChild("open");
    open.SetActive(false);
    auto& table = sc.Create("CommonGimmic").Add<GimmicTable>();
    table.common = true;
    table.toggles.push_back({0, "Sc00_Drawer_Open", &open, town, "drawer_01", true, true});
  };
  s.Build("Stage02");
  auto tap = [&] {
    s.engine.SetPointer(true, {540, 960});
    s.Frames(1);
    s.engine.SetPointer(false, {540, 960});
    s.Frames(1);
  };
  s.top_fade->owner().SetActive(false);  // the opening cover has faded out
  s.gm->ScreenActive(false);             // both blockers shown
  tap();
  EXPECT_TRUE(s.Played().empty());
  s.gm->ScreenActive(true);
  tap();
  EXPECT_EQ(s.Played(), (std::vector<std::string>{"drawer_01"}));
}

TEST(GameManagerEventMode, HidesTheBarsAndTheBannerAndBlocksTaps) {
  PanelScene s;
  s.Build("Stage02");
  s.gm->EventMode(true);
  EXPECT_FALSE(s.tool->top.obj->active_self());
  EXPECT_FALSE(s.tool->bottom.obj->active_self());
  EXPECT_FALSE(s.ads.banner_visible());
  EXPECT_TRUE(s.screen->blocker->active_self());
  EXPECT_TRUE(s.up->blocker->active_self());
  s.gm->EventMode(false);
  EXPECT_TRUE(s.tool->top.obj->active_self());
  EXPECT_TRUE(s.ads.banner_visible());
  EXPECT_FALSE(s.screen->blocker->active_self());
}

// Lifting the scene's blockers (event mode off, or scene taps on) while a close-up is open keeps
// the location blocker up: a tap beside the close-up's things must not reach the town behind it.
// Backing out of the last close-up lowers it.
TEST(GameManagerEventMode, EndingItUnderACloseUpKeepsTheTownBehindItBlocked) {
  struct Case {
    const char* name;
    void (*lift)(GameManager&);
  };
  const Case cases[] = {
      {"EventMode(false)", [](GameManager& gm) { gm.EventMode(false); }},
      {"ScreenActive(true)", [](GameManager& gm) { gm.ScreenActive(true); }},
  };
  for (const Case& c : cases) {
    PanelScene s;
    Object* town_ptr = nullptr;
    s.before_start = [&](Scene& sc) {
      town_ptr = &sc.Create("Sc00_Drawer_Close");
      town_ptr->Add<TapArea3D>().size = {20, 20};
      Object& open = sc.Find("Upscreen")->CreateChild("open");
      open.SetActive(false);
      auto& table = sc.Create("CommonGimmic").Add<GimmicTable>();
      table.common = true;
      table.toggles.push_back({0, "Sc00_Drawer_Open", &open, town_ptr, "drawer_01", true, true});
    };
    s.Build("Stage00");
    Object& town = *town_ptr;
    s.up->owner().CreateChild("Sc02_Up_Post");
    s.up->InitUpscreen();
    s.top_fade->owner().SetActive(false);
    auto tap_town = [&] {
      s.Seconds(0.1);        // past the base's tap limiter
      town.SetActive(true);  // the drawer closed again (a tap opens it and hides this form)
      s.Played();
      s.engine.SetPointer(true, {540, 960});
      s.Frames(1);
      s.engine.SetPointer(false, {540, 960});
      s.Frames(1);
      return s.Played() == std::vector<std::string>{"drawer_01"};
    };

    s.gm->UpscreenShow("Sc01_Up_Grass", "soundoff");
    s.gm->UpscreenShow("Sc02_Up_Post", "soundoff");
    s.gm->EventMode(true);
    c.lift(*s.gm);
    EXPECT_TRUE(s.screen->blocker->active_self()) << c.name;
    EXPECT_FALSE(s.up->blocker->active_self()) << c.name;
    EXPECT_FALSE(tap_town()) << c.name;

    s.gm->UpscreenBack();  // one close-up is still open
    EXPECT_TRUE(s.screen->blocker->active_self()) << c.name;
    EXPECT_FALSE(tap_town()) << c.name;
    s.gm->UpscreenBack();  // the last one: the town takes taps again
    EXPECT_EQ(s.up->now_up, "") << c.name;
    EXPECT_FALSE(s.screen->blocker->active_self()) << c.name;
    EXPECT_TRUE(tap_town()) << c.name;

    // Without a close-up, lifting lowers both blockers.
    s.gm->EventMode(true);
    c.lift(*s.gm);
    EXPECT_FALSE(s.screen->blocker->active_self()) << c.name;
    EXPECT_TRUE(tap_town()) << c.name;
  }
}

TEST(GameManagerBanner, AdsBannerShowsTheBannerWhateverItIsTold) {
  PanelScene s;
  s.Build("Stage02");
  s.gm->AdsBanner(false);
  EXPECT_TRUE(s.ads.banner_visible());
  EXPECT_EQ(
      s.ads.banner_parameters(AdBanner::Instance(s.engine).bannerAdUnitId).at("adaptive_banner"),
      "true");
}

// The message window and the action buttons stand clear of the banner's strip, so the banner
// stays up while they come and go; event mode still takes it down and brings it back.
TEST(GameManagerBanner, TheBannerStaysUpWithTheMessageWindowAndGoesDownInEventMode) {
  PanelScene s;
  s.Build("Stage02");
  s.gm->AdsBanner(true);
  ASSERT_TRUE(s.ads.banner_visible());
  s.tool->bottom.text_frame->SetActive(true);
  s.tool->action.obj->SetActive(true);
  s.Frames(2);
  EXPECT_TRUE(s.ads.banner_visible());
  s.gm->EventMode(true);
  EXPECT_FALSE(s.ads.banner_visible());
  s.tool->bottom.text_frame->SetActive(false);
  s.Frames(2);
  EXPECT_FALSE(s.ads.banner_visible()) << "event mode's hide holds";
  s.gm->EventMode(false);
  EXPECT_TRUE(s.ads.banner_visible());
}

// While the app is under review no banner comes up, in event mode or after the clear; hiding
// still works.
TEST(GameManagerBanner, NoBannerWhileTheApplyCheckIsSet) {
  PanelScene s;
  s.Build("Stage02");
  MainController::Instance(s.engine).APPLY_CHECK = true;
  s.gm->EventMode(true);
  s.gm->EventMode(false);
  EXPECT_FALSE(s.ads.banner_visible());
  s.gm->AdsBanner(true);
  s.gm->Run(s.gm->ShowJoint());
  s.Seconds(2.5);
  EXPECT_TRUE(s.joint->obj->active_self());
  EXPECT_FALSE(s.ads.banner_visible());
  MainController::Instance(s.engine).APPLY_CHECK = false;
  s.gm->EventMode(false);
  EXPECT_TRUE(s.ads.banner_visible());
}

// The interstitial after "Next": its result is only logged, and the listener goes with it.
TEST(GameManagerInterstitial, TheResultIsLoggedOnceAndTheListenerRemoved) {
  struct Case {
    const char* name;
    SimFill fill;
    const char* line;
  };
  for (const Case& c :
       {Case{"closed", SimFill::Ready, "log: Interstitial動画再生 Close。"},
        Case{"failed to show", SimFill::FailShow, "log: Interstitial動画再生できません。"}}) {
    SCOPED_TRACE(c.name);
    test::LogCapture log(true);
    PanelScene s;
    s.ads.SetFill(SimAdKind::Interstitial, c.fill);
    s.Build("Stage02");
    VideoAds& videos = s.Videos();
    s.gm->InterstitialCall();
    EXPECT_EQ(videos.onInterstitialHandler.Count(), 1u);
    s.Frames(2);
    if (c.fill == SimFill::Ready) s.ads.Close();
    s.Frames(2);
    EXPECT_EQ(videos.onInterstitialHandler.Count(), 0u);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), c.line), 1);
  }
  // Nothing ready: only the line saying so.
  test::LogCapture log(true);
  PanelScene s;
  s.ads.SetFill(SimAdKind::Interstitial, SimFill::None);
  s.Build("Stage02");
  VideoAds& videos = s.Videos();
  s.gm->InterstitialCall();
  EXPECT_EQ(videos.onInterstitialHandler.Count(), 0u);
  EXPECT_NE(
      std::find(log.lines().begin(), log.lines().end(), "log: インタースティシャル動画在庫なし"),
      log.lines().end());
}

TEST(GameManagerClear, SavesTheClearAndShowsTheClearButton) {
  PanelScene s;
  s.Build("Stage03");
  s.gm->ads_limiter = true;
  SequenceHandle h = s.gm->Run(s.gm->StageClear());
  EXPECT_EQ(s.prefs.GetString(keys::ClearStage(3).name), "Clear");
  EXPECT_EQ(s.prefs.GetInt(keys::kLastStage.name), 3);
  EXPECT_FALSE(s.gm->ads_limiter);
  EXPECT_FALSE(s.ads.banner_visible());
  EXPECT_TRUE(s.clear->obj->active_self());
  s.Seconds(1.2);
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(s.clear->btn_clear->Get<TapArea2D>()->enabled);
}

// With "clear_mode" unset the clear button fades out over 1.4 to 2 s before the joint panel.
TEST(GameManagerClear, TheJointPanelFollowsTheClearButtonsFade) {
  for (int clear_mode : {0, 1}) {
    PanelScene s;
    s.Build("Stage03");
    if (clear_mode) s.prefs.SetInt(keys::kClearMode.name, clear_mode);
    s.btn->system_limiter = true;
    s.gm->Run(s.gm->ShowJoint());
    if (clear_mode == 0) {
      s.Seconds(1.3);
      EXPECT_FALSE(s.joint->obj->active_self());
      s.Seconds(0.8);
    }
    s.Frames(1);
    EXPECT_TRUE(s.joint->obj->active_self()) << clear_mode;
    EXPECT_FALSE(s.btn->system_limiter);
    EXPECT_TRUE(s.ads.banner_visible());
  }
}

// The app's pause: with ads enabled it pauses the audio, and the return resumes what it paused, in
// the test stage and outside the stages as in the stages, also when the scene changed meanwhile.
class GameManagerAppPause : public ::testing::Test {
 protected:
  static void AdsSetting(const char* value) {
    VornDataAsset settings;
    settings.Add(Data("adenable", value, DEVICE_TYPE::ALL, LOAD_TYPE::ON, false, DATA_TYPE::APPLI));
    VornDataUtility::Adopt(std::move(settings));
  }
  void SetUp() override { AdsSetting("adon"); }
  void TearDown() override { VornData::Configure({}); }
};

TEST_F(GameManagerAppPause, TheReturnResumesTheAudioInEveryScene) {
  for (const char* scene : {"Stage00", "Stage01", "Stage08", "Title", "Opening", "Ending"}) {
    PanelScene s;
    s.Build(scene);
    s.audio.PlayMusic("stage");
    s.engine.SetPaused(true);
    EXPECT_TRUE(s.audio.paused()) << scene;
    s.Frames(3);
    s.engine.SetPaused(false);
    EXPECT_FALSE(s.audio.paused()) << scene;
    EXPECT_EQ(s.audio.music(), "stage") << scene;
  }
}

TEST_F(GameManagerAppPause, ASceneChangeDuringThePauseStillResumes) {
  PanelScene s;
  s.Build("Stage01");
  s.engine.SetPaused(true);
  s.Build("Title");  // the next scene's controller sees only the return
  s.engine.SetPaused(false);
  EXPECT_FALSE(s.audio.paused());
}

TEST_F(GameManagerAppPause, WithAdsOffThePauseLeavesTheAudioAlone) {
  AdsSetting("adoff");
  PanelScene s;
  s.Build("Stage01");
  s.engine.SetPaused(true);
  EXPECT_FALSE(s.audio.paused());
  s.audio.PauseAll();  // paused by someone else: not the app pause's to resume
  s.engine.SetPaused(false);
  EXPECT_TRUE(s.audio.paused());
}

}  // namespace
}  // namespace qm
