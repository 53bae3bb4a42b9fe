/*
 * Checks tweens by stepping a headless engine at a fixed 1/60 s, so each duration converts to a
 * known number of frames. Each test puts a tween on an object, starts it, advances the frames and
 * then reads the driven property from the object or its sprite. The engine's count of playing
 * tweens shows whether a finished or destroyed one has been dropped.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

class TweenTest : public ::testing::Test, public test::EngineFixture {};

// Played forward a tween runs from its start to `to`; played backward from its start it runs
// from `to` to `from`. Either way it lands exactly on the endpoint and stops.
TEST_F(TweenTest, LandsExactlyOnTheEndpointInBothDirections) {
  struct Case {
    bool forward;
    float start, end;
  };
  // At 60 steps a second the 0.5 s run takes 30 frames, so 15 frames reach the midpoint, 0.5, from
  // either end.
  for (Case c : {Case{true, 0.25f, 0.75f}, Case{false, 0.75f, 0.25f}}) {
    Object& o = Make("o");
    auto& s = o.Add<Sprite>();
    auto& t = o.Add<Tween>(TweenKind::Alpha);
    t.SetFrom(0.25f);
    t.SetTo(0.75f);
    t.duration = 0.5f;
    t.PlayFromStart(c.forward);
    EXPECT_FLOAT_EQ(s.color.a, c.start);
    Frames(15);
    EXPECT_NEAR(s.color.a, 0.5f, 0.02f);
    EXPECT_TRUE(t.playing());
    Frames(15);
    EXPECT_FLOAT_EQ(s.color.a, c.end);
    EXPECT_FALSE(t.playing());
    // Further frames must neither overshoot the endpoint nor restart the tween.
    Frames(5);
    EXPECT_FLOAT_EQ(s.color.a, c.end);
    EXPECT_EQ(engine.PlayingTweens(), 0u);
  }
}

TEST_F(TweenTest, EachKindDrivesItsProperty) {
  Object& o = Make("o");
  auto& s = o.Add<Sprite>();
  auto& pos = o.Add<Tween>(TweenKind::Position);
  pos.SetFrom(Vec3{0, 0, 0});
  pos.SetTo(Vec3{1, 2, 3});
  auto& rot = o.Add<Tween>(TweenKind::Rotation);
  rot.SetTo(Vec3{0, 0, 90});
  auto& scl = o.Add<Tween>(TweenKind::Scale);
  scl.SetFrom(Vec3{1, 1, 1});
  scl.SetTo(Vec3{2, 2, 1});
  auto& col = o.Add<Tween>(TweenKind::Color);
  col.SetFrom(Color::White());
  col.SetTo(Color{1, 0, 0, 1});
  for (Tween* t : {&pos, &rot, &scl, &col}) {
    t->duration = 0.1f;
    t->PlayFromStart();
  }
  // 0.1 s is six frames; the extra four let the exact comparisons below rely on the endpoints
  // having been reached.
  Frames(10);
  EXPECT_EQ(o.local_position, (Vec3{1, 2, 3}));
  EXPECT_EQ(o.local_rotation, (Vec3{0, 0, 90}));
  EXPECT_EQ(o.local_scale, (Vec3{2, 2, 1}));
  EXPECT_EQ(s.color, (Color{1, 0, 0, 1}));
}

TEST_F(TweenTest, AnAlphaTweenOnAGroupFadesItsWholeSubtree) {
  Object& bar = Make("bar", Space::UI);
  Object& button = bar.CreateChild("button");
  button.Add<Sprite>();
  auto& t = bar.Add<Tween>(TweenKind::Alpha);
  t.SetFrom(1.f);
  t.SetTo(0.f);
  t.duration = 0.2f;
  t.PlayFromStart();
  // The group has no sprite of its own, so the tween drives the object's alpha, which the button
  // inherits through WorldAlpha.
  Frames(12);
  EXPECT_FLOAT_EQ(bar.alpha, 0.f);
  EXPECT_FLOAT_EQ(button.WorldAlpha(), 0.f);
  EXPECT_TRUE(engine.BuildDrawList().empty() || engine.BuildDrawList()[0].color.a == 0.f);
}

TEST_F(TweenTest, ReversingMidwayTurnsBackFromWhereItIs) {
  Object& o = Make("o");
  auto& t = o.Add<Tween>(TweenKind::Position);
  t.SetFrom(Vec3{0, 0, 0});
  t.SetTo(Vec3{6, 0, 0});
  t.duration = 1;
  t.PlayFromStart();
  Frames(30);
  EXPECT_NEAR(o.local_position.x, 3, 0.01);
  t.PlayReverse();
  Frames(15);
  EXPECT_NEAR(o.local_position.x, 1.5, 0.01);
  // Half a second in, x is 3; 15 frames back bring it to 1.5. The remaining 1.5 needs 15 more, so
  // 20 also check that it stops at 0.
  Frames(20);
  EXPECT_FLOAT_EQ(o.local_position.x, 0);
}

TEST_F(TweenTest, ATweenRestartedWhenItFinishesKeepsPlaying) {
  Object& o = Make("o");
  auto& t = o.Add<Tween>(TweenKind::Position);
  t.SetTo(Vec3{1, 0, 0});
  t.duration = 0.05f;
  int finished = 0;
  t.on_finished.Add({"",
                     "again",
                     "",
                     [&] {
                       // Restarts from inside the finish callback, twice: the engine must not mark
                       // the tween stopped after the callback returns, or the count would stay at
                       // 1.
                       if (++finished < 3) t.PlayFromStart();
                     },
                     {}});
  t.PlayFromStart();
  Frames(30);
  EXPECT_EQ(finished, 3);
  EXPECT_FALSE(t.playing());
}

TEST_F(TweenTest, DestroyingTheObjectOfAPlayingTweenIsSafe) {
  Object& o = Make("o");
  auto& t = o.Add<Tween>(TweenKind::Alpha);
  t.duration = 1;
  t.PlayFromStart();
  Frames(2);
  // Destroyed two frames into a 60-frame run. The tween goes with its object, so afterwards only
  // the engine is asked, not `t`.
  o.Destroy();
  Frames(2);
  EXPECT_EQ(engine.PlayingTweens(), 0u);
}

}  // namespace
}  // namespace qm
