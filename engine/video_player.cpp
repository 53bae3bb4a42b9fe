/*
 * Takes a decoded clip from a worker thread and turns game time into the picture to show. Awake
 * starts the decode and TakeDecoded collects it: Update polls without blocking, while the playback
 * calls wait. Time changes end in ShowFrameAt, which raises the serial when the picture differs,
 * and pixels converts that picture when asked.
 */
#include "engine/video_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/debug.h"
#include "engine/engine.h"

namespace qm {

namespace {

std::atomic<uint64_t> next_player_id{1};

}  // namespace

VideoPlayer::VideoPlayer() : id_(next_player_id++) {}

std::string VideoPlayer::Describe() const {
  const char* state = playing_ ? "playing" : started_ ? "paused" : "stopped";
  if (!clip_)
    return fmt::format("video={} ({}) {}", clip, pending_.valid() ? "decoding" : "no clip", state);
  return fmt::format("video={} t={:.3f}/{:.3f} frame={} {} order={}", clip, time_, clip_->length,
                     frame_, state, order);
}

void VideoPlayer::Awake() {
  if (clip_ || pending_.valid()) return;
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
  // The decoder outlives every scene (it is the app's); the future's end waits for the thread,
  // so a scene left while its clip decodes waits for that decode before it goes.
  VideoDecoder* decoder = p.video;
  // The task holds copies of the decoder pointer and the path and does not touch the player.
  pending_ = std::async(std::launch::async, [decoder, file] {
    Decoded d;
    d.clip = decoder->Decode(file, &d.error);
    return d;
  });
}

void VideoPlayer::TakeDecoded(bool wait) {
  if (!pending_.valid()) return;
  if (!wait && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // get() leaves the future invalid, so a failed decode is logged once and SetClip has nothing to
  // wait for.
  Decoded d = pending_.get();
  if (!d.clip) {
    Debug::LogErrorFormat("{} (video on \"{}\"; it shows nothing)", d.error, owner().name());
    return;
  }
  SetClip(std::move(d.clip));
}

void VideoPlayer::SetClip(std::shared_ptr<const VideoClip> c) {
  if (pending_.valid()) pending_.wait(), pending_ = {};
  // A clip without frames counts as none, so ShowFrameAt has a picture to look up whenever clip_
  // is set.
  clip_ = c && c->FrameCount() > 0 ? std::move(c) : nullptr;
  converted_ = kNone;
  rgba_.clear();
  rgba_.shrink_to_fit();
  frame_ = picture_ = 0;
  ShowFrameAt(std::min(time_, length()));
  // Raised even if the picture index stays 0, since picture 0 now belongs to another clip.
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
  TakeDecoded(false);
  if (!playing_) return;
  SetTime(time_ + engine().delta_time());
  // SetTime has held the time at length(): at 1.99 s of a 2 s clip, a step of 0.02 gives exactly 2
  // and ends play.
  if (time_ >= length()) playing_ = false;
}

void VideoPlayer::Play() {
  TakeDecoded(true);
  if (time_ >= length()) SetTime(0);
  started_ = true;
  playing_ = clip_ != nullptr;
}

void VideoPlayer::Pause() {
  TakeDecoded(true);
  started_ = true;
  playing_ = false;
}

void VideoPlayer::Stop() {
  TakeDecoded(true);
  playing_ = false;
  started_ = false;
  SetTime(0);
}

void VideoPlayer::SetTime(double t) {
  TakeDecoded(true);
  ShowFrameAt(std::clamp(t, 0.0, length()));
}

void VideoPlayer::ShowFrameAt(double t) {
  time_ = t;
  frame_ = clip_ ? clip_->FrameAt(t) : 0;
  // Frames can share a picture; moving between two such frames leaves the serial and the converted
  // image as they are.
  const size_t picture = clip_ ? clip_->pictures[frame_] : 0;
  if (picture != picture_) {
    picture_ = picture;
    ++serial_;
  }
}

}  // namespace qm
