#include "engine/video_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "engine/debug.h"
#include "engine/engine.h"

namespace qm {

namespace {

std::atomic<uint64_t> next_player_id{1};

}  // namespace

VideoPlayer::VideoPlayer() : id_(next_player_id++) {}

std::string VideoPlayer::Describe() const {
  const char* state = playing_ ? "playing" : started_ ? "paused" : "stopped";
  if (!clip_) return fmt::format("video={} (no clip) {}", clip, state);
  return fmt::format("video={} t={:.3f}/{:.3f} frame={} {} order={}", clip, time_, clip_->length,
                     frame_, state, order);
}

void VideoPlayer::Awake() {
  if (clip_) return;
  Platform& p = engine().platform();
  const std::string name = clip + std::string(kExtension);
  if (!p.files) {
    Debug::LogErrorFormat("video clip \"{}\" on \"{}\": no packaged files to read it from", clip,
                          owner().name());
    return;
  }
  const std::filesystem::path file = p.files->DataFolder() / kFolder / name;
  if (!p.video) {
    Debug::LogErrorFormat("{}: cannot play the video on \"{}\": no video decoder", file.string(),
                          owner().name());
    return;
  }
  std::string error;
  std::shared_ptr<const VideoClip> c = p.video->Decode(file, &error);
  if (!c) {
    Debug::LogErrorFormat("{} (video on \"{}\"; it shows nothing)", error, owner().name());
    return;
  }
  SetClip(std::move(c));
}

void VideoPlayer::SetClip(std::shared_ptr<const VideoClip> c) {
  clip_ = c && c->FrameCount() > 0 ? std::move(c) : nullptr;
  converted_ = kNone;
  rgba_.clear();
  rgba_.shrink_to_fit();
  frame_ = picture_ = 0;
  ShowFrameAt(std::min(time_, length()));
  ++serial_;
}

const uint8_t* VideoPlayer::pixels() const {
  if (!clip_) return nullptr;
  if (converted_ != picture_) {
    rgba_.resize(size_t(clip_->width) * clip_->height * 4);
    clip_->PictureRgba(picture_, rgba_.data());
    converted_ = picture_;
    ++conversions_;
  }
  return rgba_.data();
}

void VideoPlayer::Update() {
  if (!playing_) return;
  SetTime(time_ + engine().delta_time());
  if (time_ >= length()) playing_ = false;
}

void VideoPlayer::Play() {
  if (time_ >= length()) SetTime(0);
  started_ = true;
  playing_ = clip_ != nullptr;
}

void VideoPlayer::Pause() {
  started_ = true;
  playing_ = false;
}

void VideoPlayer::Stop() {
  playing_ = false;
  started_ = false;
  SetTime(0);
}

void VideoPlayer::SetTime(double t) {
  ShowFrameAt(std::clamp(t, 0.0, length()));
}

void VideoPlayer::ShowFrameAt(double t) {
  time_ = t;
  frame_ = clip_ ? clip_->FrameAt(t) : 0;
  const size_t picture = clip_ ? clip_->pictures[frame_] : 0;
  if (picture != picture_) {
    picture_ = picture;
    ++serial_;
  }
}

}  // namespace qm
