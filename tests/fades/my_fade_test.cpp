// The two per-frame picture faders: frames to the end of a fade, the self-destruction, the
// completion actions, the chain, InitFade and the time-out log.
#include "fades/my_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fades/fade_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

// The tests put a fader beside a sprite on an object named Pic, set its speed and direction, and
// step a FadeWorld frame by frame until ismyFadeEnd or a frame limit. They compare the picture's
// alpha, which is what shows, with the fader's own alfa, which decides where the next fade starts.
// Direction and end flags are plain fields that the caller sets and clears.
template <class F>
F& Attach(FadeWorld& w, Space space, Color color) {
  Object& o = w.scene().Create("Pic", space);
  // The sprite goes on first, already coloured, so that it is there when the fader is added.
  o.Add<Sprite>().color = color;
  return o.Add<F>();
}

TEST(MyFadeTest, AnOpaqueSpriteFadesOutInThirtyFourFramesAndDestroysItsObjectInThatFrame) {
  FadeWorld w;
  auto& f = Attach<myFadeSprite>(w, Space::World, {0.3f, 0.6f, 0.9f, 1});
  f.speed = 0.03f;
  f.isFadeOut = true;
  f.isFinishDestroy = true;
  int completed = 0;
  f.onCompleteFadeOut = [&] { ++completed; };
  Sprite* sprite = f.picture();
  // After 33 frames alpha is about 1 - 0.99 = 0.01, still above zero; one more step takes it
  // below. The sprite pointer is good only until that frame, which destroys the object.
  w.Frames(33);
  ASSERT_NE(w.engine.Find("Pic"), nullptr);
  EXPECT_GT(sprite->color.a, 0);
  EXPECT_FLOAT_EQ(sprite->color.r, 0.3f);
  EXPECT_EQ(completed, 0);
  w.Frames(1);
  EXPECT_EQ(w.engine.Find("Pic"), nullptr);
  EXPECT_EQ(completed, 1);
}

TEST(MyFadeTest, FramesToTheEndOfAFadeFollowTheStep) {
  struct Case {
    float speed;
    bool out;
    int min_frames, max_frames;
  };
  // A full fade takes 1 / speed frames. Adding 0.01f a hundred times gathers rounding error, hence
  // 99 to 101, while 0.5 is exact and takes 2.
  const std::vector<Case> cases = {
      {0.01f, true, 99, 101}, {0.01f, false, 99, 101}, {0.05f, true, 20, 20}, {0.5f, false, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.speed << (c.out ? " out" : " in"));
    FadeWorld w;
    // The picture starts at the end opposite to its target, so the whole range is crossed.
    auto& f = Attach<myFade>(w, Space::UI, {1, 1, 1, c.out ? 1.f : 0.f});
    f.speed = c.speed;
    (c.out ? f.isFadeOut : f.isFadeIn) = true;
    const int frames = w.FramesUntil([&] { return f.ismyFadeEnd; }, 500);
    EXPECT_GE(frames, c.min_frames);
    EXPECT_LE(frames, c.max_frames);
    EXPECT_FLOAT_EQ(f.picture()->color.a, c.out ? 0.f : 1.f);
    // Without a chain the next fade starts from the other end.
    EXPECT_FLOAT_EQ(f.alfa, c.out ? 1.f : 0.f);
    ASSERT_NE(w.engine.Find("Pic"), nullptr);  // no destruction unless asked
  }
}

TEST(MyFadeTest, AChainKeepsTheFinalAlphaAndTheEventListsRun) {
  FadeWorld w;
  auto& f = Attach<myFade>(w, Space::UI, {1, 1, 1, 1});
  std::vector<std::string> calls;
  f.onCompleteFadeOutEvents.Add({"", "out", "", [&] { calls.push_back("out"); }, ""});
  f.onCompleteFadeInEvents.Add({"", "in", "", [&] { calls.push_back("in"); }, ""});
  f.speed = 0.25f;
  f.fadechain = true;
  f.isFadeOut = true;
  w.FramesUntil([&] { return f.ismyFadeEnd; }, 20);
  EXPECT_LE(f.alfa, 0);
  // The caller turns the fade round by hand. With ismyFadeEnd left true, the next FramesUntil
  // would be satisfied before the fade in had run.
  f.isFadeOut = false;
  f.isFadeIn = true;
  f.ismyFadeEnd = false;
  w.FramesUntil([&] { return f.ismyFadeEnd; }, 20);
  EXPECT_GE(f.alfa, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"out", "in"}));
}

TEST(MyFadeTest, InitFadeClearsThePictureAndTheState) {
  FadeWorld w;
  auto& f = Attach<myFadeSprite>(w, Space::World, {1, 0, 0, 1});
  f.isFadeOut = f.fadechain = f.ismyFadeEnd = true;
  f.InitFade();
  EXPECT_FLOAT_EQ(f.picture()->color.a, 0);
  EXPECT_FLOAT_EQ(f.alfa, 0);
  EXPECT_FALSE(f.isFadeOut || f.isFadeIn || f.ismyFadeEnd || f.fadechain);
  f.isFadeIn = true;
  f.speed = 0.1f;
  // From alpha 0, steps of 0.1 need about ten frames; nine allows for rounding. A fade starting
  // from the old opaque picture would end much sooner.
  EXPECT_GE(w.FramesUntil([&] { return f.ismyFadeEnd; }, 30), 9);
  EXPECT_FLOAT_EQ(f.picture()->color.r, 1);
  EXPECT_FLOAT_EQ(f.picture()->color.a, 1);
}

TEST(MyFadeTest, ATimeOutIsLoggedOncePerTimeoutWhileTheFadeRuns) {
  LogCapture log(true);
  FadeWorld w;
  auto& f = Attach<myFade>(w, Space::UI, {1, 1, 1, 1});
  f.speed = 0.001f;  // 1000 frames
  f.isFadeOut = true;
  // The log comes about every 180 frames: none by frame 179, one by 181, still one by 359 and two
  // by 362. At 0.001 a frame the fade is still running throughout.
  w.Frames(179);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "log: タイムアウト"), 0);
  w.Frames(2);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "log: タイムアウト"), 1);
  EXPECT_TRUE(f.istimeoutFlg);
  w.Frames(178);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "log: タイムアウト"), 1);
  w.Frames(3);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "log: タイムアウト"), 2);
}

}  // namespace
}  // namespace qm::test
