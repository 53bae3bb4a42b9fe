// The renderer's images (a video's frames): drawn scaled into their box with their colour and
// alpha, uploaded into their texture only when their serial changes, one texture per image id.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "backends/sdl/sdl_renderer.h"

namespace qm {
namespace {

class SdlImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
    r_ = std::make_unique<SdlRenderer>(sdl_, book_, Vec2{100, 100});
    std::string why;
    ASSERT_TRUE(r_->Init(&why)) << why;
  }
  void TearDown() override {
    r_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    TTF_Quit();
  }
  // A 2x2 image: top row red and green, bottom row blue and white.
  static std::vector<uint8_t> Quad() {
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  }
  static DrawItem Image(const std::vector<uint8_t>& px, uint64_t id, uint64_t serial) {
    DrawItem d;
    d.kind = DrawItem::Image;
    d.name = "clip";
    d.center = {50, 50};
    d.size = {100, 100};
    d.color = Color::White();
    d.pixels = px.data();
    d.pixels_w = 2;
    d.pixels_h = 2;
    d.image_id = id;
    d.image_serial = serial;
    return d;
  }
  // The target's pixel at x, y as 0xRRGGBB.
  uint32_t At(int x, int y) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    EXPECT_TRUE(r_->ReadPixels(&argb, &w, &h));
    return argb[size_t(y) * w + x] & 0xFFFFFF;
  }

  PictureBook book_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> r_;
};

TEST_F(SdlImage, FillsItsBoxWithItsPixels) {
  const std::vector<uint8_t> px = Quad();
  r_->Draw({Image(px, 1, 1)});
  struct Case {
    int x, y;
    uint32_t rgb;
  };
  for (const Case& c : {Case{10, 10, 0xFF0000}, Case{90, 10, 0x00FF00}, Case{10, 90, 0x0000FF},
                        Case{90, 90, 0xFFFFFF}})
    EXPECT_EQ(At(c.x, c.y), c.rgb) << c.x << "," << c.y;
  // Half transparent over black: half as bright.
  DrawItem half = Image(px, 1, 1);
  half.color.a = 0.5f;
  r_->Draw({half});
  const uint32_t white = At(90, 90);
  EXPECT_NEAR(double(white & 0xFF), 128, 3);
}

TEST_F(SdlImage, UploadsAFrameOnlyWhenItsSerialChanges) {
  std::vector<uint8_t> px = Quad();
  r_->Draw({Image(px, 1, 5)});
  EXPECT_EQ(r_->stats.images_uploaded, 1u);
  r_->Draw({Image(px, 1, 5)});
  r_->Draw({Image(px, 1, 5)});
  EXPECT_EQ(r_->stats.images_uploaded, 1u);
  // New pixels under the same serial are not seen; under a new serial they are.
  std::fill(px.begin(), px.end(), 255);
  r_->Draw({Image(px, 1, 5)});
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  r_->Draw({Image(px, 1, 6)});
  EXPECT_EQ(r_->stats.images_uploaded, 2u);
  EXPECT_EQ(At(10, 10), 0xFFFFFFu);
  // Another image has a texture of its own: drawing both uploads each once.
  const std::vector<uint8_t> quad = Quad();
  DrawItem left = Image(px, 1, 6), right = Image(quad, 2, 6);
  left.center = {25, 50};
  left.size = {50, 100};
  right.center = {75, 50};
  right.size = {50, 100};
  r_->Draw({left, right});
  r_->Draw({left, right});
  EXPECT_EQ(r_->stats.images_uploaded, 3u);
  EXPECT_EQ(At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(At(90, 10), 0x00FF00u);
}

}  // namespace
}  // namespace qm
