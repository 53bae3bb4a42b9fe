// Video clips: a packaged clip decoded whole, at load, with its frames' start times, so that any
// time of a clip can be shown at once, forwards or backwards. A clip keeps its pictures in
// whatever compact form its decoder chose and hands out the straight RGBA of one on request; the
// decoding and that conversion are a backend's work. This header holds only the two interfaces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class VideoClip {
 public:
  virtual ~VideoClip() = default;

  std::string file;  // where it was read from, for messages
  int width = 0, height = 0;
  double length = 0;  // seconds: the last frame's start plus one frame's duration
  // One entry per frame in display order: its start time in seconds (the first is 0, each later
  // one above the one before) ...
  std::vector<double> times;
  // ... and the picture it shows. A frame that repeats the picture before it exactly (a held
  // frame) shares its number; pictures are numbered from 0 in the order they first show.
  std::vector<uint32_t> pictures;

  size_t FrameCount() const { return times.size(); }
  size_t PictureCount() const { return pictures.empty() ? 0 : size_t(pictures.back()) + 1; }
  // The frame shown at time `t`: the last one starting at or before it, where a microsecond short
  // counts as reached (sums of frame times run a hair short); the first for a time before 0, the
  // last for one past the end. Only valid when there is at least one frame.
  size_t FrameAt(double t) const;

  // Writes picture `picture` (< PictureCount()) as straight RGBA into `rgba`: width x height x 4
  // bytes, R G B A, rows top down with nothing between them. Not for use from two threads at once.
  virtual void PictureRgba(size_t picture, uint8_t* rgba) const = 0;
  // The bytes the clip's pictures take in memory.
  virtual size_t BytesHeld() const = 0;
};

inline size_t VideoClip::FrameAt(double t) const {
  size_t lo = 0, hi = times.size();  // the answer lies in [lo, hi)
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (times[mid] <= t + 1e-6)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Decodes the whole clip in `file`. Null, with *error naming the file and what went wrong, when
  // it is missing, unreadable, holds no video or has no frame that decodes.
  virtual std::shared_ptr<const VideoClip> Decode(const std::filesystem::path& file,
                                                  std::string* error) = 0;
};

}  // namespace qm
