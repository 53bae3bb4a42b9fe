// Drawing: the engine hands the renderer one list of sprites, labels, filled rectangles and
// images (a video's frame) per drawn frame, back to front, in reference-screen pixels. The
// renderer decides how a sprite name (and a sprite's material, if it has one) looks; an image
// brings its own pixels.
#pragma once

#include <cstdint>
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

// How the renderer draws a sprite's picture: by name (empty: plain) with float parameters.
struct Material {
  std::string name;
  std::vector<MaterialFloat> floats;

  void SetFloat(std::string_view param, float value) {
    for (MaterialFloat& f : floats)
      if (f.name == param) {
        f.value = value;
        return;
      }
    floats.push_back({std::string(param), value});
  }
  // The parameter's value, or `fallback` when it was never set.
  float Float(std::string_view param, float fallback) const {
    for (const MaterialFloat& f : floats)
      if (f.name == param) return f.value;
    return fallback;
  }
};

struct DrawItem {
  std::string_view name;  // sprite name, label text or image name (valid until the next frame)
  // Sprites: the material the picture is drawn through; null: plain. Valid until the next frame.
  const Material* material = nullptr;
  Vec2 center;          // reference-screen pixels, origin top left, y down
  Vec2 size;            // reference-screen pixels
  Color color;          // alpha already multiplied by group alphas; a Fill's colour
  float rotation = 0;   // degrees, counter-clockwise
  float font_size = 0;  // labels: reference pixels
  int alignment = 0;    // labels: 0 left, 1 centre, 2 right
  enum Kind : uint8_t { Sprite, Label, Fill, Image } kind = Sprite;
  // Drawn only inside this rectangle of the reference screen (a scroll view's), when set.
  bool clipped = false;
  Vec2 clip_min, clip_max;
  // Images: straight RGBA pixels, rows top down, owned by the object drawn (valid until the next
  // frame); one texture is kept per image_id, and refilled only when image_serial changes.
  const uint8_t* pixels = nullptr;
  int pixels_w = 0, pixels_h = 0;
  uint64_t image_id = 0;
  uint64_t image_serial = 0;

  bool HasMaterial(std::string_view m) const { return material && material->name == m; }
  // The material parameter of that name, or `fallback`.
  float Float(std::string_view param, float fallback) const {
    return material ? material->Float(param, fallback) : fallback;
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
