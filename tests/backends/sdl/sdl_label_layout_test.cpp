// Where the SDL renderer ends a label's lines, read from the drawn pixels: the same lines at every
// window size (render scale), each line kept inside the box, and the box's width used (a line
// ends only when the next word would not fit). Needs no display (SDL's software renderer).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backends/sdl/offscreen.h"
#include "engine/graphics_text.h"

namespace qm {
namespace {

// One line of drawn text: its rows and the extent of its ink, in reference pixels.
struct InkLine {
  float top, bottom, left, right;
};

std::vector<InkLine> DrawnLines(OffscreenRenderer& o, const DrawItem& d, float scale) {
  SdlRenderer& r = o.renderer();
  r.SetRenderScale(scale);
  r.Draw({d});
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(r.ReadPixels(&px, &w, &h));
  std::vector<InkLine> lines;
  bool in = false;
  for (int y = 0; y < h; ++y) {
    int lo = w, hi = -1;
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * w + x] & 0xFFFFFF) != 0) lo = std::min(lo, x), hi = std::max(hi, x);
    if (hi < 0) {
      in = false;
      continue;
    }
    if (!in) lines.push_back({y / scale, y / scale, lo / scale, (hi + 1) / scale});
    in = true;
    InkLine& l = lines.back();
    l.bottom = (y + 1) / scale;
    l.left = std::min(l.left, lo / scale);
    l.right = std::max(l.right, (hi + 1) / scale);
  }
  return lines;
}

struct LayoutCase {
  const char* what;
  const char* text;
  float box_w;
  float min_fill;  // the least part of the box every line but the last covers
};

TEST(SdlLabelLayout, LinesAreTheSameAtEveryWindowSizeAndUseTheBoxWidth) {
  std::string error;
  std::vector<PictureProblem> problems;
  auto o = OffscreenRenderer::Create(QM_CONTENT_DIR, 1.f, &error, &problems);
  ASSERT_TRUE(o) << error;
  const LayoutCase cases[] = {
      // Short words only, so that a line that ends early is the layout's fault.
      {"English",
       "We can see the sea and the big red sun from the top of the old mill, so let us go up "
       "now and look at it. Can you read the sign?",
       820, 0.86f},
      {"Japanese",
       "お父さんは一日じゅうお祭りの会合だから、今日は私たちでお店を開けるの！看板の字"
       "が読めないよ。ちょっと待って、白いペンキを落とさなきゃ。",
       820, 0.9f},
      {"a narrow box", "Hmm... that's not it. Let's think again.", 300, 0.6f},
  };
  for (const LayoutCase& c : cases) {
    DrawItem d;
    d.kind = DrawItem::Label;
    d.name = c.text;
    d.center = {540, 700};
    d.size = {c.box_w, 900};
    d.color = Color::White();
    d.font_size = 40;
    const float box_left = 540 - c.box_w / 2, box_right = 540 + c.box_w / 2;
    std::vector<InkLine> first;
    for (float scale :
         {1.f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.37f, 0.33f, 0.3f, 1.25f, 1.5f}) {
      const std::vector<InkLine> lines = DrawnLines(*o, d, scale);
      ASSERT_GE(lines.size(), 2u) << c.what << " at " << scale;
      for (const InkLine& l : lines) {
        EXPECT_GE(l.left, box_left - 2) << c.what << " at " << scale;
        EXPECT_LE(l.right, box_right + 2) << c.what << " at " << scale;
      }
      if (first.empty()) {
        first = lines;
        continue;
      }
      ASSERT_EQ(lines.size(), first.size()) << c.what << ": other lines at scale " << scale;
      // Each line ends at the same place, give or take the rounding of a smaller font.
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i].right, first[i].right, 0.035f * c.box_w)
            << c.what << ", line " << i << " at scale " << scale;
    }
    // Every line but the last ends within one word (or a few characters) of the box's edge: no
    // line stops at four fifths of the box.
    for (size_t i = 0; i + 1 < first.size(); ++i)
      EXPECT_GT(first[i].right - box_left, c.min_fill * c.box_w) << c.what << ", line " << i;
  }
}

TEST(SdlLabelLayout, AMegabyteTextDrawsNothingBelowItsBox) {
  std::string error;
  std::vector<PictureProblem> problems;
  auto o = OffscreenRenderer::Create(QM_CONTENT_DIR, 1.f, &error, &problems);
  ASSERT_TRUE(o) << error;
  std::string text;
  while (text.size() < 1000000) text += "Line after line of words.\n";
  DrawItem d;
  d.kind = DrawItem::Label;
  d.name = text;
  d.center = {540, 400};
  d.size = {820, 300};
  d.color = Color::White();
  d.font_size = 40;
  const std::vector<InkLine> lines = DrawnLines(*o, d, 1.f);
  ASSERT_FALSE(lines.empty());
  // The box ends at 550: a line its bottom edge cuts is drawn whole, nothing after it.
  EXPECT_GT(lines.size(), 3u);
  EXPECT_LT(lines.back().bottom, 550 + 60);
}

}  // namespace
}  // namespace qm
