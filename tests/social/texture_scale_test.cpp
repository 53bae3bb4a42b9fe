// Bilinear scaling: the exact values of a small ramp, flat pictures staying flat, the same size
// giving the same pixels, and the rows shared among threads giving the very result of one thread.
#include "social/texture_scale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qm {
namespace {

RgbImage Gray(int w, int h, std::vector<uint8_t> values) {
  RgbImage img;
  img.width = w;
  img.height = h;
  for (uint8_t v : values)
    for (int c = 0; c < 3; ++c) img.rgb.push_back(v);
  return img;
}

std::vector<int> Reds(const RgbImage& img) {
  std::vector<int> out;
  for (size_t i = 0; i < img.rgb.size(); i += 3) out.push_back(img.rgb[i]);
  return out;
}

TEST(TextureScaleBilinear, PixelCentresInterpolateTheirNeighbours) {
  struct Case {
    RgbImage source;
    int w, h;
    std::vector<int> want;
  };
  const Case cases[] = {
      // Up: the ends clamp, the middle blends a quarter and three quarters of the way.
      {Gray(2, 1, {0, 255}), 4, 1, {0, 64, 191, 255}},
      {Gray(1, 2, {0, 200}), 1, 4, {0, 50, 150, 200}},
      // Down by two: every target pixel is the mean of its two sources.
      {Gray(4, 1, {0, 100, 200, 40}), 2, 1, {50, 120}},
      // Both ways at once.
      {Gray(2, 2, {0, 100, 100, 200}), 1, 1, {100}},
  };
  for (const Case& c : cases) {
    const RgbImage out = TextureScale::Bilinear(c.source, c.w, c.h, 1);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    EXPECT_EQ(Reds(out), c.want);
  }
}

TEST(TextureScaleBilinear, FlatStaysFlatAndTheSameSizeIsACopy) {
  RgbImage flat;
  flat.width = 37;
  flat.height = 23;
  for (int i = 0; i < 37 * 23; ++i) flat.rgb.insert(flat.rgb.end(), {12, 200, 99});
  for (auto [w, h] : {std::pair{5, 3}, std::pair{100, 61}, std::pair{1, 1}}) {
    const RgbImage out = TextureScale::Bilinear(flat, w, h);
    for (size_t i = 0; i < out.rgb.size(); i += 3) {
      ASSERT_EQ(out.rgb[i], 12);
      ASSERT_EQ(out.rgb[i + 1], 200);
      ASSERT_EQ(out.rgb[i + 2], 99);
    }
  }
  std::mt19937 rng(7);
  RgbImage noise;
  noise.width = 31;
  noise.height = 17;
  for (int i = 0; i < 31 * 17 * 3; ++i) noise.rgb.push_back(static_cast<uint8_t>(rng()));
  EXPECT_EQ(TextureScale::Bilinear(noise, 31, 17).rgb, noise.rgb);
}

TEST(TextureScaleBilinear, ThreadsShareTheRowsWithoutChangingTheResult) {
  std::mt19937 rng(11);
  RgbImage src;
  src.width = 1080;
  src.height = 1920;
  src.rgb.resize(size_t(1080) * 1920 * 3);
  for (uint8_t& v : src.rgb) v = static_cast<uint8_t>(rng());
  const RgbImage one = TextureScale::Bilinear(src, 281, 500, 1);
  for (unsigned threads : {2u, 3u, 4u, 7u, 0u})
    EXPECT_EQ(TextureScale::Bilinear(src, 281, 500, threads).rgb, one.rgb) << threads;
  // More threads than rows.
  EXPECT_EQ(TextureScale::Bilinear(src, 5, 2, 8).rgb, TextureScale::Bilinear(src, 5, 2, 1).rgb);
}

TEST(TextureScaleBilinear, NothingToScaleGivesAnEmptyImage) {
  RgbImage empty;
  EXPECT_TRUE(TextureScale::Bilinear(empty, 10, 10).empty());
  EXPECT_TRUE(TextureScale::Bilinear(Gray(2, 1, {1, 2}), 0, 10).empty());
  RgbImage short_of_pixels = Gray(2, 2, {1, 2, 3});
  EXPECT_TRUE(TextureScale::Bilinear(short_of_pixels, 4, 4).empty());
}

}  // namespace
}  // namespace qm
