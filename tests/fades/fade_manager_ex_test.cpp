// The immediate-mode fader: which scene changes show an interstitial (and when the reveal
// starts), the white fade of the bonus scene, the image fade-out, the cover and the debug panel it
// draws in the immediate-mode pass.
#include "fades/fade_manager_ex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_banner.h"
#include "ads/video_ads.h"
#include "core/game_manager.h"
#include "core/scene_objects.h"
#include "engine/tap_area.h"
#include "tests/fades/fade_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

// A scene controller that runs no start sequence: only its stage number matters here.
class StageController : public GameManager {
 public:
  // An empty sequence in place of the base class's start, so loading a stage only creates the
  // controller.
  Seq Start() override { return {}; }
};

// Scenes named "StageNN" get a controller (whose stage number comes from the name), "Registry7"
// only a stage registry with stage 7, any other name neither.
void AddScene(FadeWorld& w, const std::string& name) {
  // The name is captured by value because the builder runs later, on each load, when the reference
  // passed to AddScene may be gone. rfind with position 0 matches only at the start of the name,
  // so it acts as a prefix test.
  w.scenes[name] = [name](Scene& s) {
    if (name.rfind("Stage", 0) == 0) s.Create("Controller").Add<StageController>();
    if (name == "Registry7") s.Create("Keeper").Add<StageManager>().stageno = 7;
  };
}

struct ExWorld {
  // FadeWorld first loads this scene with an empty builder. AddScene replaces the builder, and the
  // second load is what gives the scene its controller. The fader's host sits in the persistent
  // scene so that it survives the changes it makes.
  explicit ExWorld(const std::string& first) : w(first) {
    AddScene(w, first);
    w.engine.LoadSceneNow(first);
    Object& host = w.engine.persistent_scene().Create("FadeManagerEx");
    fader = &host.Add<FadeManagerEx>();
    fader->Awake();
  }
  FadeWorld w;
  FadeManagerEx* fader = nullptr;
  // Frames until the cover is no longer drawn.
  int FramesToIdle(int limit = 600) {
    // Returns -1 when the cover is still up after the limit, which is why callers compare the
    // result with 0 or more.
    return w.FramesUntil([&] { return !fader->isFading; }, limit);
  }
};

