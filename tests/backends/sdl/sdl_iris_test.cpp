// The renderer's iris material and filled rectangles: the cover is drawn around a round hole whose
// radius is "_Range" x half the sprite's diagonal, so 1 shows everything under it and 0 nothing;
// a fill tints what is under it by its alpha; a clipped item (a scroll view's) draws only inside
// its clip rectangle. Read back from a software target.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "backends/sdl/sdl_renderer.h"

namespace qm {
namespace {

constexpr int kSide = 200;

class SdlIris : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    std::vector<PictureProblem> problems;
    ASSERT_TRUE(book_.Add("red",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                          "<rect width=\"10\" height=\"10\" fill=\"#FF0000\"/></svg>",
                          "pictures/t/red.svg", problems));
    ASSERT_TRUE(book_.Add("black",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                          "<rect width=\"10\" height=\"10\" fill=\"#000000\"/></svg>",
                          "pictures/t/black.svg", problems));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
    r_ = std::make_unique<SdlRenderer>(sdl_, book_, Vec2{kSide, kSide});
    std::string why;
    ASSERT_TRUE(r_->Init(&why)) << why;
  }
  void TearDown() override {
    r_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    TTF_Quit();
  }
  // A red backdrop under a full-screen black iris cover with the given range.
  std::vector<uint32_t> DrawIris(float range) {
    Material iris{"iris", {{"_Range", range}}};
    DrawItem back;
    back.name = "red";
    back.center = {kSide / 2, kSide / 2};
    back.size = {kSide, kSide};
    DrawItem cover = back;
    cover.name = "black";
    cover.material = &iris;
    for (int i = 0; i < 3; ++i) r_->Draw({back, cover});  // settled sizes
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(r_->ReadPixels(&px, &w, &h));
    return px;
  }
  static bool Red(uint32_t p) { return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 40; }
  static bool Black(uint32_t p) { return ((p >> 16) & 255) < 40; }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
    return px[size_t(y) * kSide + x];
  }

  PictureBook book_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> r_;
};

TEST_F(SdlIris, TheHoleGrowsWithTheRange) {
  const float half_diagonal = std::hypot(kSide / 2.f, kSide / 2.f);
  struct Case {
    float range;
  };
  for (const Case& c : std::vector<Case>{{0}, {0.3f}, {0.6f}, {1}}) {
    SCOPED_TRACE(::testing::Message() << "range " << c.range);
    const std::vector<uint32_t> px = DrawIris(c.range);
    const float radius = c.range * half_diagonal;
    // Points along the diagonal and the middle row, clear of the circle's edge.
    for (int d : {0, 20, 45, 70, 95}) {
      for (auto [x, y] :
           {std::pair{kSide / 2 + d, kSide / 2}, std::pair{kSide / 2 - d, kSide / 2 - d}}) {
        const float dist = std::hypot(float(x - kSide / 2), float(y - kSide / 2));
        if (std::abs(dist - radius) < 4) continue;
        const uint32_t p = At(px, std::min(x, kSide - 1), std::min(y, kSide - 1));
        if (dist < radius)
          EXPECT_TRUE(Red(p)) << x << "," << y << " " << std::hex << p;
        else
          EXPECT_TRUE(Black(p)) << x << "," << y << " " << std::hex << p;
      }
    }
  }
}

TEST_F(SdlIris, AFillBlendsOverWhatIsUnderItByItsAlpha) {
  DrawItem back;
  back.name = "red";
  back.center = {kSide / 2, kSide / 2};
  back.size = {kSide, kSide};
  DrawItem fill;
  fill.kind = DrawItem::Fill;
  fill.center = {50, 50};
  fill.size = {100, 100};
  fill.color = {0, 0, 1, 0.5f};
  for (int i = 0; i < 3; ++i) r_->Draw({back, fill});
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r_->ReadPixels(&px, &w, &h));
  const uint32_t in = At(px, 25, 25), out = At(px, 150, 150);
  EXPECT_NEAR(int((in >> 16) & 255), 128, 3);
  EXPECT_NEAR(int(in & 255), 128, 3);
  EXPECT_TRUE(Red(out));
}

TEST_F(SdlIris, ReleaseUnusedDropsWhatTheLastFrameDidNotDraw) {
  DrawIris(0.5f);
  DrawItem only;
  only.name = "red";
  only.center = {50, 50};
  only.size = {100, 100};
  for (int i = 0; i < 3; ++i) r_->Draw({only});
  const size_t before = r_->stats.pictures_cached;
  r_->ReleaseUnused();
  EXPECT_LT(r_->stats.pictures_cached, before);
  EXPECT_EQ(r_->stats.pictures_cached, 1u);  // red at 100x100, drawn last
}

TEST_F(SdlIris, AClippedItemDrawsOnlyInsideItsRectangle) {
  DrawItem back;
  back.name = "black";
  back.center = {kSide / 2, kSide / 2};
  back.size = {kSide, kSide};
  // A full-screen red picture and a full-screen fill, both clipped to the middle band.
  DrawItem red = back;
  red.name = "red";
  red.clipped = true;
  red.clip_min = {50, 50};
  red.clip_max = {150, 150};
  DrawItem after = back;  // unclipped again: drawn everywhere it covers
  after.kind = DrawItem::Fill;
  after.color = {0, 0, 1, 1};
  after.size = {20, 20};
  after.center = {10, 10};
  for (int i = 0; i < 3; ++i) r_->Draw({back, red, after});
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r_->ReadPixels(&px, &w, &h));
  EXPECT_TRUE(Red(At(px, 100, 100)));
  EXPECT_TRUE(Red(At(px, 55, 145)));
  EXPECT_TRUE(Black(At(px, 40, 100)));
  EXPECT_TRUE(Black(At(px, 100, 160)));
  EXPECT_TRUE(Black(At(px, 190, 190)));
  EXPECT_EQ(At(px, 5, 5) & 0xFFFFFF, 0x0000FFu) << "the clip ends with the clipped items";
}

}  // namespace
}  // namespace qm
