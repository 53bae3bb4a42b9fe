// The in-stage panels and the hint window: toolbar layout and buttons, menu and blockers, stage
// number labels, the clear panel's show, hide, save and report, the covers and the hint tabs with
// their rewarded videos.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/panel_components.h"
#include "core/ui_color.h"
#include "net/server_examination.h"
#include "persistence/save_keys.h"
#include "tests/core/panel_fixture.h"

namespace qm::test {
namespace {

class PanelsTest : public ::testing::Test {
 protected:
  // Each test gets its own scene with its own preferences and services. Nothing is in it until
  // Build runs, so pointers such as s.gm are null before that.
  PanelScene s;
  void Build(const std::string& name = "Stage02") { s.Build(name); }
};

// --- toolbar ---

struct SafeAreaCase {
  float safe_y;
  bool use_safe_area;
  // The inset loses its fraction and shifts both edges alike: 44.7 gives -44 for the top edge and
  // -256 - 44 = -300 for the bottom one.
  int top_top, top_bottom;
};

// An inset that is infinite, not a number or negative counts as none, because turning such a float
// into an offset would give nonsense or push the bar off the screen.
TEST_F(PanelsTest, ToolbarOffsetsFollowTheSafeArea) {
  Build();
  const SafeAreaCase cases[] = {
      {44.7f, true, -44, -300},
      {44.7f, false, 0, -256},
      {0, true, 0, -256},
      {std::numeric_limits<float>::infinity(), true, 0, -256},
      {std::numeric_limits<float>::quiet_NaN(), true, 0, -256},
      {-5, true, 0, -256},
  };
  for (const auto& c : cases) {
    s.host.MutableFacts().safe_area.y = c.safe_y;
    s.tool->use_safeArea = c.use_safe_area;
    // RePosition puts back the base offsets, so a case does not build on the shift of the one
    // before. ToolderSetting then applies the safe area on top and lifts the bottom bar by 140,
    // from 256 and 0 to 396 and 140.
    s.tool->RePosition();
    s.tool->ToolderSetting();
    EXPECT_EQ(s.tool->top_offset_top, c.top_top) << c.safe_y << " " << c.use_safe_area;
    EXPECT_EQ(s.tool->top_offset_bottom, c.top_bottom) << c.safe_y;
    EXPECT_EQ(s.tool->bottom_offset_top, 396) << c.safe_y;
    EXPECT_EQ(s.tool->bottom_offset_bottom, 140) << c.safe_y;
    // The bars sit midway between their edges: under the screen's top, above its bottom.
    EXPECT_FLOAT_EQ(s.tool->top.obj->WorldPosition().y, 960 + (c.top_top + c.top_bottom) / 2.f);
    // The middle of 396 and 140 is 268 above the lower edge. For the first case the top bar's
    // middle is 960 + (-44 - 300) / 2 = 788.
    EXPECT_FLOAT_EQ(s.tool->bottom.obj->WorldPosition().y, -960 + 268);
  }
}

TEST_F(PanelsTest, RePositionIgnoresTheSafeArea) {
  Build();
  s.host.MutableFacts().safe_area.y = 80;
  s.tool->RePosition();
  // These are the base values that ToolderSetting starts from; an inset of 80 must not show in
  // them yet.
  EXPECT_EQ(s.tool->top_offset_top, 0);
  EXPECT_EQ(s.tool->top_offset_bottom, -256);
  EXPECT_EQ(s.tool->bottom_offset_top, 256);
  EXPECT_EQ(s.tool->bottom_offset_bottom, 0);
}

TEST_F(PanelsTest, ToolbarInitHidesBarsGroupsAndTextFrame) {
  Build();
  s.tool->Init();
  // The text frame is a child of the bottom bar, so it needs its own flag cleared: otherwise
  // showing the bar again would bring up an empty message window.
  for (Object* o : {s.tool->top.obj, s.tool->bottom.obj, s.tool->move.obj, s.tool->action.obj,
                    s.tool->bottom.text_frame})
    EXPECT_FALSE(o->active_self()) << o->name();
}

struct ActionCase {
  const char* name;
  bool tap, back, close;
};

TEST_F(PanelsTest, ChangeBtnActionShowsOnlyTheNamedButton) {
  Build();
  const ActionCase cases[] = {
      {"tap", true, false, false},  {"back", false, true, false}, {"close", false, false, true},
      {"all", false, false, false}, {"", false, false, false},
  };
  for (const auto& c : cases) {
    // All three start out shown, so the cases with an unknown or empty name prove that the buttons
    // are really hidden and not just left alone.
    for (Object* o : {s.tool->action.btn_tap, s.tool->action.btn_back, s.tool->action.btn_close})
      o->SetActive(true);
    s.tool->ChangeBtnAction(c.name);
    EXPECT_EQ(s.tool->action.btn_tap->active_self(), c.tap) << c.name;
    EXPECT_EQ(s.tool->action.btn_back->active_self(), c.back) << c.name;
    EXPECT_EQ(s.tool->action.btn_close->active_self(), c.close) << c.name;
  }
}

TEST_F(PanelsTest, ChangeBtnModeSwapsTheGroupsAndIgnoresOtherModes) {
  Build();
  s.tool->ChangeBtnMode("action");
  EXPECT_FALSE(s.tool->move.obj->active_self());
  EXPECT_TRUE(s.tool->action.obj->active_self());
  // An unknown mode must keep the present group; hiding both would leave the player without any
  // button.
  s.tool->ChangeBtnMode("other");
  EXPECT_FALSE(s.tool->move.obj->active_self());
  EXPECT_TRUE(s.tool->action.obj->active_self());
  s.tool->ChangeBtnMode("move");
  EXPECT_TRUE(s.tool->move.obj->active_self());
  EXPECT_FALSE(s.tool->action.obj->active_self());
}

TEST_F(PanelsTest, ChangeBtnMoveShowsTheMapsButtons) {
  Build();  // stage 2: the way right from location 4 is still shut
  s.tool->ChangeBtnMove(4);
  EXPECT_TRUE(s.tool->move.btn_left->active_self());
  EXPECT_FALSE(s.tool->move.btn_right->active_self());
  EXPECT_FALSE(s.tool->move.btn_center->active_self());
  s.tool->ChangeBtnMove(0);
  EXPECT_FALSE(s.tool->move.btn_left->active_self());
  EXPECT_TRUE(s.tool->move.btn_center->active_self());
}

TEST_F(PanelsTest, ChangeWindowModeSwapsButtonAndFrameSprites) {
  Build();
  // Both lists are indexed by the window mode: entry 0 is the normal look, entry 1 the event look.
  s.ui->event_tap = {"btn_normal", "btn_event"};
  s.ui->event_anchor = {"frame_normal", "frame_event"};
  s.gm->ChangeWindowMode(1);
  for (Object* o : {s.tool->action.btn_tap, s.tool->action.btn_back, s.tool->action.btn_close})
    EXPECT_EQ(o->Get<Sprite>()->sprite_name, "btn_event");
  EXPECT_EQ(s.tool->bottom.text_frame->Get<Sprite>()->sprite_name, "frame_event");
  s.gm->ChangeWindowMode(0);
  EXPECT_EQ(s.tool->action.btn_tap->Get<Sprite>()->sprite_name, "btn_normal");
  s.gm->ChangeWindowMode(5);  // no such mode: nothing changes
  EXPECT_EQ(s.tool->bottom.text_frame->Get<Sprite>()->sprite_name, "frame_normal");
}

TEST_F(PanelsTest, ChangeWindowModeRecoloursTheActionButtonsWordsKeepingTheirAlpha) {
  Build();
  s.ui->event_tap = {"btn_normal", "btn_event"};
  s.ui->event_anchor = {"frame_normal", "frame_event"};
  // One code has a leading "#" and the other does not; both forms must be read.
  s.ui->event_tap_text = {"2E1A08", "#FFFFFF"};
  std::vector<Label*> words;
  for (Object* b : {s.tool->action.btn_tap, s.tool->action.btn_back, s.tool->action.btn_close}) {
    Object& child = b->CreateChild(b->name() + "Label");
    words.push_back(&child.Add<Label>());
    // Half transparent, so that a recolouring which overwrote the alpha with 1 would be noticed.
    words.back()->color.a = 0.5f;
  }
  s.gm->ChangeWindowMode(1);
  for (Label* l : words) EXPECT_EQ(l->color, (Color{1, 1, 1, 0.5f}));
  s.gm->ChangeWindowMode(0);
  for (Label* l : words) {
    EXPECT_NEAR(l->color.r, 0x2E / 255.f, 1e-6);
    EXPECT_NEAR(l->color.b, 0x08 / 255.f, 1e-6);
    EXPECT_FLOAT_EQ(l->color.a, 0.5f);
  }
  // A code that is not a colour leaves the words as they are.
  s.ui->event_tap_text = {"not a colour", "#FFFFFF"};
  s.gm->ChangeWindowMode(0);
  // The words were dark already, so a bad code that was read as black or white would change the
  // red part from 0x2E / 255, about 0.18.
  EXPECT_NEAR(words[0]->color.r, 0x2E / 255.f, 1e-6);
}

// --- menu and blockers ---

TEST_F(PanelsTest, MenuWithoutACloseUpLowersTheLocationBlockerAgain) {
  Build();
  s.gm->MenuShow();
  EXPECT_TRUE(s.menu->obj->active_self());
  // The menu raises both blockers, since taps must reach neither the town nor a close-up behind
  // it.
  EXPECT_TRUE(s.screen->blocker->active_self());
  EXPECT_TRUE(s.up->blocker->active_self());
  EXPECT_TRUE(s.ads.banner_visible());
  s.gm->MenuClose();
  EXPECT_FALSE(s.menu->obj->active_self());
  EXPECT_FALSE(s.screen->blocker->active_self());
  EXPECT_FALSE(s.up->blocker->active_self());
}

TEST_F(PanelsTest, MenuOverACloseUpLeavesTheLocationBlockerShown) {
  Build();
  s.gm->UpscreenShow("Sc01_Up_Grass", "upscreen");
  // The premise of the test: with no close-up open, the menu would rightly lower the location
  // blocker and the check below would fail for the wrong reason.
  ASSERT_EQ(s.up->now_up, "Sc01_Up_Grass");
  s.gm->MenuShow();
  s.gm->MenuClose();
  // The open close-up raised this blocker before the menu did and still needs it, so closing the
  // menu lowers the close-up blocker alone. Lowering both would let taps through to the town
  // behind the close-up.
  EXPECT_TRUE(s.screen->blocker->active_self());
  EXPECT_FALSE(s.up->blocker->active_self());
  EXPECT_FALSE(s.menu->obj->active_self());
}

TEST_F(PanelsTest, MenuLeavesTheBannerAloneUnderTheAdsLimiter) {
  Build();
  // The limiter is set before the menu opens, as the banner would be requested at that point.
  s.gm->ads_limiter = true;
  s.gm->MenuShow();
  s.gm->MenuClose();
  EXPECT_FALSE(s.ads.banner_visible());
}

// --- stage number labels ---

struct StageLabelCase {
  const char* scene;
  const char* text;
};

// The number comes from the scene name and is padded to two digits, 8 to "08". Stage 0 is a real
// stage and reads "00", not blank.
TEST(PanelsStageLabel, MenuAndJointShowTheStageInTwoDigits) {
  const StageLabelCase cases[] = {{"Stage08", "08"}, {"Stage03", "03"}, {"Stage00", "00"}};
  for (const auto& c : cases) {
    PanelScene s;
    s.Build(c.scene);
    s.ui->InitUI();
    EXPECT_EQ(s.joint->st_num_01->text, c.text) << c.scene;
    EXPECT_EQ(s.menu->st_num_01->text, c.text) << c.scene;
  }
}

// --- covers ---

TEST_F(PanelsTest, SetBlackScreenShowsTheTopCoverOpaque) {
  Build();
  // An inactive cover would stay unseen whatever its alpha, so SetBlackScreen has to switch it on
  // as well as make it opaque.
  s.top_fade->widget().SetActive(false);
  s.ui->SetBlackScreen();
  s.Frames(1);
  EXPECT_TRUE(s.top_fade->widget().active_self());
  EXPECT_FLOAT_EQ(s.top_fade->widget().Get<Sprite>()->color.a, 1);
}

TEST_F(PanelsTest, CoverBlocksTapsFromFadeInToTheEndOfFadeOut) {
  Build();
  TapArea2D& tap = *s.top_fade->tap_area();
  tap.enabled = false;
  const SequenceHandle in = s.gm->Run(s.top_fade->FadeIn(0.5f, 0));
  // True before any frame has run: Run carries the sequence up to its first wait, so no tap can
  // slip in between the call and the next frame.
  EXPECT_TRUE(tap.enabled);
  s.Seconds(0.25);
  const float half = s.top_fade->widget().Get<Sprite>()->color.a;
  // A wide band around one half, since the exact value depends on how the time divides into
  // frames.
  EXPECT_GT(half, 0.3f);
  EXPECT_LT(half, 0.7f);
  s.Seconds(0.3);
  EXPECT_FALSE(in.Running());
  EXPECT_FLOAT_EQ(s.top_fade->widget().Get<Sprite>()->color.a, 1);
  const SequenceHandle out = s.gm->Run(s.top_fade->FadeOut(0.5f, 1));
  s.Seconds(0.45);
  // At 0.45 s of 0.5 s the cover is nearly clear but must still swallow taps; they are let through
  // when the fade has ended, not while it runs.
  EXPECT_TRUE(tap.enabled);
  s.Seconds(0.1);
  EXPECT_FALSE(out.Running());
  EXPECT_FALSE(tap.enabled);
  EXPECT_FLOAT_EQ(s.top_fade->widget().Get<Sprite>()->color.a, 0);
}

// --- clear panel ---

TEST_F(PanelsTest, ClearShowPacesByTheBackgroundTween) {
  Build();
  s.ui->InitUI();
  // Empties the sound record, so that the list compared below holds nothing but what ClearShow
  // starts.
  s.Played();
  const SequenceHandle h = s.gm->Run(s.clear->ClearShow(0));
  EXPECT_TRUE(s.clear->obj->active_self());
  EXPECT_EQ(s.Played(), std::vector<std::string>{"stage_clear"});
  EXPECT_FALSE(s.clear->btn_clear->active_self());
  s.Seconds(0.5);
  // The background tween takes 0.5 s in this scene and the logo waits for it. The logo's own 0.5 s
  // fade follows, and a tap is accepted after that, at 1.0 s.
  EXPECT_TRUE(s.clear->btn_clear->active_self());
  EXPECT_FALSE(s.clear->btn_clear->Get<TapArea2D>()->enabled);
  EXPECT_FALSE(s.clear->prompt->active_self()) << "a prompt to tap before a tap works";
  s.Seconds(0.5);
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(s.clear->btn_clear->Get<TapArea2D>()->enabled);
  EXPECT_TRUE(s.clear->prompt->active_self());
  // Once tapped, the prompt goes at once while the logo fades out.
  s.gm->Run(s.clear->ClearHide_A(1));
  EXPECT_FALSE(s.clear->prompt->active_self());
  // The hide has only just begun: background and logo must fade from the values they reached, 0.6
  // and 1, without a jump.
  EXPECT_FLOAT_EQ(s.clear->bases->Get<Sprite>()->color.a, 0.6f);
  EXPECT_FLOAT_EQ(s.clear->btn_clear->Get<Sprite>()->color.a, 1);
}

TEST_F(PanelsTest, ClearHideWithUnsetPrefsTakesBetweenOnePointFourAndTwoSeconds) {
  Build();
  // The time may fall anywhere between the two bounds, so a single round would prove little.
  for (int round = 0; round < 20; ++round) {
    // The round before ended with the panel hidden, so it is shown again for the next one.
    s.clear->obj->SetActive(true);
    // A negative time asks ClearHide_A to choose one itself. last_hide_time() can be read right
    // after Run, before any frame.
    const SequenceHandle h = s.gm->Run(s.clear->ClearHide_A(-1));
    const float t = s.clear->last_hide_time();
    ASSERT_GE(t, 1.4f);
    ASSERT_LE(t, 2.0f);
    s.Seconds(1.39);
    EXPECT_TRUE(s.clear->obj->active_self()) << t;
    // Runs the rest of the chosen time and one frame more. For t = 1.7 that is 0.31 s plus a
    // frame, after the 1.39 s already passed.
    s.Seconds(t - 1.39 + 1.0 / 60);
    EXPECT_FALSE(h.Running()) << t;
    EXPECT_FALSE(s.clear->obj->active_self()) << t;
    EXPECT_FLOAT_EQ(s.clear->btn_clear->Get<Sprite>()->color.a, 0);
  }
}

TEST_F(PanelsTest, ClearHideReadsItsBoundsAndTakesAGivenTime) {
  Build();
  // With both bounds at 0.5 the choice has a single possible result, so the time can be checked
  // exactly.
  s.prefs.SetFloat(keys::kFadeMin.name, 0.5f);
  s.prefs.SetFloat(keys::kFadeMax.name, 0.5f);
  s.clear->obj->SetActive(true);
  s.gm->Run(s.clear->ClearHide_A(-1));
  EXPECT_FLOAT_EQ(s.clear->last_hide_time(), 0.5f);
  // A time of zero or more is used as given, even outside the stored bounds: 0.25 wins over 0.5.
  s.gm->Run(s.clear->ClearHide_A(0.25f));
  EXPECT_FLOAT_EQ(s.clear->last_hide_time(), 0.25f);
  s.Seconds(0.3);
  EXPECT_FALSE(s.clear->obj->active_self());
}

TEST_F(PanelsTest, StageSaveWritesTheClearAndTheLastStage) {
  Build("Stage03");
  s.clear->StageSave();
  EXPECT_EQ(keys::Read(s.prefs, keys::ClearStage(3)), keys::kClearValue);
  EXPECT_EQ(keys::Read(s.prefs, keys::kLastStage), 3);
  // Clearing stage 3 says nothing about stage 2, so its key must stay absent and not just hold a
  // different value.
  EXPECT_FALSE(keys::Has(s.prefs, keys::ClearStage(2)));
}

TEST(PanelsStageSave, OutsideAStageNothingIsSaved) {
  PanelScene s;
  s.Build("Title");
  s.clear->StageSave();
  // Without a stage number there is nothing sensible to store, and the last stage must not be
  // overwritten with a made-up one.
  EXPECT_FALSE(keys::Has(s.prefs, keys::kLastStage));
}

// The clear report goes to the content server's log root; the time-out and the exact form are
// checked against the reference server (tests/net/clear_log_test.cpp).
ServiceConfig LogServerConfig() {
  ServiceConfig c;
  // Both hosts are the same, so the address the test expects does not depend on which of them is
  // used.
  c.content_host = c.fallback_host = "log.example.org";
  c.and_aid = "42";
  return c;
}

TEST_F(PanelsTest, ServerSendSendsNothingBeforeTheInstallCookie) {
  Build("Stage05");
  const ServiceConfig config = LogServerConfig();
  // The platform keeps a plain pointer to a local of this test. The scene outlives the test body,
  // so the pointer is cleared again at the end.
  s.engine.platform().services = &config;
  const SequenceHandle h = s.gm->Run(s.clear->ServerSend());
  s.Frames(1);
  EXPECT_TRUE(s.http.requested.empty());
  EXPECT_EQ(s.clear->reporter().last_outcome(), ReportOutcome::NotSent);
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(ServerExamination::Recorded(), nullptr);  // nothing was even looked up
  s.engine.platform().services = nullptr;
}

TEST_F(PanelsTest, ServerSendWithoutAContentServerSendsNothing) {
  Build("Stage05");
  // The cookie is in place, which leaves the missing service configuration as the one reason for
  // not sending.
  keys::Write(s.prefs, keys::kCookie, "cookie");
  const SequenceHandle h = s.gm->Run(s.clear->ServerSend());
  s.Frames(1);
  EXPECT_TRUE(s.http.requested.empty());
  EXPECT_EQ(s.clear->reporter().last_outcome(), ReportOutcome::NotSent);
  EXPECT_FALSE(h.Running());
}

TEST_F(PanelsTest, ServerSendPostsTheClearAndReportsTheFailure) {
  Build("Stage05");
  const ServiceConfig config = LogServerConfig();
  s.engine.platform().services = &config;
  keys::Write(s.prefs, keys::kCookie, "cookie");
  const SequenceHandle h = s.gm->Run(s.clear->ServerSend());
  // The request is out before any frame has run. The assertion stops the test if it is not,
  // because the next line reads the first entry.
  ASSERT_EQ(s.http.requested.size(), 1u);
  EXPECT_EQ(s.http.requested[0], "POST https://log.example.org/api/escape/appli_log.php");
  // The offline client fails at once: the watcher ends a frame later, no success is claimed, and
  // the send ends one frame after that.
  s.Frames(1);
  EXPECT_EQ(s.clear->reporter().last_outcome(), ReportOutcome::Failed);
  EXPECT_TRUE(h.Running());
  s.Frames(1);
  EXPECT_FALSE(h.Running());
  s.engine.platform().services = nullptr;
}

// --- colour flash ---

TEST_F(PanelsTest, ColorFlashSwallowsTapsWhileItRuns) {
  Build();
  Object& o = s.engine.active_scene()->Create("Flash", Space::UI);
  o.Add<Sprite>().color = Color{1, 1, 1, 1};
  o.Add<Tween>(TweenKind::Color);
  // Starts switched off, so the checks show that the flash turns it on and hands it back off.
  o.Add<TapArea2D>().enabled = false;
  UI_Color& c = o.Add<UI_Color>();
  c.change_color = Color{1, 0, 0, 1};
  c.Init();
  s.gm->Run(c.ColorChange(0.2f));
  EXPECT_TRUE(c.col2d->enabled);
  s.Seconds(0.22);
  EXPECT_FALSE(c.col2d->enabled);
  // Green tells the two colours apart: it goes from 1 in white to 0 in red, while the red part is
  // 1 in both and would prove nothing.
  EXPECT_FLOAT_EQ(o.Get<Sprite>()->color.g, 0);
  s.gm->Run(c.ColorReturn(0.2f));
  s.Seconds(0.22);
  EXPECT_FLOAT_EQ(o.Get<Sprite>()->color.g, 1);
}

// --- hint window ---

bool Shown(Object* o) {
  // Reads the object's own flag and not its parents', so a view or tab button can count as shown
  // while the window around it is closed.
  return o->active_self();
}

TEST_F(PanelsTest, HintFreshInstallShowsTabZeroWithTheOffer) {
  Build("Stage02");
  s.ui->InitUI();
  s.gm->HintMenuShow();
  EXPECT_TRUE(Shown(s.hint->obj));
  EXPECT_EQ(s.hint->CurrentTab(), 0);
  EXPECT_TRUE(Shown(s.hint->hint_tab[0]));
  EXPECT_FALSE(Shown(s.hint->hint_tab[1]) || Shown(s.hint->hint_tab[2]));
  EXPECT_TRUE(Shown(s.hint->movie_window));
  EXPECT_FALSE(Shown(s.hint->hint_view[0]));
  // A tab's button appears when the tab before it has been unlocked. With nothing unlocked, just
  // tab 0 can be reached.
  EXPECT_TRUE(Shown(s.hint->hint_tab_off[0]));
  EXPECT_FALSE(Shown(s.hint->hint_tab_off[1]));
  EXPECT_FALSE(Shown(s.hint->hint_tab_off[2]));
  EXPECT_TRUE(s.screen->blocker->active_self());
  EXPECT_TRUE(s.ads.banner_visible());
}

TEST_F(PanelsTest, HintVideoUnlocksTabZeroAndItStaysUnlocked) {
  Build("Stage02");
  s.ui->InitUI();
  // The test controller skips the normal start, so the stage number that ends up in the preference
  // keys is set by hand.
  s.gm->stage_num = 2;
  s.hint->SetHintText("first hint", "the answer", "second hint");
  s.gm->HintMenuShow();
  // Makes the video wrapper and runs two frames so that a rewarded video is loaded; without one,
  // the yes button would lead to the AdNG notice.
  s.Videos();
  s.btn->BtnHintYes();
  EXPECT_EQ(s.ads.LastShown(), "rewarded");
  EXPECT_FALSE(keys::Has(s.prefs, keys::Hint(2, 0))) << "nothing before the video ends";
  s.WatchVideo();
  EXPECT_EQ(keys::Read(s.prefs, keys::Hint(2, 0)), keys::kHintUnlocked);
  EXPECT_FALSE(keys::Has(s.prefs, keys::Hint(2, 1)));
  EXPECT_TRUE(Shown(s.hint->hint_view[0]));
  EXPECT_FALSE(Shown(s.hint->movie_window));
  EXPECT_TRUE(Shown(s.hint->hint_tab_off[1]));
  // One video opens the way one tab further. Tab 2 stays shut until tab 1 has been paid for as
  // well.
  EXPECT_FALSE(Shown(s.hint->hint_tab_off[2]));
  EXPECT_EQ(s.hint->hint_label[0]->text, "first hint");

  // Tab 1 still needs its own video.
  s.Frames(1);
  s.btn->BtnHint2();
  EXPECT_TRUE(Shown(s.hint->movie_window));
  EXPECT_FALSE(Shown(s.hint->hint_view[1]));

  // Leaving the stage and coming back: the unlock is read again.
  PanelScene again;
  again.engine.platform().ad_mediation = nullptr;  // the video wrapper is the first scene's
  // Written before the scene is built, as a stored unlock would be on the next visit.
  again.prefs.SetString(keys::Hint(2, 0).name, keys::kHintUnlocked);
  again.Build("Stage02");
  again.ui->InitUI();
  // The button of tab 1 is ready straight after InitUI, before the window has been opened.
  EXPECT_TRUE(Shown(again.hint->hint_tab_off[1]));
  again.gm->HintMenuShow();
  EXPECT_TRUE(Shown(again.hint->hint_view[0]));
  EXPECT_FALSE(Shown(again.hint->movie_window));
}

TEST_F(PanelsTest, HintWithoutVideoShowsAdNGAndUnlocksNothing) {
  struct Case {
    const char* name;
    SimFill fill;
    bool with_sdk;
  };
  // Three ways to have no video: nothing to fill the request, a load that fails, and no ad service
  // at all. The player sees the same notice for each.
  for (const Case& c :
       {Case{"no fill", SimFill::None, true}, Case{"loads fail", SimFill::FailLoad, true},
        Case{"no ad service", SimFill::Ready, false}}) {
    SCOPED_TRACE(c.name);
    PanelScene p;
    if (c.with_sdk)
      p.Videos(c.fill);
    else
      p.engine.platform().ad_mediation = nullptr;
    p.Build("Stage02");
    p.ui->InitUI();
    p.gm->HintMenuShow();
    p.btn->BtnHintYes();
    EXPECT_TRUE(Shown(p.hint->AdNG));
    // A handler left behind would unlock this tab later, on a reward that belongs to something
    // else.
    EXPECT_FALSE(p.hint->subscribed());
    // Opening the window may have shown the banner, which is fine; a rewarded video must not have
    // been shown.
    EXPECT_EQ(p.ads.LastShown(), p.ads.banner_visible() ? "banner" : "none");
    // Leaves time for late callbacks before checking that none of them has unlocked a tab.
    p.Frames(5);
    for (int tab = 0; tab < 3; ++tab) EXPECT_FALSE(keys::Has(p.prefs, keys::Hint(2, tab)));
  }
}

// Stage 2's hint window with tab 0's video playing.
class HintVideoTest : public PanelsTest {
 protected:
  // Videos runs frames so that the load is answered before HintAds asks for a video. With FailShow
  // the load succeeds and just the showing fails, so HintAds gets as far as subscribing.
  void OfferTabZero(SimFill fill = SimFill::Ready) {
    Build("Stage02");
    s.Videos(fill);
    s.ui->InitUI();
    s.gm->HintMenuShow();
    s.hint->HintAds();
  }
  VideoAds& videos() { return VideoAds::Instance(s.engine); }
};

TEST_F(HintVideoTest, HintVideoThatFailsToShowShowsAdNG) {
  OfferTabZero(SimFill::FailShow);
  EXPECT_TRUE(s.hint->subscribed());
  // The failure is not reported inside HintAds but arrives with the following frames, which is why
  // the subscription is still there one line earlier.
  s.Frames(2);
  EXPECT_TRUE(Shown(s.hint->AdNG));
  EXPECT_FALSE(s.hint->subscribed()) << "the handler took itself off";
  EXPECT_EQ(videos().onRewardHandler.Count(), 0u);
  EXPECT_FALSE(keys::Has(s.prefs, keys::Hint(2, 0)));
}

TEST_F(HintVideoTest, HintVideoClosedEarlyLeavesTheOffer) {
  OfferTabZero();
  s.Frames(2);
  ASSERT_TRUE(s.ads.Close());  // before the reward
  s.Frames(30);
  // Closing early is neither a reward nor a failure, so the handler stays and the offer can be
  // taken up again.
  EXPECT_TRUE(s.hint->subscribed());
  EXPECT_TRUE(Shown(s.hint->movie_window));
  EXPECT_FALSE(Shown(s.hint->AdNG));
  EXPECT_FALSE(keys::Has(s.prefs, keys::Hint(2, 0)));
  // A second offer keeps one subscription: the answer unlocks once.
  s.hint->HintAds();
  s.hint->HintAds();
  // Two handlers would both answer one reward: the first would unlock tab 0 and the second tab 1,
  // for a single video.
  EXPECT_EQ(videos().onRewardHandler.Count(), 1u);
  s.WatchVideo();
  EXPECT_EQ(keys::Read(s.prefs, keys::Hint(2, 0)), keys::kHintUnlocked);
  EXPECT_FALSE(Shown(s.hint->hint_tab_off[2])) << "one unlock, not two";
  EXPECT_FALSE(s.hint->subscribed());
}

TEST_F(HintVideoTest, HintRewardAfterTheWindowClosedStillUnlocksTheTabPaidFor) {
  OfferTabZero();
  // The window is closed while the video plays. The reward has still been earned, so the
  // subscription must outlast the window's closing.
  s.gm->HintMenuClose();
  s.WatchVideo();
  EXPECT_EQ(keys::Read(s.prefs, keys::Hint(2, 0)), keys::kHintUnlocked);
}

TEST_F(HintVideoTest, RewardAfterTheWindowIsGoneIsIgnored) {
  OfferTabZero();
  // Unlike closing, destroying the window ends the subscription. A handler that stayed would run
  // on an object that no longer exists when the reward arrives.
  s.hint->owner().Destroy();
  s.Frames(1);
  EXPECT_EQ(videos().onRewardHandler.Count(), 0u) << "the window took its handler with it";
  s.WatchVideo();
  EXPECT_FALSE(keys::Has(s.prefs, keys::Hint(2, 0)));
}

TEST_F(PanelsTest, HintNoReturnsToTabZero) {
  Build("Stage02");
  s.ui->InitUI();
  // Stored after InitUI, so the window has to read the unlocks again when it opens.
  s.prefs.SetString(keys::Hint(2, 0).name, keys::kHintUnlocked);
  s.gm->HintMenuShow();
  // Tab 1 has no unlock yet, so choosing it brings up the offer; declining falls back to tab 0,
  // whose text can be read without a video.
  s.gm->HintTabChange(1);
  EXPECT_TRUE(Shown(s.hint->movie_window));
  s.btn->BtnHintNo();
  EXPECT_EQ(s.hint->CurrentTab(), 0);
  EXPECT_FALSE(Shown(s.hint->movie_window));
  EXPECT_TRUE(Shown(s.hint->hint_view[0]));
}

TEST_F(PanelsTest, HintMissingEntryShowsNoneAfterTheUnlock) {
  Build("Stage02");
  s.ui->InitUI();
  s.hint->SetHintText("None", "None", "None");
  s.prefs.SetString(keys::Hint(2, 0).name, keys::kHintUnlocked);
  s.prefs.SetString(keys::Hint(2, 1).name, keys::kHintUnlocked);
  s.gm->HintMenuShow();
  s.gm->HintTabChange(2);
  s.Videos();
  s.hint->HintAds();
  s.WatchVideo();
  EXPECT_EQ(keys::Read(s.prefs, keys::Hint(2, 2)), keys::kHintUnlocked);
  EXPECT_TRUE(Shown(s.hint->hint_view[2]));
  // A hint without a text does not block the unlock: the reward is stored and the view shows the
  // word "None".
  EXPECT_EQ(s.hint->hint_label[2]->text, "None");
}

TEST_F(PanelsTest, HintLabelGrowsToItsTextAndScrollsBackToTheTop) {
  Build("Stage02");
  s.ui->InitUI();
  std::string long_text;
  // Twenty sentences of nine characters make 180, far more than fit into a label 600 wide and 100
  // high at font size 40.
  for (int i = 0; i < 20; ++i) long_text += "ヒントの文章です。";
  s.hint->SetHintText(long_text, "a", "b");
  Label& l = *s.hint->hint_label[0];
  EXPECT_GT(l.size.y, 100);
  // The tap area has to grow with the label, or the added lower part of the text could not be
  // grabbed for scrolling.
  EXPECT_EQ(l.owner().Get<TapArea2D>()->size, l.size);
  // The label shrinks as well as grows: from a height of 100 to one line, 1.2 times the font size
  // of 40.
  EXPECT_FLOAT_EQ(s.hint->hint_label[1]->size.y, 48);  // one line
  // The player scrolled; opening the tab for the first time lays it out and goes back up.
  l.owner().local_position.y = 900;
  s.prefs.SetString(keys::Hint(2, 0).name, keys::kHintUnlocked);
  s.gm->HintMenuShow();
  s.Seconds(0.05);
  // 300 is the height at which the fixture placed the label, and so the top of the scroll range.
  // OnceMolding then marks the tab as laid out.
  EXPECT_FLOAT_EQ(l.owner().local_position.y, 300);
  EXPECT_TRUE(s.hint->OnceMolding[0]);
}

// --- registration ---

TEST(PanelsRegistry, TypesAndEventMethodsAreRegistered) {
  ComponentRegistry r;
  RegisterPanelComponents(r);
  for (const char* type : {"BtnManager", "UIManager", "UI_Toolbar", "UI_Menu", "UI_Joint",
                           "UI_Clear", "UI_Fade", "UI_Color", "UI_Hint"})
    EXPECT_NE(r.Find(type), nullptr) << type;
  const ComponentType& btn = *r.Find("BtnManager");
  for (const char* m :
       {"BtnMoveLeft", "BtnTap", "BtnItemSelect", "BtnClear", "BtnHintYes", "BtnNext", "BtnStamp"})
    EXPECT_TRUE(btn.methods.count(m)) << m;
  // A check returns the text of the problem, and an empty string means the argument is accepted.
  // An empty box name is refused, as is a fade time that is no number.
  EXPECT_FALSE(btn.arg_checks.at("BtnItemSelect")("").empty());
  EXPECT_TRUE(btn.arg_checks.at("BtnItemSelect")("ItemBox03").empty());
  EXPECT_FALSE(r.Find("UI_Fade")->arg_checks.at("FadeIn")("soon").empty());
}

}  // namespace
}  // namespace qm::test
