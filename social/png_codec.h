// PNG bytes to and from RGB images, with libpng's simplified interface. It reads and writes no
// file and keeps no state.
#pragma once

#include <string>

#include "platform/frame_capture.h"

namespace qm {

// The largest picture DecodePng takes (a side, and pixels in all).
inline constexpr int kPngMaxSide = 8192;
inline constexpr long long kPngMaxPixels = 32LL << 20;

// `image` as an 8-bit RGB PNG. False with the reason when the image is empty or encoding fails.
bool EncodePng(const RgbImage& image, std::string* bytes, std::string* error);
// Any PNG as 8-bit RGB (transparency dropped). False with the reason when the bytes are not a
// PNG, are broken or exceed the limits above; `out` is then left as it was.
bool DecodePng(const std::string& bytes, RgbImage* out, std::string* error);

}  // namespace qm
