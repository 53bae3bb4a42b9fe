#include "engine/image_view.h"

#include <fmt/format.h>

#include <atomic>

namespace qm {

namespace {
// Image ids of the draw list: the video players count from 1 on their own, so these start far
// above them.
std::atomic<uint64_t> next_image_id{uint64_t(1) << 48};
}  // namespace

ImageView::ImageView() : id_(next_image_id++) {}

void ImageView::SetImage(const RgbImage& image) {
  if (image.empty() || image.rgb.size() < size_t(image.width) * image.height * 3) {
    Clear();
    return;
  }
  const size_t n = size_t(image.width) * image.height;
  rgba_.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    rgba_[i * 4 + 0] = image.rgb[i * 3 + 0];
    rgba_[i * 4 + 1] = image.rgb[i * 3 + 1];
    rgba_[i * 4 + 2] = image.rgb[i * 3 + 2];
    rgba_[i * 4 + 3] = 255;
  }
  width_ = image.width;
  height_ = image.height;
  ++serial_;
}

void ImageView::Clear() {
  rgba_.clear();
  width_ = height_ = 0;
  ++serial_;
}

std::string ImageView::Describe() const {
  return shown() ? fmt::format("image {}x{}", width_, height_) : "no image";
}

}  // namespace qm
