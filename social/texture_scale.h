// Bilinear scaling of RGB images, the rows of the result shared out among worker threads. Each
// target pixel's centre is mapped onto the source and takes the four source pixels around it,
// weighted by distance (edges clamped). It allocates the result and touches nothing else.
#pragma once

#include "platform/frame_capture.h"

namespace qm {

struct TextureScale {
  // `source` scaled to `width` x `height` (each at least 1; an empty source gives an empty image).
  // `threads`: 0 picks one per core, at most 4; the result does not depend on it. Returns when
  // every row is done.
  static RgbImage Bilinear(const RgbImage& source, int width, int height, unsigned threads = 0);
};

}  // namespace qm
