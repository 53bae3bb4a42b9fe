// A picture given as pixels (a screenshot loaded back), shown on a scene object like a sprite: at
// the object's position, size and order, its pixels stretched over the size. It keeps one RGBA
// copy of the picture; it neither loads, decodes nor scales anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "platform/frame_capture.h"

namespace qm {

class ImageView : public Component {
 public:
  static constexpr std::string_view kTypeName = "ImageView";

  Vec2 size{100, 100};  // in the object's plane units, like a sprite
  int order = 0;        // sort order among sprites: higher draws later (on top)
  Color color;          // multiplies the picture (alpha included)

  ImageView();
  std::string_view TypeName() const override { return kTypeName; }
  uint32_t Traits() const override { return kDrawable | kImage; }
  std::string Describe() const override;

  // Shows `image` (copied); an empty image shows nothing.
  void SetImage(const RgbImage& image);
  // Shows nothing.
  void Clear();

  // --- what the draw list takes ---
  bool shown() const { return width_ > 0 && height_ > 0; }
  const uint8_t* pixels() const { return rgba_.data(); }  // straight RGBA, width x height
  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t image_id() const { return id_; }
  uint64_t serial() const { return serial_; }  // changes with every SetImage and Clear

 private:
  std::vector<uint8_t> rgba_;
  int width_ = 0, height_ = 0;
  uint64_t id_ = 0;
  uint64_t serial_ = 1;
};

}  // namespace qm
