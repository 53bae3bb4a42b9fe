// The letterbox: where the reference screen sits in a window, and window points mapped back.
#include "backends/sdl/letterbox.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr Vec2 kRef{1080, 1920};

struct FitCase {
  int win_w, win_h;
  int x, y, w, h;
};

TEST(SdlLetterbox, FitsTheReferenceAspectCentred) {
  const FitCase cases[] = {
      {540, 960, 0, 0, 540, 960},       // exact half size: no bars
      {1080, 1920, 0, 0, 1080, 1920},   // exact size
      {1000, 960, 230, 0, 540, 960},    // too wide: bars left and right
      {540, 1200, 0, 120, 540, 960},    // too tall: bars top and bottom
      {1920, 1080, 656, 0, 608, 1080},  // landscape screen
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h);
    const Letterbox lb = FitLetterbox(c.win_w, c.win_h, kRef);
    EXPECT_EQ(lb.x, c.x);
    EXPECT_EQ(lb.y, c.y);
    EXPECT_EQ(lb.w, c.w);
    EXPECT_EQ(lb.h, c.h);
  }
}

struct MapCase {
  int win_w, win_h;
  float wx, wy;
  float rx, ry;
};

TEST(SdlLetterbox, WindowPointsMapToReferencePoints) {
  const MapCase cases[] = {
      {540, 960, 0, 0, 0, 0},             // top left corner
      {540, 960, 270, 480, 540, 960},     // centre
      {540, 960, 540, 960, 1080, 1920},   // bottom right corner
      {1000, 960, 230, 0, 0, 0},          // left edge of the picture, past the bar
      {1000, 960, 500, 480, 540, 960},    // centre of a wide window
      {1000, 960, 100, 480, -260, 960},   // on the left bar: outside the reference screen
      {540, 1200, 270, 120, 540, 0},      // top edge below the top bar
      {540, 1200, 135, 1080, 270, 1920},  // bottom edge above the bottom bar
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.win_w << "x" << c.win_h << " at " << c.wx << "," << c.wy);
    const Vec2 p = WindowToReference(FitLetterbox(c.win_w, c.win_h, kRef), c.wx, c.wy);
    EXPECT_NEAR(p.x, c.rx, 0.5f);
    EXPECT_NEAR(p.y, c.ry, 0.5f);
  }
}

TEST(SdlLetterbox, WindowSizeFitsTheScreenInPortrait) {
  int w = 0, h = 0;
  FitWindowToScreen(1920, 1080, kRef, &w, &h);
  EXPECT_LE(h, 1080);
  EXPECT_NEAR(static_cast<float>(w) / h, 1080.f / 1920.f, 0.01f);
}

}  // namespace
}  // namespace qm
