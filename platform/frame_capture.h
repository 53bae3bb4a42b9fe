// Reading the game's own frame back as pixels: what the screenshot takes. The implementation
// decides where the frame comes from (the window's last drawn frame, or the current frame drawn
// off-screen); it neither scales nor stores anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// An image of 8-bit RGB pixels, rows top down, no padding.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3

  bool empty() const { return width <= 0 || height <= 0; }
};

class FrameCapture {
 public:
  virtual ~FrameCapture() = default;
  // The frame as it is on screen now, at the size it is drawn at. False with the reason in
  // `error` when no frame can be read.
  virtual bool Capture(RgbImage* out, std::string* error) = 0;
};

}  // namespace qm
