// The video controller's modes on a one-second clip of ten frames: what each operation sets, how
// each fixed step moves the video, and where it stops (at or past either end of the clip).
#include "flow/video_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/test_scene.h"
#include "support/rgba_clip.h"

namespace qm {
namespace {

std::shared_ptr<const VideoClip> TenFrames() {
  auto c = std::make_shared<test::RgbaClip>();
  c->width = 2;
  c->height = 2;
  for (int i = 0; i < 10; ++i) c->AddFrame(i / 10.0, std::vector<uint8_t>(16, uint8_t(i)));
  c->length = 1.0;
  return c;
}

struct ControllerFixture : test::EngineFixture {
  VideoPlayer* player = nullptr;
  VideoController* controller = nullptr;
  ControllerFixture() {
    Object& o = Make("Movie", Space::UI);
    player = &o.Add<VideoPlayer>();
    player->SetClip(TenFrames());
    controller = &o.Add<VideoController>();
    controller->video_player = player;
  }
};

// After `steps` more fixed steps: the video's time and the controller's state.
struct Check {
  int steps;
  double time;
  const char* mode;
  bool isplaying;
  float speed;
};

TEST(VideoController, EachModeStepsTheVideoAndStopsAtAnEnd) {
  constexpr double s = VideoController::kStep;
  struct Case {
    const char* name;
    std::function<void(VideoController&, VideoPlayer&)> begin;
    std::vector<Check> checks;
  };
  const std::vector<Case> cases = {
      {"reverse at speed 2 goes back twice the step each step and stops at 0",
       [](VideoController& c, VideoPlayer& v) {
         v.SetTime(0.5);
         c.PlayReverse(2);
       },
       // 0.5 is not a whole number of steps of 0.04: the last step passes 0 and lands on it.
       {{0, 0.5, "reverse", true, 2},
        {1, 0.5 - 2 * s, "reverse", true, 2},
        {11, 0.5 - 24 * s, "reverse", true, 2},
        {1, 0, "stop", false, 1},
        {5, 0, "stop", false, 1}}},
      {"forward at speed 1.5 stops at the length",
       [](VideoController& c, VideoPlayer& v) {
         v.SetTime(0.7);
         c.PlayForward(1.5f);
       },
       {{1, 0.7 + 1.5 * s, "forward", true, 1.5f},
        {8, 0.7 + 13.5 * s, "forward", true, 1.5f},
        {2, 1.0, "stop", false, 1},
        {3, 1.0, "stop", false, 1}}},
      {"back jumps to the end and runs backward at the speed it has",
       [](VideoController& c, VideoPlayer& v) {
         v.SetTime(0.2);
         c.Back();
       },
       {{0, 1.0, "back", true, 1},
        {1, 1.0 - s, "back", true, 1},
        {48, 1.0 - 49 * s, "back", true, 1},
        {1, 0, "stop", false, 1}}},
      {"back after a reverse keeps its speed",
       [](VideoController& c, VideoPlayer&) {
         c.PlayReverse(4);
         c.Back();
       },
       {{0, 1.0, "back", true, 4}, {1, 1.0 - 4 * s, "back", true, 4}, {12, 0, "stop", false, 1}}},
      {"pause holds the time",
       [](VideoController& c, VideoPlayer& v) {
         v.SetTime(0.6);
         c.PlayReverse(1);
         c.Step();
         c.Pause();
       },
       {{10, 0.6 - s, "pause", false, 1}}},
      {"stop sends the video to 0 and the speed to 1",
       [](VideoController& c, VideoPlayer& v) {
         v.SetTime(0.6);
         c.PlayForward(3);
         c.Stop();
       },
       {{0, 0, "stop", false, 1}, {10, 0, "stop", false, 1}}},
  };
  for (const Case& c : cases) {
    ControllerFixture f;
    c.begin(*f.controller, *f.player);
    for (const Check& k : c.checks) {
      for (int i = 0; i < k.steps; ++i) f.controller->Step();
      EXPECT_NEAR(f.player->time(), k.time, 1e-9) << c.name;
      EXPECT_EQ(f.controller->play_mode, k.mode) << c.name << " at " << k.time;
      EXPECT_EQ(f.controller->isplaying, k.isplaying) << c.name << " at " << k.time;
      EXPECT_FLOAT_EQ(f.controller->play_speed, k.speed) << c.name << " at " << k.time;
    }
    // The controller moves the video itself; the player does not play on its own meanwhile.
    EXPECT_FALSE(f.player->playing()) << c.name;
  }
}

TEST(VideoController, StartsPausedOnTheFirstFrameAndPlayHandsTheVideoItsOwnClock) {
  ControllerFixture f;
  f.Frames(1);  // the controller's start: play, then pause at once
  EXPECT_TRUE(f.player->shown());
  EXPECT_FALSE(f.player->playing());
  EXPECT_EQ(f.player->frame_index(), 0u);
  EXPECT_EQ(f.controller->play_mode, "stop");

  f.controller->PlayReverse(3);
  f.controller->Play();
  EXPECT_EQ(f.controller->play_mode, "play");
  EXPECT_FLOAT_EQ(f.controller->play_speed, 1);
  EXPECT_TRUE(f.controller->isplaying);
  EXPECT_TRUE(f.player->playing());
  f.Frames(30);
  EXPECT_NEAR(f.player->time(), 0.5, 1e-9);
  f.controller->Stop();
  EXPECT_FALSE(f.player->playing());
  EXPECT_FALSE(f.player->shown());
}

TEST(VideoController, StepsOncePerFixedStepOfGameTime) {
  // Half a second of 60 Hz frames is 25 steps of 0.02 s: at speed 1 the time moves by 0.5.
  ControllerFixture f;
  f.Frames(1);
  f.controller->Back();
  f.Frames(30);
  EXPECT_NEAR(f.player->time(), 0.5, 1e-9);
  EXPECT_EQ(f.controller->play_mode, "back");
}

}  // namespace
}  // namespace qm
