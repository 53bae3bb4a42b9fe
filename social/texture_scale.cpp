/*
 * Resizes an RGB image by working out once where each target column and row falls on the source,
 * then blending source pixels row by row from those tables. The threads share the source and both
 * tables read-only and write to separate row ranges of a result sized beforehand, so they need no
 * lock. The image is returned only after the started workers have been joined.
 */
#include "social/texture_scale.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace qm {

namespace {

// One source coordinate per target column or row: the two neighbours and the weight of the second.
struct Tap {
  int lo = 0, hi = 0;
  float t = 0;
};

std::vector<Tap> Taps(int source, int target) {
  std::vector<Tap> taps(target);
  const float ratio = static_cast<float>(source) / static_cast<float>(target);
  for (int i = 0; i < target; ++i) {
    // Pixel centres are matched, not corners. From 4 pixels to 2 the ratio is 2, so i=0 lands on
    // 0.5 and blends pixels 0 and 1 equally. From 2 to 4, i=0 gives -0.25, which the clamp moves
    // to 0.
    float s = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
    s = std::clamp(s, 0.f, static_cast<float>(source - 1));
    const int lo = static_cast<int>(std::floor(s));
    taps[i] = {lo, std::min(lo + 1, source - 1), s - static_cast<float>(lo)};
  }
  return taps;
}

void ScaleRows(const RgbImage& src, RgbImage& dst, const std::vector<Tap>& xs,
               const std::vector<Tap>& ys, int row_begin, int row_end) {
  const size_t stride = size_t(src.width) * 3;
  for (int y = row_begin; y < row_end; ++y) {
    const Tap ty = ys[y];
    const uint8_t* r0 = src.rgb.data() + size_t(ty.lo) * stride;
    const uint8_t* r1 = src.rgb.data() + size_t(ty.hi) * stride;
    uint8_t* out = dst.rgb.data() + size_t(y) * dst.width * 3;
    for (int x = 0; x < dst.width; ++x) {
      const Tap tx = xs[x];
      for (int c = 0; c < 3; ++c) {
        const float a = r0[tx.lo * 3 + c] + (r0[tx.hi * 3 + c] - r0[tx.lo * 3 + c]) * tx.t;
        const float b = r1[tx.lo * 3 + c] + (r1[tx.hi * 3 + c] - r1[tx.lo * 3 + c]) * tx.t;
        const float v = a + (b - a) * ty.t;
        out[x * 3 + c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  }
}

}  // namespace

RgbImage TextureScale::Bilinear(const RgbImage& source, int width, int height, unsigned threads) {
  RgbImage out;
  if (source.empty() || width < 1 || height < 1 ||
      source.rgb.size() < size_t(source.width) * source.height * 3)
    return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  const std::vector<Tap> xs = Taps(source.width, width);
  const std::vector<Tap> ys = Taps(source.height, height);

  // hardware_concurrency may report 0 when the count is unknown; the clamp turns that into 1.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  threads = std::min<unsigned>(threads, static_cast<unsigned>(height));
  if (threads <= 1) {
    ScaleRows(source, out, xs, ys, 0, height);
    return out;
  }
  std::vector<std::thread> workers;
  workers.reserve(threads);
  // Rounded up so that the blocks cover the whole height: 10 rows on 4 threads give blocks of 3,
  // 3, 3 and 1.
  const int per = (height + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  for (unsigned i = 0; i < threads; ++i) {
    const int begin = static_cast<int>(i) * per;
    const int end = std::min(height, begin + per);
    // Rounding up can use up the rows early: 5 rows on 4 threads take blocks of 2, so the fourth
    // would begin at row 6.
    if (begin >= end) break;
    workers.emplace_back(
        [&source, &out, &xs, &ys, begin, end] { ScaleRows(source, out, xs, ys, begin, end); });
  }
  for (std::thread& w : workers) w.join();
  return out;
}

}  // namespace qm
