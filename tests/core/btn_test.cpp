// The button handler: limiter timing, the clear button's held limiter, scene-change buttons under
// the system limiter and during a scene change, the item box number and the back key over the
// panels.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/btn_manager.h"
#include "persistence/save_keys.h"
#include "tests/core/panel_fixture.h"

namespace qm::test {
namespace {

int Count(const std::vector<std::string>& v, std::string_view s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

int RunningLabelled(Engine& e, std::string_view label) {
  int n = 0;
  for (const auto& t : e.scheduler().Tasks())
    if (!t->finished && t->label == label) ++n;
  return n;
}

class BtnTest : public ::testing::Test {
 protected:
  PanelScene s;
  void SetUp() override { s.Build("Stage03"); }
};

TEST_F(BtnTest, TwoMovePressesInOneFrameMoveOnce) {
  s.screen->now_screen = 1;  // right of 1 is 4, right of 4 is 5
  s.Played();
  s.btn->BtnMoveRight();
  s.btn->BtnMoveRight();
  EXPECT_EQ(s.screen->now_screen, 4);
  EXPECT_EQ(Count(s.Played(), "btn_move"), 1);
  EXPECT_TRUE(s.btn->bottom_limiter);
  s.Frames(1);  // the lock lasts 0.01 s: the next frame is free again
  EXPECT_FALSE(s.btn->bottom_limiter);
  s.btn->BtnMoveRight();
  EXPECT_EQ(s.screen->now_screen, 5);
}

TEST_F(BtnTest, BottomBarLimiterAlsoStopsTapBackAndClose) {
  s.btn->bottom_limiter = true;
  s.Played();
  s.btn->BtnTap();
  s.btn->BtnBack();
  s.btn->BtnClose();
  s.btn->BtnMoveLeft();
  EXPECT_TRUE(s.Played().empty());
  // A limiter a stage set is the stage's: the handlers' timers never release it.
  s.Frames(3);
  EXPECT_TRUE(s.btn->bottom_limiter);
}

TEST_F(BtnTest, ClearButtonSoundOnceAndSystemLimiterHeldUntilJoint) {
  s.Played();
  s.btn->BtnClear();
  EXPECT_EQ(s.Played(), std::vector<std::string>{"btn_clear"});
  EXPECT_TRUE(s.btn->clear_limiter);
  EXPECT_TRUE(s.btn->system_limiter);
  // "clear_mode" unset: the button fades out over 1.4 to 2 s first; the limiter is not a timer.
  for (int i = 0; i < 80; ++i) {  // 1.33 s
    s.Frames(1);
    s.btn->BtnClear();
    ASSERT_TRUE(s.btn->system_limiter) << "frame " << i;
  }
  EXPECT_TRUE(s.Played().empty());
  EXPECT_EQ(RunningLabelled(s.engine, "ShowJoint"), 1);
  EXPECT_FALSE(s.joint->obj->active_self());
  s.Seconds(0.7);
  EXPECT_TRUE(s.joint->obj->active_self());
  EXPECT_FALSE(s.btn->system_limiter);
  EXPECT_TRUE(s.btn->clear_limiter);
  // Later presses play nothing.
  s.btn->BtnClear();
  EXPECT_EQ(Count(s.Played(), "btn_clear"), 0);
}

TEST_F(BtnTest, ClearButtonWithTheHideSkippedLeavesTheJointPanelUsable) {
  s.prefs.SetInt(keys::kClearMode.name, 1);
  s.btn->BtnClear();
  EXPECT_TRUE(s.joint->obj->active_self());
  EXPECT_FALSE(s.btn->system_limiter);
  s.btn->BtnRetry();
  s.Seconds(2.1);
  EXPECT_EQ(s.loads, std::vector<std::string>{"Stage03"});
}

TEST_F(BtnTest, ClearButtonInStageEightLeavesForTheResult) {
  PanelScene eight;
  eight.Build("Stage08");
  eight.btn->BtnClear();
  EXPECT_TRUE(eight.btn->system_limiter);
  eight.Seconds(1.9);
  EXPECT_TRUE(eight.loads.empty());
  eight.Seconds(0.2);
  EXPECT_EQ(eight.loads, std::vector<std::string>{"Result"});
  EXPECT_FALSE(eight.joint->obj->active_self());
}

TEST_F(BtnTest, TitleButtonUnderSystemLimiterPlaysItsSoundButStays) {
  s.btn->system_limiter = true;
  s.audio.PlayMusic("bgm_stage");
  s.Played();
  s.btn->BtnTitle();
  EXPECT_EQ(s.Played(), std::vector<std::string>{"btn_title"});
  EXPECT_TRUE(s.audio.music().empty());
  s.Seconds(2);
  EXPECT_TRUE(s.loads.empty());
  EXPECT_EQ(RunningLabelled(s.engine, "SceneMove"), 0);
}

TEST_F(BtnTest, TitleButtonLeavesAfterTheOneSecondFade) {
  s.btn->BtnTitle();
  EXPECT_TRUE(s.top_fade->tap_area()->enabled);  // the cover blocks taps from the start
  s.Seconds(0.95);
  EXPECT_TRUE(s.loads.empty());
  s.Seconds(0.1);
  EXPECT_EQ(s.loads, std::vector<std::string>{"Title"});
}

// What each handler does while a scene change runs: only the sounds before its guard.
struct PressDuringSceneMove {
  const char* name;
  void (*press)(BtnManager&);
  const char* sound;  // the one pre-guard sound, "" for none
};

TEST_F(BtnTest, DuringSceneMoveButtonsDoNothingBeyondTheirPreGuardSounds) {
  s.screen->now_screen = 1;
  s.btn->BtnNext();  // stage 3: "Next" behind a 2 s fade
  s.Frames(2);       // past every 0.01 s timer
  s.Played();
  const PressDuringSceneMove cases[] = {
      {"BtnMoveLeft", [](BtnManager& b) { b.BtnMoveLeft(); }, ""},
      {"BtnMoveRight", [](BtnManager& b) { b.BtnMoveRight(); }, ""},
      {"BtnMoveCenter", [](BtnManager& b) { b.BtnMoveCenter(); }, ""},
      {"BtnTap", [](BtnManager& b) { b.BtnTap(); }, ""},
      {"BtnBack", [](BtnManager& b) { b.BtnBack(); }, ""},
      {"BtnClose", [](BtnManager& b) { b.BtnClose(); }, ""},
      {"BtnMenuShow", [](BtnManager& b) { b.BtnMenuShow(); }, ""},
      {"BtnMenuClose", [](BtnManager& b) { b.BtnMenuClose(); }, "btn_cancel"},
      {"BtnHintMenuShow", [](BtnManager& b) { b.BtnHintMenuShow(); }, ""},
      {"BtnHintMenuClose", [](BtnManager& b) { b.BtnHintMenuClose(); }, "btn_cancel"},
      {"BtnHint", [](BtnManager& b) { b.BtnHint(); }, "btn_tap"},
      {"BtnHint2", [](BtnManager& b) { b.BtnHint2(); }, "btn_tap"},
      {"BtnAnswer", [](BtnManager& b) { b.BtnAnswer(); }, "btn_tap"},
      {"BtnHintYes", [](BtnManager& b) { b.BtnHintYes(); }, ""},
      {"BtnHintNo", [](BtnManager& b) { b.BtnHintNo(); }, ""},
      {"BtnClear", [](BtnManager& b) { b.BtnClear(); }, "btn_clear"},
      {"BtnTitle", [](BtnManager& b) { b.BtnTitle(); }, "btn_title"},
      {"BtnStart", [](BtnManager& b) { b.BtnStart(); }, "btn_start"},
      {"BtnStageSelect", [](BtnManager& b) { b.BtnStageSelect(); }, "btn_start"},
      {"BtnSelect", [](BtnManager& b) { b.BtnSelect(); }, "btn_title"},
      {"BtnNext", [](BtnManager& b) { b.BtnNext(); }, "btn_tap"},
      {"BtnRetry", [](BtnManager& b) { b.BtnRetry(); }, "btn_tap"},
      {"BtnOmake", [](BtnManager& b) { b.BtnOmake(); }, "btn_start"},
  };
  for (const auto& c : cases) {
    c.press(*s.btn);
    const std::vector<std::string> want =
        *c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{};
    EXPECT_EQ(s.Played(), want) << c.name;
    s.Frames(1);
  }
  s.btn->BtnItemSelect(std::string_view("ItemBox02"));
  EXPECT_TRUE(s.Played().empty());
  EXPECT_EQ(s.screen->now_screen, 1);
  EXPECT_FALSE(s.menu->obj->active_self());
  EXPECT_FALSE(s.hint->obj->active_self());
  EXPECT_FALSE(s.joint->obj->active_self());
  EXPECT_EQ(RunningLabelled(s.engine, "SceneMove"), 1);
  EXPECT_EQ(RunningLabelled(s.engine, "ShowJoint"), 0);
  EXPECT_TRUE(s.btn->top_limiter && s.btn->bottom_limiter && s.btn->system_limiter &&
              s.btn->item_limiter);
  s.Seconds(2);
  EXPECT_EQ(s.loads, std::vector<std::string>{"Stage04"});
}

TEST_F(BtnTest, AllBtnLimiterLeavesTheClearLimiter) {
  s.btn->AllBtnLimiter(true);
  EXPECT_TRUE(s.btn->top_limiter && s.btn->bottom_limiter && s.btn->system_limiter &&
              s.btn->item_limiter);
  EXPECT_FALSE(s.btn->clear_limiter);
  s.btn->clear_limiter = true;
  s.btn->AllBtnLimiter(false);
  EXPECT_FALSE(s.btn->top_limiter || s.btn->bottom_limiter || s.btn->system_limiter ||
               s.btn->item_limiter);
  EXPECT_TRUE(s.btn->clear_limiter);
}

TEST_F(BtnTest, ATimerRunningWhenTheSceneLocksDoesNotUnlockIt) {
  s.btn->BtnMenuShow();  // top timer running
  EXPECT_TRUE(s.btn->top_limiter);
  s.btn->AllBtnLimiter(true);
  s.Frames(3);
  EXPECT_TRUE(s.btn->top_limiter);
}

struct BoxCase {
  const char* name;
  int number;
};

TEST(BtnItemBox, NumberIsTheDigitsOfTheBoxName) {
  const BoxCase cases[] = {
      {"ItemBox3", 3}, {"item_box_03", 3}, {"Box", 0},        {"", 0},
      {"Box1_2", 12},  {"12Box", 12},      {"ItemBox10", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(BtnManager::BoxNumber(c.name), c.number) << c.name;
}

TEST_F(BtnTest, ItemBoxesAreGuardedByTheTopAndTheItemLimiter) {
  s.btn->item_limiter = true;
  s.btn->BtnItemSelect(std::string_view("ItemBox03"));
  EXPECT_FALSE(s.btn->top_limiter);  // stopped before the action: no relock
  s.btn->item_limiter = false;
  s.btn->top_limiter = true;
  s.btn->BtnItemSelect(std::string_view("ItemBox03"));
  s.btn->top_limiter = false;
  s.btn->BtnItemSelect(std::string_view("ItemBox03"));
  EXPECT_TRUE(s.btn->top_limiter);
  s.Frames(1);
  EXPECT_FALSE(s.btn->top_limiter);
}

TEST_F(BtnTest, MenuCloseFadesOutTheMenuSound) {
  s.btn->BtnMenuShow();
  EXPECT_TRUE(s.menu->obj->active_self());
  EXPECT_TRUE(s.audio.IsPlaying("btn_menu"));
  s.Frames(1);
  s.Played();
  s.btn->BtnMenuClose();
  EXPECT_EQ(s.Played(), std::vector<std::string>{"btn_cancel"});
  s.Seconds(0.35);
  EXPECT_FALSE(s.audio.IsPlaying("btn_menu"));
  EXPECT_FALSE(s.menu->obj->active_self());
}

struct BackKeyCase {
  const char* what;
  bool menu, hint, notice;
  bool taken;  // BackKey handled it (false: the bottom bar's back button gets it)
  bool menu_after, hint_after, notice_after;
  const char* sound;  // played by the key, "" for none
};

TEST_F(BtnTest, TheBackKeyClosesTheTopmostOpenPanelAsItsCloseButtonDoes) {
  const BackKeyCase cases[] = {
      {"no panel: left to the back button", false, false, false, false, false, false, false, ""},
      {"the menu closes", true, false, false, true, false, false, false, "btn_cancel"},
      {"the hint window closes", false, true, false, true, false, false, false, "btn_cancel"},
      {"the no-video notice goes first, the hint window stays", false, true, true, true, false,
       true, false, ""},
  };
  for (const BackKeyCase& c : cases) {
    s.menu->obj->SetActive(c.menu);
    s.hint->obj->SetActive(c.hint);
    s.hint->AdNG->SetActive(c.notice);
    s.Frames(1);
    s.Played();
    EXPECT_EQ(s.btn->BackKey(), c.taken) << c.what;
    s.Frames(1);
    EXPECT_EQ(s.menu->obj->active_self(), c.menu_after) << c.what;
    EXPECT_EQ(s.hint->obj->active_self(), c.hint_after) << c.what;
    EXPECT_EQ(s.hint->AdNG->active_self(), c.notice_after) << c.what;
    const std::vector<std::string> played = s.Played();
    if (*c.sound)
      EXPECT_EQ(Count(played, c.sound), 1) << c.what;
    else
      EXPECT_TRUE(played.empty()) << c.what << ": " << played.size() << " sounds";
  }
  // Under the panel buttons' limiter the key is still the panel's (nothing behind it moves), but
  // the panel stays, as it does for its close button.
  s.menu->obj->SetActive(true);
  s.btn->system_limiter = true;
  EXPECT_TRUE(s.btn->BackKey());
  EXPECT_TRUE(s.menu->obj->active_self());
}

TEST_F(BtnTest, StampOpensTheConfiguredAddress) {
  s.btn->BtnStamp();
  EXPECT_TRUE(s.host.opened.empty());
  s.btn->stamp_url = "https://example.org/stamp";
  s.btn->BtnStamp();
  EXPECT_EQ(s.host.opened, std::vector<std::string>{"https://example.org/stamp"});
}

// Only an https address with a host goes to the browser: no other scheme, no user part, nothing
// that a browser would read as something else.
TEST_F(BtnTest, StampOpensOnlyHttpsAddresses) {
  struct Case {
    const char* url;
    bool opened;
  };
  for (const Case& c :
       {Case{"https://example.org/stamp?id=3#top", true}, Case{"HTTPS://Example.org", true},
        Case{"https://example.org:8443/x", true}, Case{"http://example.org/stamp", false},
        Case{"https://", false}, Case{"https:///path", false}, Case{"javascript:alert(1)", false},
        Case{"file:///etc/passwd", false}, Case{"mailto:a@example.org", false},
        Case{"https://user@example.org/", false}, Case{"https://example.org/a b", false},
        Case{"https://.example.org", false}, Case{" https://example.org", false}}) {
    s.host.opened.clear();
    s.btn->stamp_url = c.url;
    s.btn->BtnStamp();
    EXPECT_EQ(s.host.opened.size(), c.opened ? 1u : 0u) << c.url;
  }
}

// A screen is a tablet's by its shape, either way up; the game's phone-shaped desktop window and
// a wide landscape window are a phone's.
TEST(HostShape, TabletsAreTheScreensCloserToSquareThanAPhone) {
  struct Case {
    Vec2 size;
    bool tablet;
  };
  for (const Case& c :
       {Case{{1080, 1920}, false}, Case{{1920, 1080}, false}, Case{{540, 960}, false},
        Case{{1080, 2400}, false}, Case{{1536, 2048}, true}, Case{{2048, 1536}, true},
        Case{{1600, 2560}, true}, Case{{1000, 1000}, true}, Case{{0, 0}, false}})
    EXPECT_EQ(IsTabletShape(c.size), c.tablet) << c.size.x << "x" << c.size.y;
}

}  // namespace
}  // namespace qm::test
