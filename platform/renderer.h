// Drawing: the engine hands the renderer one list of sprites, labels and images (a video's frame)
// per drawn frame, back to front, in reference-screen pixels. The renderer decides how a sprite
// name looks; an image brings its own pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace qm {

struct DrawItem {
  enum Kind : uint8_t { Sprite, Label, Image } kind = Sprite;
  std::string_view name;  // sprite name, label text or image name (valid until the next frame)
  Vec2 center;            // reference-screen pixels, origin top left, y down
  Vec2 size;              // reference-screen pixels
  float rotation = 0;     // degrees, counter-clockwise
  Color color;            // alpha already multiplied by group alphas
  int alignment = 0;      // labels: 0 left, 1 centre, 2 right
  float font_size = 0;    // labels: reference pixels
  // Images: straight RGBA pixels, rows top down, owned by the object drawn (valid until the next
  // frame); one texture is kept per image_id, and refilled only when image_serial changes.
  const uint8_t* pixels = nullptr;
  int pixels_w = 0, pixels_h = 0;
  uint64_t image_id = 0;
  uint64_t image_serial = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw(const std::vector<DrawItem>& items) = 0;
};

}  // namespace qm
