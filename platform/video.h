// Video clips: a packaged clip decoded whole, at load, into straight RGBA frames with their start
// times (clips are short), so that any time of a clip can be shown at once, forwards or backwards.
// Decoding is a backend's work; this header holds only the decoded clip and the decoder interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct VideoClip {
  std::string file;  // where it was read from, for messages
  int width = 0, height = 0;
  double length = 0;  // seconds: the last frame's start plus one frame's duration
  // One entry per frame in display order: its start time in seconds (the first is 0, each later
  // one above the one before) and its width x height x 4 bytes, R G B A, rows top down.
  std::vector<double> times;
  std::vector<std::vector<uint8_t>> frames;

  size_t FrameCount() const { return frames.size(); }
  // The frame shown at time `t`: the last one starting at or before it, where a microsecond short
  // counts as reached (sums of frame times run a hair short); the first for a time before 0, the
  // last for one past the end. Only valid when there is at least one frame.
  size_t FrameAt(double t) const;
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
