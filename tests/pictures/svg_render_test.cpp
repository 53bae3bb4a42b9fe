// Drawing a picture's SVG: the shapes land where they are, in straight alpha, the viewBox is
// stretched to the size asked for, bands on threads draw what one drawing does, and hostile files
// (absurd sizes, huge coordinates, <use> cycles and fan-outs, entity loops, deep nesting) finish
// with an error or a bounded picture.
#include "pictures/svg_render.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/picture.h"

namespace qm {
namespace {

std::string Svg(const std::string& body, const std::string& extra = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "viewBox=\"0 0 10 10\"" +
         extra + ">" + body + "</svg>";
}

uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) {
  return px[size_t(y) * w + x];
}

// The largest difference of one channel between two renderings.
int WorstChannel(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
  return worst;
}

TEST(SvgRender, ShapesLandWhereTheyAreInStraightAlpha) {
  const std::string svg =
      Svg("<rect width=\"5\" height=\"10\" fill=\"#FF0000\"/>"
          "<circle cx=\"7.5\" cy=\"5\" r=\"2\" fill=\"#0000FF\"/>"
          "<rect x=\"5\" y=\"8\" width=\"5\" height=\"2\" fill=\"#FFFFFF\" fill-opacity=\"0.5\"/>");
  std::vector<uint32_t> px;
  std::string error;
  ASSERT_TRUE(RenderSvg(svg, 20, 20, &px, &error)) << error;
  ASSERT_EQ(px.size(), 400u);
  EXPECT_EQ(At(px, 20, 2, 10), 0xFFFF0000u);   // the red half
  EXPECT_EQ(At(px, 20, 15, 10), 0xFF0000FFu);  // the middle of the blue circle
  EXPECT_EQ(At(px, 20, 19, 0), 0u);            // the empty corner
  // Half-transparent white stays white, with half alpha (not premultiplied grey).
  const uint32_t half = At(px, 20, 15, 18);
  EXPECT_NEAR(int(half >> 24), 128, 1);
  EXPECT_EQ(half & 0xFFFFFFu, 0xFFFFFFu);
}

// The viewBox fills the whole size, whatever the file's preserveAspectRatio says.
TEST(SvgRender, TheViewBoxIsStretchedToTheSizeAskedFor) {
  for (const std::string extra :
       {"", " preserveAspectRatio=\"none\"", " preserveAspectRatio=\"xMidYMid slice\""}) {
    SCOPED_TRACE(extra);
    const std::string svg =
        Svg("<rect width=\"10\" height=\"10\" fill=\"#00FF00\"/>"
            "<rect x=\"9\" width=\"1\" height=\"1\" fill=\"#FF0000\"/>",
            extra);
    std::vector<uint32_t> px;
    std::string error;
    ASSERT_TRUE(RenderSvg(svg, 40, 10, &px, &error)) << error;
    EXPECT_EQ(At(px, 40, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(px, 40, 0, 9), 0xFF00FF00u);
    EXPECT_EQ(At(px, 40, 39, 9), 0xFF00FF00u);
    EXPECT_EQ(At(px, 40, 37, 0), 0xFFFF0000u);  // the last tenth of the width, top row
    EXPECT_EQ(At(px, 40, 35, 0), 0xFF00FF00u);
  }
}

// Shipped pictures of every kind (backdrops with gradients, texts, emoji pictures, repeats) drawn
// in bands on threads against one drawing.
TEST(SvgRender, BandsOnThreadsDrawWhatOneDrawingDoes) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(QM_CONTENT_DIR, problems));
  for (const char* name : {"sc00_cafe", "sc04_square", "up_sc02_bender_sign", "item_coffee_01",
                           "up_st01_hint_label_for_grounds", "up_sc00_wall"}) {
    SCOPED_TRACE(name);
    const Picture* p = book.Find(name);
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> one, banded;
    std::string error;
    ASSERT_TRUE(RenderSvg(p->svg, 540, 1920, &one, &error, 1)) << error;
    ASSERT_TRUE(RenderSvg(p->svg, 540, 1920, &banded, &error, 4)) << error;
    ASSERT_EQ(one.size(), banded.size());
    // Rounding only: an embedded emoji image is resampled from each band's own origin, which
    // moves a channel by up to two steps; shapes and gradients by one at most.
    EXPECT_LE(WorstChannel(one, banded), 2);
  }
}

