// A screenshot as the game holds it once loaded: an RGB image with its name and how it is to be
// sampled when drawn. It is plain data; loading, scaling and drawing are elsewhere.
#pragma once

#include <string>

#include "platform/frame_capture.h"

namespace qm {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

struct Texture {
  std::string name;
  RgbImage image;
  FilterMode filter = FilterMode::Point;
  WrapMode wrap = WrapMode::Repeat;

  int width() const { return image.width; }
  int height() const { return image.height; }
};

}  // namespace qm