TEST(FadeManagerExTest, TheScenesLeftAndTheStageArrivedAtDecideTheInterstitial) {
  struct Case {
    std::string from, to;
    bool shown;
  };
  // Title to Stage05 and Stage04 to Stage05 arrive at the same stage, so the scene left makes the
  // difference. Stage08 to Stage09 shows that leaving a stage is not enough by itself. Registry7
  // has no controller: its number comes from the StageManager.
  const std::vector<Case> cases = {
      {"Stage04", "Stage05", true},   {"Stage01", "Stage08", true},
      {"Stage05", "Stage10", true},   {"Title", "Stage05", false},
      {"Select", "Stage06", false},   {"Ending", "Stage07", false},
      {"Stage05", "Stage04", false},  {"Stage08", "Stage09", false},
      {"Stage06", "Plain", false},  // no controller and no registry: stage -1
      {"Stage06", "Registry7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    // A new world for each case, so no open video, subscription or recorded scene name carries
    // over.
    ExWorld x(c.from);
    AddScene(x.w, c.to);
    // Must come before LoadScene: its two frames let the simulated network answer the load, so
    // that an interstitial is ready when the fader asks.
    x.w.Videos();
    AdBanner::Show(x.w.engine);
    ASSERT_TRUE(x.w.ads.banner_visible());
    x.fader->LoadScene(c.to, 0.5f);
    EXPECT_EQ(x.fader->OldScene, c.from);
    // No frame has been stepped since LoadScene, so the banner is hidden by the call itself and
    // not later in the fade.
    EXPECT_FALSE(x.w.ads.banner_visible());
    // Stops at whichever comes first, the video or the end of the fade. The fade needs about 30
    // frames to close and 60 to reveal, well inside 300.
    x.w.FramesUntil([&] { return x.w.showing() || !x.fader->isFading; }, 300);
    EXPECT_EQ(x.fader->NowScene, c.to);
    EXPECT_EQ(x.w.showing(), c.shown);
    // The simulated video stays up until closed, and the cover with it, so without this the wait
    // below would run out and return -1.
    if (c.shown) x.w.ads.Close();
    EXPECT_GE(x.FramesToIdle(), 0);
  }
}

TEST(FadeManagerExTest, TheRevealStartsOnlyWhenTheInterstitialClosesOrFails) {
  struct Case {
    SimFill fill;  // ready: the player closes it after a while; fail-show: it never comes up
    std::string log;
  };
  for (const Case& c : std::vector<Case>{{SimFill::Ready, "Interstitial動画再生 Close。"},
                                         {SimFill::FailShow, "Interstitial動画再生できません。"}}) {
    SCOPED_TRACE(c.log);
    LogCapture log(true);
    ExWorld x("Stage04");
    AddScene(x.w, "Stage05");
    x.w.Videos(c.fill);
    x.fader->LoadScene("Stage05", 0.25f);
    ASSERT_GE(x.w.FramesUntil([&] { return x.fader->NowScene == "Stage05"; }, 100), 0);
    if (c.fill == SimFill::Ready) {
      ASSERT_TRUE(x.w.showing());
      EXPECT_TRUE(x.fader->isInterstitial);
      // 90 frames outlast the whole 60-frame reveal, so an alpha still at 1 means the reveal has
      // not begun.
      x.w.Frames(90);  // however long the video runs, the cover stays up
      EXPECT_TRUE(x.fader->isFading);
      EXPECT_FLOAT_EQ(x.fader->fadeAlpha, 1);
      x.w.ads.Close();
    }
    // The change was started with 0.25 s, or 15 frames, yet the reveal takes 60: it does not
    // follow the interval given to LoadScene.
    const int reveal = x.FramesToIdle();
    EXPECT_GE(reveal, 60);  // the fixed 1 s reveal, frame by frame
    EXPECT_LE(reveal, 64);
    EXPECT_FALSE(x.fader->isInterstitial);
    // The fader takes its handler off again after both outcomes; one left behind would be called
    // again by the next interstitial.
    EXPECT_EQ(VideoAds::Instance(x.w.engine).onInterstitialHandler.Count(), 0u);
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), "log: " + c.log),
              log.lines().end());
  }
}

TEST(FadeManagerExTest, WithNoInterstitialReadyTheRevealStartsAtOnceAndTakesOneSecond) {
  LogCapture log(true);
  ExWorld x("Stage04");
  AddScene(x.w, "Stage05");
  x.w.Videos(SimFill::None);
  x.fader->LoadScene("Stage05", 2.0f);
  // Closing follows the interval given, here 2 s or 120 frames. A timeout returns -1 and fails the
  // same check.
  ASSERT_GE(x.w.FramesUntil([&] { return x.fader->NowScene == "Stage05"; }, 300), 120);
  EXPECT_EQ(x.w.interstitials_shown, 0);
  // One second, whatever the change was started with.
  std::vector<float> alphas;
  while (x.fader->isFading && alphas.size() < 200) {
    alphas.push_back(x.fader->fadeAlpha);
    x.w.Frames(1);
  }
  EXPECT_GE(alphas.size(), 60u);
  EXPECT_LE(alphas.size(), 62u);
  // Equal neighbours are allowed; the cover must only never grow darker again during the reveal.
  for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]);
  EXPECT_NEAR(alphas[30], 0.5f, 0.03f);
  EXPECT_NE(
      std::find(log.lines().begin(), log.lines().end(), "log: インタースティシャル動画在庫なし"),
      log.lines().end());
}

