// A picture given as pixels on a scene object: drawn like a sprite (place, size, order, alpha)
// with its RGB pixels as opaque RGBA, its serial changing with every new picture, and nothing
// drawn before a picture is given, after Clear, or for a picture short of pixels.
#include "engine/image_view.h"

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "test_scene.h"

namespace qm {
namespace {

RgbImage Picture(int w, int h, uint8_t base) {
  RgbImage img;
  img.width = w;
  img.height = h;
  for (int i = 0; i < w * h * 3; ++i) img.rgb.push_back(static_cast<uint8_t>(base + i));
  return img;
}

std::vector<DrawItem> Images(const Engine& e) {
  std::vector<DrawItem> out;
  for (const DrawItem& d : e.BuildDrawList())
    if (d.kind == DrawItem::Image) out.push_back(d);
  return out;
}

TEST(ImageView, IsDrawnLikeASpriteWithItsPixelsOpaque) {
  test::EngineFixture f;
  Object& o = f.Make("Shot", Space::UI);
  o.local_position = {100, -200, 0};
  o.alpha = 0.5f;
  ImageView& v = o.Add<ImageView>();
  v.size = {326, 580};
  v.order = 7;
  Object& over = f.Make("Over", Space::UI);
  over.Add<Sprite>().order = 8;
  Object& under = f.Make("Under", Space::UI);
  under.Add<Sprite>().order = 6;
  EXPECT_TRUE(Images(f.engine).empty());  // no picture yet

  v.SetImage(Picture(2, 1, 10));
  const std::vector<DrawItem> list = f.engine.BuildDrawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, DrawItem::Sprite);
  EXPECT_EQ(list[2].kind, DrawItem::Sprite);
  const DrawItem& d = list[1];
  ASSERT_EQ(d.kind, DrawItem::Image);
  EXPECT_EQ(d.center, (Vec2{640, 1160}));
  EXPECT_EQ(d.size, (Vec2{326, 580}));
  EXPECT_FLOAT_EQ(d.color.a, 0.5f);
  EXPECT_EQ(d.pixels_w, 2);
  EXPECT_EQ(d.pixels_h, 1);
  EXPECT_EQ(std::vector<uint8_t>(d.pixels, d.pixels + 8),
            (std::vector<uint8_t>{10, 11, 12, 255, 13, 14, 15, 255}));
  EXPECT_EQ(d.image_id, v.image_id());
}

TEST(ImageView, EachPictureHasItsOwnSerialAndClearShowsNothing) {
  test::EngineFixture f;
  ImageView& a = f.Make("A", Space::UI).Add<ImageView>();
  ImageView& b = f.Make("B", Space::UI).Add<ImageView>();
  EXPECT_NE(a.image_id(), b.image_id());
  a.SetImage(Picture(3, 3, 0));
  const uint64_t first = a.serial();
  a.SetImage(Picture(3, 3, 50));
  EXPECT_NE(a.serial(), first);
  ASSERT_EQ(Images(f.engine).size(), 1u);
  EXPECT_EQ(Images(f.engine)[0].pixels[0], 50);
  const uint64_t second = a.serial();
  a.Clear();
  EXPECT_NE(a.serial(), second);
  EXPECT_TRUE(Images(f.engine).empty());
  RgbImage short_one = Picture(3, 3, 0);
  short_one.rgb.resize(5);
  a.SetImage(short_one);
  EXPECT_FALSE(a.shown());
  EXPECT_TRUE(Images(f.engine).empty());
}

}  // namespace
}  // namespace qm
