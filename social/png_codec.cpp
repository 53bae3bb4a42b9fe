/*
 * Converts between RgbImage and PNG bytes held in memory. Each direction zeroes a png_image, hands
 * it to libpng, and on failure turns libpng's message into the caller's error text. Every path
 * after a libpng image call frees the png_image, and decoding fills a local picture that replaces
 * the caller's only on success.
 */
#include "social/png_codec.h"

#include <fmt/format.h>
#include <png.h>

#include <cstring>

namespace qm {

bool EncodePng(const RgbImage& image, std::string* bytes, std::string* error) {
  // size_t comes first so the product is not computed in int. Rows are packed without padding: a
  // 2x2 picture needs 12 bytes.
  if (image.empty() || image.rgb.size() < size_t(image.width) * image.height * 3) {
    *error = "no picture to encode";
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only works out the size, which the second call takes as the buffer's
  // capacity.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr)) {
    *error = fmt::format("PNG encoding failed: {}", png.message);
    png_image_free(&png);
    return false;
  }
  bytes->resize(size);
  if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, image.rgb.data(), 0, nullptr)) {
    *error = fmt::format("PNG encoding failed: {}", png.message);
    png_image_free(&png);
    bytes->clear();
    return false;
  }
  bytes->resize(size);
  png_image_free(&png);
  return true;
}

bool DecodePng(const std::string& bytes, RgbImage* out, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    *error = fmt::format("broken PNG: {}", png.message);
    png_image_free(&png);
    return false;
  }
  // Tested on the header alone, before the pixel buffer is allocated. 8192x8192 passes the side
  // limit, but its 67108864 pixels exceed 33554432.
  if (png.width == 0 || png.height == 0 || png.width > kPngMaxSide || png.height > kPngMaxSide ||
      static_cast<long long>(png.width) * png.height > kPngMaxPixels) {
    *error =
        fmt::format("a PNG of {}x{} is larger than a screenshot may be", png.width, png.height);
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // No background is given, so libpng blends transparent pixels onto the buffer's zeros, that is,
  // onto black.
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    *error = fmt::format("broken PNG: {}", png.message);
    png_image_free(&png);
    return false;
  }
  png_image_free(&png);
  *out = std::move(image);
  return true;
}

}  // namespace qm
