// Drives a scene's video player forward or backward at a chosen speed on a fixed step, for scene
// events to call (buttons, event lists). It owns no clip and draws nothing: the player does.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/video_player.h"
#include "loader/binder.h"

namespace qm {

class VideoController : public Component {
 public:
  static constexpr std::string_view kTypeName = "VideoController";
  // The fixed step the controller moves the video on, in seconds of game time.
  static constexpr double kStep = 0.02;

  VideoPlayer* video_player = nullptr;
  float play_speed = 1;
  bool isplaying = false;
  std::string play_mode = "stop";  // "play", "back", "forward", "reverse", "pause" or "stop"

  static void Bind(VideoController& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  bool WantsUpdate() const override { return true; }
  std::string Describe() const override;

  // Plays the video and pauses it at once, so that its first frame shows.
  Seq Start() override;
  // Runs one Step for each whole kStep of game time that has passed.
  void Update() override;

  // Plays the video normally, at speed 1.
  void Play();
  // Jumps to the clip's end and runs it backward at the current speed.
  void Back();
  // Moves the video forward or backward by `speed` seconds per second, stepped by the controller.
  void PlayForward(float speed);
  void PlayReverse(float speed);
  void Pause();
  // Stops the video (time back to 0) and the controller, speed back to 1.
  void Stop();

  // One fixed step of `dt` seconds: in "back" and "reverse" the time moves back by dt x speed, in
  // "forward" on by as much, held within the clip; at or past either end the controller stops.
  void Step(double dt = kStep);

 private:
  double pending_ = 0;  // game time not yet stepped
};

class ComponentRegistry;
void RegisterVideoController(ComponentRegistry& r);

}  // namespace qm