TEST(SvgRender, SizesOutsideTheLimitsAreRefused) {
  const std::string svg = Svg("<rect width=\"10\" height=\"10\"/>");
  struct Case {
    int w, h;
  };
  for (const Case& c : std::vector<Case>{{0, 10},
                                         {10, -1},
                                         {kMaxRenderSide + 1, 1},
                                         {1, 1 << 30},
                                         {kMaxRenderSide, kMaxRenderSide}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::vector<uint32_t> px(3, 7);
    std::string error;
    EXPECT_FALSE(RenderSvg(svg, c.w, c.h, &px, &error, 4));
    EXPECT_NE(error.find("cannot render at"), std::string::npos) << error;
  }
}

// Each hostile file finishes: either librsvg refuses it (parse or draw) or it draws a picture of
// the size asked for.
TEST(SvgRender, HostileFilesFinishWithAnErrorOrABoundedPicture) {
  std::string fan = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
  for (int i = 1; i <= 7; ++i) {
    fan += "<g id=\"l" + std::to_string(i) + "\">";
    for (int k = 0; k < 10; ++k) fan += "<use xlink:href=\"#l" + std::to_string(i - 1) + "\"/>";
    fan += "</g>";
  }
  fan += "</defs><use xlink:href=\"#l7\"/>";
  std::string doubling = "<defs><rect id=\"d0\" width=\"1e20\" height=\"1\"/>";
  for (int i = 1; i <= 30; ++i)
    doubling += fmt::format("<g id=\"d{0}\"><use xlink:href=\"#d{1}\"/><use href=\"#d{1}\"/></g>",
                            i, i - 1);
  doubling += "</defs><use xlink:href=\"#d30\"/>";
  std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e0 \"aaaaaaaaaa\">";
  for (int i = 1; i < 10; ++i) {
    entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) entities += "&e" + std::to_string(i - 1) + ";";
    entities += "\">";
  }
  entities += "]>" + Svg("<text>&e9;</text>");
  std::string self_uses = "<g id=\"s\"><rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 8; ++i) self_uses += "<use xlink:href=\"#s\"/>";
  self_uses += "</g>";
  // Each level a group nested a hundred deep around a use of the level below it.
  auto chain = [](int levels) {
    std::string open, close;
    for (int k = 0; k < 99; ++k) open += "<g>", close += "</g>";
    std::string svg = "<defs><rect id=\"c0\" width=\"1\" height=\"1\"/>";
    for (int i = 1; i <= levels; ++i)
      svg += fmt::format("<g id=\"c{}\">{}<use xlink:href=\"#c{}\"/>{}</g>", i, open, i - 1, close);
    return svg + fmt::format("</defs><use xlink:href=\"#c{}\"/>", levels);
  };
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<g>";
  for (int i = 0; i < 20000; ++i) deep += "</g>";
  struct Case {
    const char* what;
    std::string svg;
    bool parses, draws;
  };
  const std::vector<Case> cases = {
      {"huge coordinates",
       Svg("<rect x=\"-1e300\" y=\"-1e300\" width=\"1e308\" height=\"1e308\" fill=\"red\"/>"
           "<circle cx=\"1e30\" r=\"1e38\" fill=\"blue\"/>"
           "<path d=\"M 1e37 1e37 L -1e37 5 Z\" stroke=\"black\" stroke-width=\"1e30\"/>"),
       true, true},
      {"a cycle of uses",
       Svg("<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"
           "<use xlink:href=\"#a\"/>"),
       false, false},
      {"a use of itself", Svg("<use id=\"u\" xlink:href=\"#u\"/>"), false, false},
      // librsvg stops a cycle only where the same <use> comes round again: eight uses of the
      // group they lie in draw 8! copies and more (seconds, then its own limit's error).
      {"eight uses of the group they lie in", Svg(self_uses), false, false},
      // Of two elements with one id the first counts, as in librsvg: here the group with the
      // uses, so they lead back into it although the second "a" is a plain rectangle.
      {"a cycle through the first of two elements with one id",
       Svg("<g id=\"a\"><use xlink:href=\"#a\"/><rect id=\"a\" width=\"1\" height=\"1\"/></g>"),
       false, false},
      {"uses of the second of two elements with one id",
       Svg("<rect id=\"a\" width=\"1\" height=\"1\"/><g><rect id=\"a\" x=\"2\" width=\"1\" "
           "height=\"1\"/><use xlink:href=\"#a\" x=\"4\"/></g>"),
       true, true},
      {"a fan-out of ten million uses", Svg(fan), false, false},
      {"uses doubling thirty levels deep over a rectangle 1e20 wide", Svg(doubling), false, false},
      {"an entity loop", entities, false, false},
      {"deep nesting", Svg(deep), false, false},
      {"uses two hundred elements deep", Svg(chain(2)), true, true},
      // librsvg draws each level on its stack: ten of these overflow a thread's 8 MB.
      {"uses three hundred elements deep", Svg(chain(3)), false, false},
      {"absurd width and height",
       Svg("<rect width=\"10\" height=\"10\"/>", " width=\"1e9\" height=\"1e9\""), true, true},
      {"a coordinate of 1e20",
       Svg("<rect x=\"1e20\" y=\"-1e20\" width=\"1e20\" height=\"10\"/>"
           "<line x1=\"0\" y1=\"0\" x2=\"1e20\" y2=\"1e20\" stroke=\"red\" "
           "stroke-dasharray=\"0.0001\"/>"),
       true, true},
      {"a pattern tile of 1e9",
       Svg("<pattern id=\"p\" width=\"1e9\" height=\"1e9\" patternUnits=\"userSpaceOnUse\">"
           "<rect width=\"1\" height=\"1\"/></pattern><rect width=\"10\" height=\"10\" "
           "fill=\"url(#p)\"/>"),
       true, false},
      {"a pattern tile of 1e-6",
       Svg("<pattern id=\"p\" width=\"1e-6\" height=\"1e-6\" patternUnits=\"userSpaceOnUse\">"
           "<rect width=\"1\" height=\"1\"/></pattern><rect width=\"10\" height=\"10\" "
           "fill=\"url(#p)\"/>"),
       true, true},
      {"a filter region of 2e9",
       Svg("<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"-1e9\" y=\"-1e9\" "
           "width=\"2e9\" height=\"2e9\"><feGaussianBlur stdDeviation=\"3\"/></filter>"
           "<rect width=\"10\" height=\"10\" filter=\"url(#f)\"/>"),
       true, true},
      {"a huge blur",
       Svg("<filter id=\"f\"><feGaussianBlur stdDeviation=\"1e30\"/></filter>"
           "<rect width=\"10\" height=\"10\" filter=\"url(#f)\"/>"),
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float w = 0, h = 0;
    int line = 0;
    std::string error;
    EXPECT_EQ(ParseSvg(c.svg, &w, &h, &error, &line), c.parses) << error;
    std::vector<uint32_t> px;
    error.clear();
    const bool drawn = RenderSvg(c.svg, 64, 48, &px, &error, 2);
    EXPECT_EQ(drawn, c.draws) << error;
    EXPECT_EQ(px.size(), drawn ? size_t(64 * 48) : 0u);
    if (!drawn) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace qm