TEST(FadeManagerExTest, TheCoverIsDrawnOverEverythingAtFadeAlphaInTheImmediatePass) {
  ExWorld x("Stage01");
  AddScene(x.w, "Stage02");
  Object& widget = x.w.scene().Create("Widget", Space::UI);
  // A high order within the scene, to show that sorting among sprites cannot lift a widget above
  // the immediate pass.
  widget.Add<Sprite>().order = 1000;
  x.fader->LoadScene("Stage02", 1);
  x.w.Frames(30);
  ASSERT_EQ(x.w.engine.gui().items().size(), 1u);
  const DrawItem& cover = x.w.engine.gui().items()[0];
  EXPECT_EQ(cover.kind, DrawItem::Fill);
  // Centred at (540, 960) with a size of 1080 x 1920, the fill covers the screen from corner to
  // corner.
  EXPECT_EQ(cover.center, (Vec2{540, 960}));
  EXPECT_EQ(cover.size, (Vec2{1080, 1920}));
  EXPECT_FLOAT_EQ(cover.color.r, 0);
  EXPECT_FLOAT_EQ(cover.color.a, x.fader->fadeAlpha);
  EXPECT_GT(cover.color.a, 0.3f);
  const std::vector<DrawItem> list = x.w.engine.BuildDrawList();
  ASSERT_FALSE(list.empty());
  // The last item in the list is drawn on top.
  EXPECT_EQ(list.back().kind, DrawItem::Fill);
}

