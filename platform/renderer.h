// Drawing: the engine hands the renderer one list of sprites, labels and filled rectangles per
// drawn frame, back to front, in reference-screen pixels. The renderer decides how a sprite name
// (and a sprite's material, if it has one) looks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace qm {

// One named float parameter of a sprite's material ("_Range" of the iris cover).
struct MaterialFloat {
  std::string name;
  float value = 0;
};

struct DrawItem {
  enum Kind : uint8_t { Sprite, Label, Fill } kind = Sprite;
  std::string_view name;  // sprite name or label text (valid until the next frame)
  Vec2 center;            // reference-screen pixels, origin top left, y down
  Vec2 size;              // reference-screen pixels
  float rotation = 0;     // degrees, counter-clockwise
  Color color;            // alpha already multiplied by group alphas; a Fill's colour
  int alignment = 0;      // labels: 0 left, 1 centre, 2 right
  float font_size = 0;    // labels: reference pixels
  // Sprites: the material the picture is drawn through (empty: plain) and its parameters (null:
  // none), valid until the next frame.
  std::string_view material;
  const std::vector<MaterialFloat>* floats = nullptr;

  // The material parameter of that name, or `fallback`.
  float Float(std::string_view param, float fallback) const {
    if (floats)
      for (const MaterialFloat& f : *floats)
        if (f.name == param) return f.value;
    return fallback;
  }
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw(const std::vector<DrawItem>& items) = 0;
  // Lets go of what the last drawn frame did not use (textures, rendered text). Nothing by
  // default: a renderer that keeps nothing has nothing to release.
  virtual void ReleaseUnused() {}
};

}  // namespace qm
