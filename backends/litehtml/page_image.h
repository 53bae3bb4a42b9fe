// The pictures a web page shows, decoded into straight RGBA pixels for the draw list: PNG with
// libpng, SVG with librsvg (drawn at its own size times a scale). Decodes only; fetching and
// laying out are the view's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct PageImage {
  int width = 0, height = 0;  // the picture's own size, in CSS pixels
  int pixels_w = 0, pixels_h = 0;
  std::vector<uint8_t> rgba;  // pixels_w x pixels_h, rows top down
};

// Pixels one picture may have at most (and a side at most).
struct ImageLimits {
  int max_side = 4096;
  int64_t max_pixels = int64_t(8) << 20;
};

// Decodes a PNG (by its signature) or an SVG (anything else that starts like XML). An SVG is
// drawn at `svg_scale` pixels per CSS pixel, so it stays sharp when the page is scaled up.
// False with the reason in `error` when the bytes are neither, are broken, or exceed `limits`.
bool DecodePageImage(const std::string& bytes, float svg_scale, const ImageLimits& limits,
                     PageImage* out, std::string* error);

}  // namespace qm
