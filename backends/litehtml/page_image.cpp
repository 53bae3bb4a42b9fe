/*
 * Turns the bytes of one picture into straight RGBA rows, choosing the decoder by the bytes
 * themselves: the PNG signature, or '<' as the first character that is not blank. Both decoders
 * check the size in pixels against the limits before they make room for the output, and give false
 * with a reason when they fail. A PNG has the same size in CSS pixels as in pixels, while an SVG
 * keeps its own CSS size beside the scaled size it was drawn at.
 */
#include "backends/litehtml/page_image.h"

#include <fmt/format.h>
#include <png.h>

#include <cmath>
#include <cstring>

#include "pictures/svg_render.h"

namespace qm {
namespace {

// The product is taken in 64 bits, so two large sides cannot overflow an int. With the default
// limits 4096x2048 is exactly the 8388608 pixels allowed and passes; 4096x2049 does not.
bool WithinLimits(int w, int h, const ImageLimits& limits, std::string* error) {
  if (w < 1 || h < 1 || w > limits.max_side || h > limits.max_side ||
      int64_t(w) * h > limits.max_pixels) {
    *error = fmt::format("picture of {}x{} pixels (at most {} a side and {} in all)", w, h,
                         limits.max_side, limits.max_pixels);
    return false;
  }
  return true;
}

bool DecodePng(const std::string& bytes, const ImageLimits& limits, PageImage* out,
               std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    *error = fmt::format("broken PNG: {}", img.message);
    return false;
  }
  if (!WithinLimits(static_cast<int>(img.width), static_cast<int>(img.height), limits, error)) {
    // A read that has begun holds libpng state, so leaving before it is finished has to free it.
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  out->rgba.assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr)) {
    *error = fmt::format("broken PNG: {}", img.message);
    png_image_free(&img);
    return false;
  }
  out->width = out->pixels_w = static_cast<int>(img.width);
  out->height = out->pixels_h = static_cast<int>(img.height);
  return true;
}

bool DecodeSvg(const std::string& bytes, float scale, const ImageLimits& limits, PageImage* out,
               std::string* error) {
  float w = 0, h = 0;
  int line = 0;
  std::string why;
  if (!ParseSvg(bytes, &w, &h, &why, &line)) {
    *error = line > 0 ? fmt::format("broken SVG at line {}: {}", line, why)
                      : fmt::format("broken SVG: {}", why);
    return false;
  }
  const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
  if (!WithinLimits(pw, ph, limits, error)) return false;
  std::vector<uint32_t> argb;
  if (!RenderSvg(bytes, pw, ph, &argb, &why)) {
    *error = fmt::format("SVG not drawn: {}", why);
    return false;
  }
  out->rgba.resize(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    // The pixel is one word with alpha on top, the output is bytes in the order R, G, B, A:
    // 0x80FF0000 becomes FF 00 00 80.
    const uint32_t p = argb[i];
    out->rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    out->rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    out->rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    out->rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  out->width = std::max(1, static_cast<int>(std::lround(w)));
  out->height = std::max(1, static_cast<int>(std::lround(h)));
  out->pixels_w = pw;
  out->pixels_h = ph;
  return true;
}

}  // namespace

bool DecodePageImage(const std::string& bytes, float svg_scale, const ImageLimits& limits,
                     PageImage* out, std::string* error) {
  *out = {};
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length is tested first, so that memcmp does not read past a shorter input.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0)
    return DecodePng(bytes, limits, out, error);
  size_t i = 0;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
    ++i;
  if (i < bytes.size() && bytes[i] == '<') return DecodeSvg(bytes, svg_scale, limits, out, error);
  *error = "not a PNG or SVG picture";
  return false;
}

}  // namespace qm