TEST(FadeManagerExTest, ALoadThatFailsRevealsTheSceneStillThereAndSaysWhy) {
  LogCapture log;
  ExWorld x("Stage03");
  // "Nowhere" was not registered, so the scene builder returns null and the engine keeps the scene
  // it has.
  x.fader->LoadScene("Nowhere", 0.1f);
  // Six frames would close the cover, so reaching 60 shows that the full reveal still runs after
  // the failed load.
  EXPECT_GE(x.FramesToIdle(), 60);
  EXPECT_EQ(x.w.engine.ActiveSceneName(), "Stage03");
  bool warned = false;
  for (const std::string& l : log.lines()) warned |= l.find("\"Nowhere\"") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST(FadeManagerExTest, TheMiniFadeIsWhiteAndSlidesTheScreenInFromBelow) {
  ExWorld x("Stage02");
  x.w.scenes["Mini"] = [](Scene& s) {
    Object& ui = s.Create("UI", Space::UI);
    ui.CreateChild("Screen");
  };
  x.fader->MiniLoadScene("Mini", 1);
  EXPECT_EQ(x.fader->fadeColor, Color::White());
  EXPECT_TRUE(x.fader->isFading);
  ASSERT_GE(x.w.FramesUntil([&] { return x.w.engine.ActiveSceneName() == "Mini"; }, 90), 59);
  Object* screen = x.w.engine.Find("Screen");
  ASSERT_NE(screen, nullptr);
  x.w.Frames(1);  // the handler runs in the first frame of the new scene
  // The slide goes from -1000 to 0 in 60 frames, about 17 units each, so a tolerance of 40 allows
  // for a little over two frames.
  EXPECT_NEAR(screen->local_position.y, -1000, 40);
  x.w.Frames(30);
  EXPECT_NEAR(screen->local_position.y, -500, 40);
  // Depth moves along with the height, from 0 to 10, so it is at 5 halfway.
  EXPECT_NEAR(screen->local_position.z, 5, 0.4f);
  EXPECT_EQ(x.fader->fadeColor, Color::White());
  x.w.Frames(40);
  EXPECT_EQ(screen->local_position, (Vec3{0, 0, 10}));
  EXPECT_FALSE(x.fader->isFading);
  // The white lasts for this change only; black is put back at the end, so a later LoadScene does
  // not fade in white.
  EXPECT_EQ(x.fader->fadeColor, Color::Black());
}

TEST(FadeManagerExTest, AnImageFadeOutDrawsTheCoverAndRaisesTheEventToItsSubscribers) {
  ExWorld x("Stage01");
  Object& img = x.w.scene().Create("Image", Space::UI);
  Sprite& sprite = img.Add<Sprite>();
  sprite.color = {0.2f, 0.4f, 0.6f, 1};
  // Set apart from the sprite's alpha to show that they are independent: the cover is drawn at
  // this value while the image fades from 1 to 0.
  x.fader->fadeAlpha = 0.25f;
  int first = 0, second = 0;
  x.fader->CompleteFadeOutHandler.Subscribe([&] { ++first; });
  const int gone = x.fader->CompleteFadeOutHandler.Subscribe([&] { ++second; });
  x.fader->CompleteFadeOutHandler.Unsubscribe(gone);
  x.fader->FadeOutImage(&sprite, 0.5f);
  x.w.Frames(15);
  // 15 of the 30 frames bring alpha from 1 to one half. Only alpha moves; red and blue keep their
  // values.
  EXPECT_NEAR(sprite.color.a, 0.5f, 0.04f);
  EXPECT_FLOAT_EQ(sprite.color.r, 0.2f);
  EXPECT_FLOAT_EQ(sprite.color.b, 0.6f);
  ASSERT_EQ(x.w.engine.gui().items().size(), 1u);
  EXPECT_FLOAT_EQ(x.w.engine.gui().items()[0].color.a, 0.25f);
  x.w.Frames(20);
  EXPECT_FLOAT_EQ(sprite.color.a, 0);
  EXPECT_FALSE(x.fader->isFading);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(x.w.engine.gui().items().empty() || !x.fader->isFading);
}

TEST(FadeManagerExTest, AnImageThatGoesMidwayEndsItsFadeOutAllTheSame) {
  ExWorld x("Stage01");
  Object& img = x.w.scene().Create("Image", Space::UI);
  Sprite& sprite = img.Add<Sprite>();
  int completed = 0;
  x.fader->CompleteFadeOutHandler.Subscribe([&] { ++completed; });
  x.fader->FadeOutImage(&sprite, 0.5f);
  x.w.Frames(10);
  img.Destroy();
  // 20 frames of the fade were left when the image went, so 40 reach its end. The event must still
  // be raised once, or a listener waiting on it would never go on.
  x.w.Frames(40);
  EXPECT_FALSE(x.fader->isFading);
  EXPECT_EQ(completed, 1);
}

TEST(FadeManagerExTest, TheDebugPanelListsTheScenesAndItsButtonTakesThePointer) {
  ExWorld x("Stage01");
  AddScene(x.w, "Title");
  int scene_taps = 0;
  // A button over the whole screen, beneath the panel, so a tap the panel does not take is counted
  // here.
  Object& under = x.w.scene().Create("Under", Space::UI);
  under.Add<TapArea2D>().size = {1080, 1920};
  under.Add<Button>().on_click.Add({"Under", "Tap", "", [&] { ++scene_taps; }, ""});
  x.fader->DebugMode = true;
  x.fader->debug_scenes = {"Title", "Stage01"};
  // The panel's items and buttons exist only after a frame has run the immediate-mode pass.
  x.w.Frames(1);
  std::vector<std::string> texts;
  for (const DrawItem& d : x.w.engine.gui().items())
    if (d.kind == DrawItem::Label) texts.emplace_back(d.name);
  EXPECT_EQ(texts, (std::vector<std::string>{"Fade Manager(Debug Mode)", "Current Scene : Stage01",
                                             "Load Level", "Title", "Load Level", "Stage01"}));
  ASSERT_EQ(x.w.engine.gui().buttons().size(), 2u);
  const GuiRect first = x.w.engine.gui().buttons()[0];
  EXPECT_EQ(first.x, 20);
  EXPECT_EQ(first.y, 55);
  EXPECT_EQ(x.w.engine.gui().buttons()[1].y, 80);
  // The box is 25 a scene + 50 high.
  EXPECT_EQ(x.w.engine.gui().items()[0].size, (Vec2{300, 100}));

  auto tap = [&](Vec2 at) {
    // Press and release each get a frame of their own, so the engine sees both edges of the tap.
    x.w.engine.SetPointer(true, at);
    x.w.Frames(1);
    x.w.engine.SetPointer(false, at);
    x.w.Frames(1);
  };
  // Away from the panel's buttons the scene has the pointer.
  tap({700, 1500});
  EXPECT_EQ(scene_taps, 1);
  EXPECT_FALSE(x.fader->isFading);
  // On "Load Level" the pass has it, and the change starts.
  tap({first.x + 50, first.y + 10});
  EXPECT_EQ(scene_taps, 1);
  EXPECT_TRUE(x.fader->isFading);
  EXPECT_EQ(x.fader->OldScene, "Stage01");
  x.FramesToIdle();
  EXPECT_EQ(x.w.engine.ActiveSceneName(), "Title");
}

}  // namespace
}  // namespace qm::test
