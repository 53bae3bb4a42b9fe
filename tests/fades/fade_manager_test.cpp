// The scene transition fader: its cover timings, the loading indicator's dots, the scene change
// it makes and the panel that puts it over the scene, stepped frame by frame on the game clock.
#include "fades/fade_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "tests/fades/fade_fixture.h"

namespace qm::test {
namespace {

// A fader with a cover and, as asked, the three indicator elements, all under its object.
struct Fader {
  // The pointers do not own anything; the scene's objects do. An indicator element that was not
  // asked for stays null.
  FadeManager* fader = nullptr;
  Sprite* cover = nullptr;
  Sprite* picture = nullptr;
  Label* label = nullptr;
  Label* dots = nullptr;
};

Fader MakeFader(Scene& s, bool picture, bool label, bool dots) {
  Fader f;
  Object& root = s.Create("Fader", Space::UI);
  f.cover = &root.CreateChild("Cover").Add<Sprite>();
  f.cover->sprite_name = "white";
  // The cover starts clear and hidden, so a test that finds it shown or opaque knows the fader did
  // it.
  f.cover->color.a = 0;
  f.cover->owner().SetActive(false);
  if (picture) f.picture = &root.CreateChild("NowLoading").Add<Sprite>();
  if (label) f.label = &root.CreateChild("NowLoadingLabel").Add<Label>();
  if (dots) f.dots = &root.CreateChild("NowLoadingDot").Add<Label>();
  FadeManager& m = root.Add<FadeManager>();
  m.cover = f.cover;
  m.nowloading = f.picture;
  m.nowloading_label = f.label;
  m.nowloading_dot = f.dots;
  // Awake comes last, once the cover and the indicator elements are set.
  m.Awake();
  f.fader = &m;
  return f;
}

class FadeManagerTest : public ::testing::Test {
 protected:
  // Declared before the fader because members are initialised in order and MakeFader needs the
  // world's scene.
  FadeWorld world;
  Fader f = MakeFader(world.scene(), true, true, true);
  // Also false when a parent is inactive, unlike active_self, which looks at the cover's own
  // object alone.
  bool CoverShown() const { return f.cover->owner().ActiveInHierarchy(); }
};

// Expected cover alpha after `frames` steps of a fade in of `interval` s (t grows, then alpha).
float FadeInAlpha(int frames, double interval) {
  const double t = frames * FadeWorld::kDt;
  // Keeps a zero interval out of the division: the cover is clear at the start and full after the
  // first step.
  if (interval <= 0) return frames > 0 ? 1.f : 0.f;
  // For 0.25 s, 6 frames give 0.1 / 0.25 = 0.4, 15 give 1, and later frames stay capped there.
  return static_cast<float>(std::min(1.0, t / interval));
}

TEST(FadeManagerAlone, DarklyRaisesTheCoverByFrameTimeOverTheIntervalThenLoadsTheScene) {
  struct Case {
    float interval;
    int frames_to_full;  // steps after the start until the cover is opaque
  };
  const std::vector<Case> cases = {{0, 1}, {0.25f, 15}, {1, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "interval " << c.interval);
    FadeWorld w;
    w.scenes["Next"] = [](Scene& s) { s.Create("NextThing"); };
    Fader fd = MakeFader(w.scene(), false, false, false);
    fd.fader->owner().StartSequence(fd.fader->Darkly("Next", c.interval, nullptr));
    // No frame has been stepped yet: starting the sequence already shows the cover, still clear.
    EXPECT_TRUE(fd.cover->owner().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(fd.cover->color.a, 0);
    // Taken as a baseline, since requests may have been made before the fade; only the difference
    // of one is checked below.
    const uint64_t releases = w.engine.asset_release_requests();
    for (int i = 1; i <= c.frames_to_full; ++i) {
      w.Frames(1);
      EXPECT_NEAR(fd.cover->color.a, FadeInAlpha(i, c.interval), 1e-4) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(fd.cover->color.a, 1);
    // An opaque cover comes first and the scene change after it, so the player does not see the
    // swap.
    EXPECT_EQ(w.engine.ActiveSceneName(), "Test");
    // The loop ends once t passes the interval; the release comes, then the load a frame later.
    const int to_load = w.FramesUntil([&] { return w.engine.ActiveSceneName() == "Next"; }, 10);
    EXPECT_GE(to_load, 1);
    EXPECT_LE(to_load, 3);
    EXPECT_EQ(w.engine.asset_release_requests(), releases + 1);
    // The fader went along with its cover, opaque.
    EXPECT_EQ(FadeManager::Recorded(), fd.fader);
    // The cover can still be read after the change because it is a child of the fader, which
    // outlives the old scene.
    EXPECT_FLOAT_EQ(fd.cover->color.a, 1);
  }
}

TEST_F(FadeManagerTest, DarklyCallsItsActionBeforeTheLoad) {
  world.scenes["Next"] = [](Scene&) {};
  std::string seen;
  f.fader->owner().StartSequence(
      f.fader->Darkly("Next", 0, [&] { seen = world.engine.ActiveSceneName(); }));
  world.FramesUntil([&] { return world.engine.ActiveSceneName() == "Next"; }, 10);
  // "Test" here means that the action ran while the old scene was still active.
  EXPECT_EQ(seen, "Test");
}

TEST(FadeManagerAlone, BrightlyStopsTheIndicatorLowersTheCoverAndHidesIt) {
  struct Case {
    float interval;
    int frames_to_clear;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {0.5f, 30}}) {
    SCOPED_TRACE(::testing::Message() << "interval " << c.interval);
    FadeWorld w;
    Fader fd = MakeFader(w.scene(), true, true, true);
    fd.fader->LoadingStart();
    w.Frames(6);
    // The first dot appears after 4 frames and the second after 9, so 6 frames show one. It proves
    // the indicator was running before Brightly stops it.
    ASSERT_EQ(fd.dots->text, ".");
    fd.fader->owner().StartSequence(fd.fader->Brightly(c.interval));
    // Brightly starts from an opaque cover at once, before any frame.
    EXPECT_FLOAT_EQ(fd.cover->color.a, 1);
    for (int i = 1; i <= c.frames_to_clear; ++i) {
      w.Frames(1);
      EXPECT_NEAR(fd.cover->color.a, 1 - FadeInAlpha(i, c.interval), 1e-4) << "frame " << i;
    }
    EXPECT_FALSE(fd.fader->loading());
    EXPECT_EQ(fd.dots->text, "");
    EXPECT_FALSE(fd.picture->owner().active_self());
    EXPECT_FALSE(fd.label->owner().active_self());
    // The cover is clear by now but its object is still active; it is hidden a little later, hence
    // the short wait that follows.
    EXPECT_TRUE(fd.cover->owner().ActiveInHierarchy());
    w.FramesUntil([&] { return !fd.cover->owner().active_self(); }, 5);
    EXPECT_FALSE(fd.cover->owner().active_self());
    EXPECT_FLOAT_EQ(fd.cover->color.a, 0);
  }
}

TEST_F(FadeManagerTest, TheDotsStepEveryFiveFramesUpToFourThenEmpty) {
  f.fader->LoadingStart();
  EXPECT_TRUE(CoverShown());
  EXPECT_FLOAT_EQ(f.cover->color.a, 1);
  EXPECT_TRUE(f.picture->owner().active_self());
  EXPECT_TRUE(f.label->owner().active_self());
  // The counter starts at 1 and grows once a frame; a dot goes on at every multiple of 5.
  const std::vector<std::pair<int, std::string>> expected = {
      {3, ""},  {4, "."}, {8, "."},  {9, ".."},    {14, "..."}, {19, "...."}, {23, "...."},
      {24, ""}, {28, ""}, {29, "."}, {44, "...."}, {49, ""},    {54, "."}};
  int stepped = 0;
  for (const auto& [frames, text] : expected) {
    // The table counts frames from the start, so only the difference from the last row is stepped.
    world.Frames(frames - stepped);
    stepped = frames;
    // After 4 frames the counter is 5 and the first dot goes on; after 19 it is 20 and there are
    // four. At 25, after 24 frames, the text empties, and the cycle repeats every 25 frames: one
    // dot at 29 and again at 54.
    EXPECT_EQ(f.dots->text, text) << "after " << frames << " frames";
  }
  EXPECT_TRUE(f.fader->loading());  // it never ends by itself
}

TEST(FadeManagerAlone, WithoutADotLabelTheIndicatorShowsPictureAndLabelOnly) {
  FadeWorld w;
  Fader fd = MakeFader(w.scene(), true, true, false);
  fd.fader->LoadingStart();
  w.Frames(30);
  EXPECT_TRUE(fd.fader->loading());
  EXPECT_TRUE(fd.picture->owner().active_self());
  EXPECT_TRUE(fd.label->owner().active_self());
}

TEST(FadeManagerAlone, DotsNeedThePictureOrTheLabel) {
  FadeWorld w;
  Fader fd = MakeFader(w.scene(), false, false, true);
  fd.fader->LoadingStart();
  // A running indicator would show one dot after 30 frames, so the empty text below means that the
  // dots never started.
  w.Frames(30);
  EXPECT_EQ(fd.dots->text, "");
}

TEST_F(FadeManagerTest, LoadingStopWithoutARunningIndicatorOnlyHidesAndEmpties) {
  f.cover->owner().SetActive(true);
  // An in-between alpha, so that any write to the cover by LoadingStop would show; lowering and
  // hiding it is left to Brightly.
  f.cover->color.a = 0.4f;
  f.dots->text = "..";
  f.fader->LoadingStop();
  EXPECT_FALSE(f.picture->owner().active_self());
  EXPECT_FALSE(f.label->owner().active_self());
  EXPECT_EQ(f.dots->text, "");
  EXPECT_TRUE(CoverShown());
  EXPECT_FLOAT_EQ(f.cover->color.a, 0.4f);
  EXPECT_FALSE(f.fader->loading());
}

TEST_F(FadeManagerTest, LoadLevelChangesTheSceneAndLeavesTheCoverHiddenAndTheIndicatorStopped) {
  world.scenes["Next"] = [](Scene& s) { s.Create("NextThing"); };
  // Started first so that the checks at the end prove LoadLevel stops an indicator already
  // running.
  f.fader->LoadingStart();
  SequenceHandle trans = f.fader->LoadLevel("Next", 0.5f, 0.5f);
  EXPECT_TRUE(trans.Running());
  const int frames = world.FramesUntil([&] { return !trans.Running(); }, 400);
  // 0.5 s in, the release frame, 0.5 s out and the closing frames.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 68);
  EXPECT_EQ(world.engine.ActiveSceneName(), "Next");
  EXPECT_FALSE(f.cover->owner().active_self());
  EXPECT_FLOAT_EQ(f.cover->color.a, 0);
  EXPECT_FALSE(f.fader->loading());
  EXPECT_EQ(f.dots->text, "");
}

TEST_F(FadeManagerTest, SetActiveShowsTheCoverAtTheAlphaAndFalseHidesIt) {
  FadeManager::SetActive(world.engine, true, 0.3f);
  EXPECT_TRUE(CoverShown());
  EXPECT_FLOAT_EQ(f.cover->color.a, 0.3f);
  // The alpha is written even when hiding, so the cover keeps 0.7 although it is no longer shown.
  FadeManager::SetActive(world.engine, false, 0.7f);
  EXPECT_FALSE(CoverShown());
  EXPECT_FLOAT_EQ(f.cover->color.a, 0.7f);
}

TEST_F(FadeManagerTest, TheFaderGetsAPanelOfDepthFiftySoItsCoverDrawsOverTheScene) {
  ASSERT_NE(f.fader->owner().Get<UIPanel>(), nullptr);
  EXPECT_EQ(f.fader->owner().Get<UIPanel>()->depth, FadeManager::kPanelDepth);
  Object& button = world.scene().Create("Button", Space::UI);
  button.Add<Sprite>().sprite_name = "button";
  // The cover has no order set and still comes out later in the list, because the panel's depth
  // decides before a sprite's order does.
  button.Get<Sprite>()->order = 500;  // high order, but under no panel
  FadeManager::SetActive(world.engine, true, 1);
  f.fader->LoadingStop();  // the loading picture off: the cover alone
  const std::vector<DrawItem> list = world.engine.BuildDrawList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "button");
  EXPECT_EQ(list[1].name, "white");
}

TEST(FadeManagerAlone, AFaderWithAPanelOfItsOwnKeepsIt) {
  FadeWorld w;
  Object& root = w.scene().Create("Fader", Space::UI);
  root.Add<UIPanel>().depth = 7;
  FadeManager& m = root.Add<FadeManager>();
  // Awake adds a panel only when the object has none, so this one keeps its depth of 7 instead of
  // getting 50.
  m.Awake();
  int panels = 0;
  // The comparison adds 1 for each component that is a UIPanel, so a second panel beside the first
  // would be counted.
  for (const auto& c : root.components()) panels += dynamic_cast<UIPanel*>(c.get()) != nullptr;
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(root.Get<UIPanel>()->depth, 7);
}

TEST_F(FadeManagerTest, ASecondFaderDestroysItsObjectAndTheFirstSurvivesSceneChanges) {
  world.scenes["Next"] = [](Scene& s) {
    Object& dup = s.Create("Fader2", Space::UI);
    // Awake is not called by hand here: the engine runs it after the load, and the second fader
    // then finds one already recorded.
    dup.Add<FadeManager>();
  };
  world.engine.LoadScene("Next");
  // LoadScene takes effect while stepping, not at the call, so frames must pass before the
  // duplicate exists and is destroyed.
  world.Frames(2);
  EXPECT_EQ(FadeManager::Recorded(), f.fader);
  EXPECT_EQ(world.engine.Find("Fader2"), nullptr);
  EXPECT_EQ(world.engine.Find("Fader"), &f.fader->owner());
}

}  // namespace
}  // namespace qm::test
