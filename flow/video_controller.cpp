/*
 * Keeps a play state for a video player and moves the player's time itself when the clip runs
 * backward or at a chosen speed. The public calls set the mode, speed and isplaying; Update cuts
 * game time into fixed steps, and Step acts on that state. In "play" the player advances by itself
 * and Step just watches for the ends.
 */
#include "flow/video_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "engine/engine.h"
#include "loader/component_registry.h"

namespace qm {

void VideoController::Bind(VideoController& self, Binder& b) {
  b.Ref("video_player", self.video_player);
  b.Field("play_speed", self.play_speed);
}

std::string VideoController::Describe() const {
  return fmt::format("mode={} speed={:.2f}{}", play_mode, play_speed, isplaying ? " playing" : "");
}

// isplaying stays false here, so Step does nothing until an event starts the video.
Seq VideoController::Start() {
  if (video_player) {
    video_player->Play();
    video_player->Pause();
  }
  return {};
}

// The remainder carries over: a frame of 0.05 s makes two steps and leaves 0.01 s. Time is used up
// while nothing plays as well, so no backlog of steps bursts out when playing starts.
void VideoController::Update() {
  pending_ += engine().delta_time();
  // A hair under a whole step still counts, so that sums of frame times do not lose a step.
  while (pending_ >= kStep - 1e-9) {
    pending_ -= kStep;
    Step(kStep);
  }
}

void VideoController::Play() {
  play_speed = 1;
  isplaying = true;
  play_mode = "play";
  if (video_player) video_player->Play();
}

// Keeps play_speed, so after PlayForward(2) it runs back at 2. The first step moves off the end
// before the end test, so a speed above 0 does not stop at once.
void VideoController::Back() {
  isplaying = true;
  if (video_player) video_player->SetTime(video_player->length());
  play_mode = "back";
}

void VideoController::PlayForward(float speed) {
  isplaying = true;
  play_speed = speed;
  play_mode = "forward";
}

void VideoController::PlayReverse(float speed) {
  isplaying = true;
  play_speed = speed;
  play_mode = "reverse";
}

// The mode is overwritten, so the direction is forgotten: going on takes a new call to Play,
// PlayForward or PlayReverse.
void VideoController::Pause() {
  isplaying = false;
  play_mode = "pause";
  if (video_player) video_player->Pause();
}

void VideoController::Stop() {
  play_speed = 1;
  isplaying = false;
  play_mode = "stop";
  if (video_player) video_player->Stop();
}

void VideoController::Step(double dt) {
  if (!video_player || !isplaying) return;
  const double length = video_player->length();
  double t = video_player->time();
  const bool back = play_mode == "back" || play_mode == "reverse";
  if (back || play_mode == "forward") {
    // For example, "reverse" at speed 2 from 0.03 s gives 0.03 - 0.04 = -0.01, held at 0, which
    // then ends the run.
    t += (back ? -dt : dt) * play_speed;
    // Held within the clip, so that a step past an end lands on it (and stops below).
    t = std::clamp(t, 0.0, length);
    video_player->SetTime(t);
  }
  // Resets the controller's state alone; the player is not told to pause or stop.
  if (t <= 0 || t >= length) {
    isplaying = false;
    play_mode = "stop";
    play_speed = 1;
  }
}

namespace {

std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}
// The whole text must be read as a number: "1.5x" fails at the x, and "-1" fails the range test.
std::string SpeedArg(const std::string& a) {
  float v = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  return ec == std::errc() && p == a.data() + a.size() && !a.empty() && v >= 0
             ? ""
             : "expected a speed (a number, 0 or more)";
}
// from_chars leaves v alone when it reads no number, so the fallback is speed 1.
float Speed(const std::string& a) {
  float v = 1;
  std::from_chars(a.data(), a.data() + a.size(), v);
  return v;
}

}  // namespace

void RegisterVideoController(ComponentRegistry& r) {
  const std::string_view t = VideoController::kTypeName;
  r.Register<VideoController>(std::string(t));
  r.Method<VideoController>(
      t, "Play", [](VideoController& c, const std::string&) { c.Play(); }, NoArg);
  r.Method<VideoController>(
      t, "Back", [](VideoController& c, const std::string&) { c.Back(); }, NoArg);
  r.Method<VideoController>(
      t, "PlayForward", [](VideoController& c, const std::string& a) { c.PlayForward(Speed(a)); },
      SpeedArg);
  r.Method<VideoController>(
      t, "PlayReverse", [](VideoController& c, const std::string& a) { c.PlayReverse(Speed(a)); },
      SpeedArg);
  r.Method<VideoController>(
      t, "Pause", [](VideoController& c, const std::string&) { c.Pause(); }, NoArg);
  r.Method<VideoController>(
      t, "Stop", [](VideoController& c, const std::string&) { c.Stop(); }, NoArg);
}

}  // namespace qm
