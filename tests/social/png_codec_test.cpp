// PNG encoding and decoding: a picture comes back as it went in, and what is not a whole PNG
// (garbage, a cut file, nothing) is refused with a reason and leaves the output alone.
#include "social/png_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace qm {
namespace {

RgbImage Noise(int w, int h) {
  std::mt19937 rng(3);
  RgbImage img;
  img.width = w;
  img.height = h;
  img.rgb.resize(size_t(w) * h * 3);
  for (uint8_t& v : img.rgb) v = static_cast<uint8_t>(rng());
  return img;
}

TEST(PngCodec, APictureComesBackAsItWentIn) {
  for (auto [w, h] : {std::pair{281, 500}, std::pair{1, 1}, std::pair{7, 3}}) {
    const RgbImage in = Noise(w, h);
    std::string bytes, why;
    ASSERT_TRUE(EncodePng(in, &bytes, &why)) << why;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    RgbImage out;
    ASSERT_TRUE(DecodePng(bytes, &out, &why)) << why;
    EXPECT_EQ(out.width, w);
    EXPECT_EQ(out.height, h);
    EXPECT_EQ(out.rgb, in.rgb);
  }
}

TEST(PngCodec, WhatIsNotAWholePngIsRefused) {
  std::string good, why;
  ASSERT_TRUE(EncodePng(Noise(40, 30), &good, &why));
  const std::string cases[] = {"", "not a picture", good.substr(0, 8),
                               good.substr(0, good.size() / 2)};
  for (const std::string& bytes : cases) {
    RgbImage out;
    out.width = 9;
    std::string reason;
    EXPECT_FALSE(DecodePng(bytes, &out, &reason)) << bytes.size();
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(out.width, 9);  // left as it was
  }
  RgbImage empty;
  std::string bytes;
  EXPECT_FALSE(EncodePng(empty, &bytes, &why));
}

}  // namespace
}  // namespace qm
