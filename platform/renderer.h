// Drawing: the engine hands the renderer one list of sprites and labels per drawn frame, back to
// front, in reference-screen pixels. The renderer decides how a sprite name looks.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace qm {

struct DrawItem {
  enum Kind : uint8_t { Sprite, Label } kind = Sprite;
  std::string_view name;  // sprite name or label text (valid until the next frame)
  Vec2 center;            // reference-screen pixels, origin top left, y down
  Vec2 size;              // reference-screen pixels
  float rotation = 0;     // degrees, counter-clockwise
  Color color;            // alpha already multiplied by group alphas
  int alignment = 0;      // labels: 0 left, 1 centre, 2 right
  float font_size = 0;    // labels: reference pixels
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw(const std::vector<DrawItem>& items) = 0;
};

}  // namespace qm
