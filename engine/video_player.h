// A video clip shown on a scene object like a sprite (at the object's position, size and order),
// played on the game clock. The clip, content/video/<clip>.webm, is decoded whole through the
// platform's decoder on a worker thread from the moment the scene wakes, so that the scene change
// does not wait for it; the first operation that needs the clip before it is there waits for it.
// The player keeps one RGBA image, the picture shown, refilled from the clip only when that
// picture changes. It does not decode or draw anything itself.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "platform/video.h"

namespace qm {

class VideoPlayer : public Component {
 public:
  static constexpr std::string_view kTypeName = "VideoPlayer";
  // Where clips are packaged: <data folder>/video/<clip>.webm.
  static constexpr std::string_view kFolder = "video";
  static constexpr std::string_view kExtension = ".webm";

  std::string clip;       // the clip's name
  Vec2 size{1080, 1920};  // in the object's plane units, like a sprite
  int order = 0;          // sort order among sprites: higher draws later (on top)
  Color color;            // multiplies the frame (alpha included)

  VideoPlayer();
  std::string_view TypeName() const override { return kTypeName; }
  uint32_t Traits() const override { return kDrawable | kImage; }
  bool WantsUpdate() const override { return true; }
  std::string Describe() const override;

  // Starts decoding the clip on a worker thread. A missing decoder, file or a broken clip is
  // logged (when the decode ends) as an error naming the file; the player then has no frames, a
  // length of 0, and shows nothing.
  void Awake() override;
  // Takes the clip once its decode has ended; advances the time by the frame's time while
  // playing; at the end it stays on the last frame.
  void Update() override;

  // Play, Pause, Stop and SetTime first wait for a decode still running (headless runs, whose
  // clock outruns the decode, stay exact).
  // Plays from the current time (from 0 when it is at the end).
  void Play();
  // Holds the current frame, shown.
  void Pause();
  // Not playing, time back to 0, nothing shown until the next Play or Pause.
  void Stop();
  double time() const { return time_; }
  // Moves to `t` seconds, held within [0, length()]; plays on from there if playing.
  void SetTime(double t);
  double length() const { return clip_ ? clip_->length : 0; }
  bool playing() const { return playing_; }
  // Drawn now: playing or paused, with a clip that has frames.
  bool shown() const { return clip_ && started_; }

  // --- what the draw list takes ---
  // The clip (null when none could be loaded) and the frame shown at time().
  const VideoClip* loaded() const { return clip_.get(); }
  size_t frame_index() const { return frame_; }
  // The shown frame's straight RGBA (the clip's width x height x 4 bytes), valid until the frame
  // changes; null without a clip. Its picture is converted on the first call after it changes, so
  // a held frame, or a seek that lands on the same picture, costs nothing.
  const uint8_t* pixels() const;
  // How many pictures pixels() has converted.
  size_t conversions() const { return conversions_; }
  // One id per player, and a serial that changes whenever the picture shown does.
  uint64_t image_id() const { return id_; }
  uint64_t frame_serial() const { return serial_; }

  // Uses an already decoded clip (tests and benchmarks; Awake leaves it alone, and a decode
  // still running is dropped).
  void SetClip(std::shared_ptr<const VideoClip> c);
  // Whether the clip is still being decoded; WaitForClip waits for the decode and takes its clip.
  bool decoding() const { return pending_.valid(); }
  void WaitForClip() { TakeDecoded(true); }

 private:
  void ShowFrameAt(double t);
  // Takes the decoded clip (or logs why there is none). With `wait`, waits for the decode.
  void TakeDecoded(bool wait);
  struct Decoded {
    std::shared_ptr<const VideoClip> clip;
    std::string error;
  };
  std::future<Decoded> pending_;

  std::shared_ptr<const VideoClip> clip_;
  double time_ = 0;
  bool playing_ = false;
  bool started_ = false;  // a Play or Pause since the last Stop
  size_t frame_ = 0;
  size_t picture_ = 0;  // the clip's picture at frame_
  uint64_t id_ = 0;
  uint64_t serial_ = 1;
  // The last picture converted (kNone for none since the clip was set) and its RGBA.
  static constexpr size_t kNone = size_t(-1);
  mutable size_t converted_ = kNone;
  mutable std::vector<uint8_t> rgba_;
  mutable size_t conversions_ = 0;
};

}  // namespace qm
