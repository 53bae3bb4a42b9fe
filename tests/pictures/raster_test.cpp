// The rasteriser against a plain per-pixel one: every shape kind, paint and edge case is drawn by
// both, over an empty image and over a busy one, and every pixel must come out the same to within
// one step of 255 per ARGB channel. The plain one below asks each pixel of a shape's box for its
// coverage and paint and blends it through the bounds-checked Image::Blend; the fast one skips and
// fills whole runs, so a wrong run, a lost edge pixel or a paint worked out once too often shows.
#include "pictures/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {
namespace {

// --- the plain rasteriser ---

namespace plain {

// Draws each shape of a table twice, once with the rasteriser under test and once with the slow
// reference in namespace plain, and compares the ARGB results. In plain, a shape is cut to a pixel
// box, each pixel gets a coverage from a distance function or from polygon spans, and Image::Blend
// mixes in the paint colour. DrawFast and DrawPlain turn the same ShapeCase into the matching
// calls, and ExpectSame reports the pixels that differ. Further tests check the conversion to ARGB
// and Blend against written-out values, since the comparison leans on both.
float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Turns a signed distance from the edge, negative inside, into coverage over a ramp one pixel
// wide: -0.5 gives 1, 0 gives 0.5, and 0.5 or more gives 0.
float Coverage(float d) {
  return Clamp01(0.5f - d);
}

struct Box {
  int x0, y0, x1, y1;
};

// The pixel box to visit, with x1 and y1 exclusive. The extra pixel on each side leaves room for
// the soft edge: x from 7.3 to 47.5 gives 6 to 49 before clipping. A shape beside the image ends
// with x1 at or below x0, and the pixel loops then do nothing.
Box Bounds(const Image& img, float minx, float miny, float maxx, float maxy) {
  Box b{static_cast<int>(std::floor(minx)) - 1, static_cast<int>(std::floor(miny)) - 1,
        static_cast<int>(std::ceil(maxx)) + 1, static_cast<int>(std::ceil(maxy)) + 1};
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, img.w);
  b.y1 = std::min(b.y1, img.h);
  return b;
}

// The paint's colour at a point, with the stops spaced evenly. Colour and alpha are mixed
// separately and not premultiplied: halfway from kRed to kClearYellow gives red 0.95, green 0.5,
// blue 0.15 and alpha 0.5.
Color PaintAt(const Paint& p, float x, float y) {
  if (p.kind == Paint::Solid || p.stops.size() < 2)
    return p.stops.empty() ? Color{} : p.stops.front();
  float t;
  if (p.kind == Paint::Linear) {
    const float dx = p.to.x - p.from.x, dy = p.to.y - p.from.y;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the line between from and to. When the two coincide there is no
    // direction to divide by, and the first stop is used everywhere.
    t = len2 > 0 ? ((x - p.from.x) * dx + (y - p.from.y) * dy) / len2 : 0;
  } else {
    const float dx = x - p.center.x, dy = y - p.center.y;
    // The floor on the radius avoids a division by zero. With radius 0, a pixel 0.22 away from the
    // centre gets 220 or so, which is clamped to 1 and so takes the last stop.
    t = std::sqrt(dx * dx + dy * dy) / std::max(p.radius, 1e-3f);
  }
  t = Clamp01(t) * static_cast<float>(p.stops.size() - 1);
  // With three stops, 0.75 scales to 1.5: stop 1, halfway to stop 2. At exactly 1 it scales to 2,
  // and the cap keeps i at 1 with f at 1, so i + 1 stays inside the list.
  const size_t i = std::min(static_cast<size_t>(t), p.stops.size() - 2);
  const float f = t - static_cast<float>(i);
  const Color& a = p.stops[i];
  const Color& b = p.stops[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

std::vector<uint32_t> ToArgb(const Image& img) {
  std::vector<uint32_t> out(size_t(img.w) * img.h);
  for (size_t i = 0; i < out.size(); ++i) {
    const float* p = &img.px[i * 4];
    // Alpha is clamped before it divides the colours, so an alpha of 2 counts as 1 and does not
    // darken them.
    const float a = Clamp01(p[3]);
    auto ch = [&](float v) {
      // The image holds colour times alpha, so the alpha is divided out again: 0.25 at alpha 0.5
      // becomes 0.5, then 128. A clear pixel has no colour to recover and gets 0.
      const float s = a > 0 ? v / a : 0;
      return static_cast<uint32_t>(std::lround(Clamp01(s) * 255));
    };
    out[i] = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (ch(p[0]) << 16) |
             (ch(p[1]) << 8) | ch(p[2]);
  }
  return out;
}

// Signed distance to a rounded rectangle given by its centre and half sizes. With hw 10, hh 5 and
// r 2, a point 12 to the right of the centre has qx 4 and qy -3, giving 4 + 0 - 2 = 2 outside; the
// centre gives 0 - 3 - 2 = -5, its depth below the nearest edge.
float RoundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
  // A radius above half the shorter side would turn the straight part negative. Radius 30 on a 36
  // by 12 rect becomes 6, which makes a capsule.
  r = std::min({r, hw, hh});
  const float qx = std::abs(px - cx) - (hw - r);
  const float qy = std::abs(py - cy) - (hh - r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Approximates the distance as (k - 1) divided by the length of the gradient of k, where k is 1 on
// the edge. This is exact for a circle: radius 15 at 16 from the centre gives (1/15) / (1/15) = 1.
// For other ellipses it is a first-order estimate, good near the edge, where coverage changes.
float EllipseDistance(float px, float py, float cx, float cy, float rx, float ry) {
  const float dx = (px - cx) / rx, dy = (py - cy) / ry;
  const float k = std::sqrt(dx * dx + dy * dy);
  // The gradient below divides by k, so the centre gets its own answer: as deep as the shorter
  // radius.
  if (k < 1e-6f) return -std::min(rx, ry);
  const float gx = dx / (rx * k), gy = dy / (ry * k);
  const float g = std::sqrt(gx * gx + gy * gy);
  return (k - 1) / std::max(g, 1e-6f);
}

// Shared by all shapes but the polygon. Distance and paint are both taken at the pixel's centre,
// and the paint is worked out afresh for each covered pixel, with nothing carried over from its
// neighbours.
template <class Dist>
void FillByDistance(Image& img, const Box& b, Dist dist, const Paint& p, float alpha) {
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float cov = Coverage(dist(fx, fy));
      if (cov > 0) img.Blend(x, y, PaintAt(p, fx, fy), cov * alpha);
    }
}

void FillRoundRect(Image& img, float x, float y, float w, float h, float r, const Paint& p,
                   float alpha) {
  const Box b = Bounds(img, x, y, x + w, y + h);
  const float cx = x + w / 2, cy = y + h / 2;
  FillByDistance(
      img, b,
      [&](float px, float py) { return RoundRectDistance(px, py, cx, cy, w / 2, h / 2, r); }, p,
      alpha);
}

// The stroke is centred on the outline and reaches width / 2 to either side, so the box, grown by
// the full width, has room to spare. Taking the absolute distance turns the filled shape into a
// band: at width 1 a pixel centred on the outline gets -0.5, which is full coverage.
void StrokeRoundRect(Image& img, float x, float y, float w, float h, float r, float width,
                     const Color& c) {
  const Box b = Bounds(img, x - width, y - width, x + w + width, y + h + width);
  const float cx = x + w / 2, cy = y + h / 2;
  Paint p;
  p.stops = {c};
  FillByDistance(
      img, b,
      [&](float px, float py) {
        return std::abs(RoundRectDistance(px, py, cx, cy, w / 2, h / 2, r)) - width / 2;
      },
      p, 1);
}

void FillEllipse(Image& img, float cx, float cy, float rx, float ry, const Paint& p, float alpha) {
  // EllipseDistance divides by both radii, so an ellipse without extent must stop here.
  if (rx <= 0 || ry <= 0) return;
  const Box b = Bounds(img, cx - rx, cy - ry, cx + rx, cy + ry);
  FillByDistance(
      img, b, [&](float px, float py) { return EllipseDistance(px, py, cx, cy, rx, ry); }, p,
      alpha);
}

void StrokeEllipse(Image& img, float cx, float cy, float rx, float ry, float width,
                   const Color& c) {
  if (rx <= 0 || ry <= 0) return;
  const Box b = Bounds(img, cx - rx - width, cy - ry - width, cx + rx + width, cy + ry + width);
  Paint p;
  p.stops = {c};
  FillByDistance(
      img, b,
      [&](float px, float py) {
        return std::abs(EllipseDistance(px, py, cx, cy, rx, ry)) - width / 2;
      },
      p, 1);
}

// Counts coverage along four sample lines in each pixel row: exact horizontally, in quarter steps
// vertically. The points are a flat list of x and y, and the last one joins back to the first.
void FillPolygon(Image& img, const std::vector<float>& pts, const Paint& p, float alpha) {
  const size_t n = pts.size() / 2;
  if (n < 3) return;
  float minx = pts[0], maxx = pts[0], miny = pts[1], maxy = pts[1];
  for (size_t i = 0; i < n; ++i) {
    minx = std::min(minx, pts[2 * i]);
    maxx = std::max(maxx, pts[2 * i]);
    miny = std::min(miny, pts[2 * i + 1]);
    maxy = std::max(maxy, pts[2 * i + 1]);
  }
  const Box b = Bounds(img, minx, miny, maxx, maxy);
  // A box of no width has to leave before the vector below is sized, since a negative width cast
  // to size_t would ask for a huge buffer.
  if (b.x1 <= b.x0) return;
  constexpr int kSub = 4;
  std::vector<float> cov(size_t(b.x1 - b.x0));
  std::vector<float> xs;
  for (int y = b.y0; y < b.y1; ++y) {
    std::fill(cov.begin(), cov.end(), 0.f);
    bool any = false;
    for (int s = 0; s < kSub; ++s) {
      // The four lines lie at 0.125, 0.375, 0.625 and 0.875 of the row.
      const float sy = y + (s + 0.5f) / kSub;
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const float x0 = pts[2 * i], y0 = pts[2 * i + 1];
        const float x1 = pts[2 * ((i + 1) % n)], y1 = pts[2 * ((i + 1) % n) + 1];
        // One end of the edge is included and the other is not, so a line through a vertex where
        // two edges carry on counts it once. Horizontal edges never match, which keeps y1 - y0
        // from being 0 in the division.
        if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy))
          xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
      }
      std::sort(xs.begin(), xs.end());
      // Sorted crossings are taken in pairs, the even-odd rule. The star shows it: at y 24 it is
      // crossed near x 15.4, 25.7, 38.3 and 48.6, so its middle stays empty.
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const float a = std::max(xs[k], float(b.x0)), e = std::min(xs[k + 1], float(b.x1));
        if (e <= a) continue;
        any = true;
        const int ia = static_cast<int>(std::floor(a)), ie = static_cast<int>(std::floor(e));
        // When the span is cut at the right edge, e equals b.x1 and ie points one past the last
        // column; the second condition keeps that out of cov.
        for (int x = ia; x <= ie && x < b.x1; ++x) {
          const float l = std::max(a, float(x)), r = std::min(e, float(x + 1));
          // Adds the overlap of span and pixel, weighted by a quarter. A span from 10.25 to 12.5
          // adds 0.1875, 0.25 and 0.125 to pixels 10, 11 and 12; a pixel covered on all four lines
          // reaches 1.
          if (r > l) cov[size_t(x - b.x0)] += (r - l) / kSub;
        }
      }
    }
    if (!any) continue;
    for (int x = b.x0; x < b.x1; ++x) {
      const float c = cov[size_t(x - b.x0)];
      // Summing floats can end a hair above 1, hence the cap before alpha is applied.
      if (c > 0) img.Blend(x, y, PaintAt(p, x + 0.5f, y + 0.5f), std::min(c, 1.f) * alpha);
    }
  }
}

// A line is every point within half its width of the segment, so its ends are round: from x 4 to
// 60 at width 4 it reaches from 2 to 62.
void DrawLine(Image& img, float x0, float y0, float x1, float y1, float width, const Paint& p,
              float alpha) {
  const float hw = width / 2;
  const Box b = Bounds(img, std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw,
                       std::max(y0, y1) + hw);
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  FillByDistance(
      img, b,
      [&](float px, float py) {
        float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
        // The clamp holds the nearest point on the segment. Without it the line would run on past
        // both ends; a segment of no length keeps t at 0 and draws a dot.
        t = Clamp01(t);
        const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
        return std::sqrt(ex * ex + ey * ey) - hw;
      },
      p, alpha);
}

}  // namespace plain

// --- the cases ---

enum Kind { kFillRect, kStrokeRect, kFillEllipse, kStrokeEllipse, kPolygon, kLine };

// rect: x y w h radius [width]; ellipse: cx cy rx ry [width]; polygon: x0 y0 x1 y1 ...;
// line: x0 y0 x1 y1 width. Strokes take the paint's first colour, its alpha times `alpha`.
struct ShapeCase {
  const char* what;
  Kind kind;
  std::vector<float> v;
  Paint paint;
  float alpha = 1;
  // Cases with coordinates beyond 64 by 48 that are meant to stay inside must set a larger size.
  int w = 64, h = 48;  // the image
};

// The helpers fill Paint by position: kind, stops, from, to, center, radius. Reordering those
// members would swap values here without necessarily failing to compile.
Paint Solid(Color c) {
  return Paint{Paint::Solid, {c}, {}, {}, {}, 1};
}

Paint Linear(std::vector<Color> stops, Vec2 from, Vec2 to) {
  return Paint{Paint::Linear, std::move(stops), from, to, {}, 1};
}

Paint Radial(std::vector<Color> stops, Vec2 center, float radius) {
  return Paint{Paint::Radial, std::move(stops), {}, {}, center, radius};
}

Paint NoStops() {
  return Paint{Paint::Solid, {}, {}, {}, {}, 1};
}

// Alpha is separate from the colour here, unlike in the pixels of an Image. kClearYellow still has
// a colour, and a gradient towards it shifts to yellow while it fades.
const Color kRed{0.9f, 0.1f, 0.2f, 1}, kBlue{0.1f, 0.3f, 0.95f, 1}, kGreen{0.2f, 0.8f, 0.3f, 1},
    kHalfWhite{1, 1, 1, 0.5f}, kClearYellow{1, 0.9f, 0.1f, 0};

std::vector<ShapeCase> Cases() {
  const Paint red = Solid(kRed);
  const Paint across = Linear({kRed, kBlue}, {4, 0}, {60, 0});
  const Paint down = Linear({kGreen, kRed, kBlue}, {0, 5}, {0, 40});
  const Paint slant = Linear({kBlue, kHalfWhite, kRed}, {10, 40}, {50, 8});
  const Paint fade = Linear({kRed, kClearYellow}, {0, 0}, {64, 48});
  // Equal end points, for the branch without a direction.
  const Paint nowhere = Linear({kGreen, kBlue}, {20, 20}, {20, 20});
  const Paint glow = Radial({kHalfWhite, kRed, kBlue, kClearYellow}, {30, 22}, 25);
  const Paint spot = Radial({kBlue, kGreen}, {20.3f, 20.6f}, 0);
  // The numbers in each row are read by index according to its kind, so a row that is too short
  // would be read past its end. A name that is meant to draw nothing must also be listed in
  // EveryComparedCaseDrawsSomething.
  return {
      {"rect on whole pixels", kFillRect, {8, 6, 40, 30, 0}, red},
      {"rect on fractions", kFillRect, {7.3f, 5.6f, 40.2f, 29.7f, 0}, red},
      {"rounded rect", kFillRect, {6.5f, 4.25f, 50, 36, 9}, red},
      {"radius past half the height", kFillRect, {10, 10, 36, 12, 30}, red},
      {"rect smaller than a pixel", kFillRect, {20.2f, 20.3f, 0.4f, 0.45f, 0}, red},
      {"one pixel wide rect", kFillRect, {20.5f, 3, 1, 40, 0}, red},
      {"rect over every edge", kFillRect, {-10.5f, -5.2f, 90, 70, 8}, red},
      {"rect filling the image exactly", kFillRect, {0, 0, 64, 48, 0}, red},
      {"rect of negative width", kFillRect, {20, 10, -1.5f, 10, 0}, red},
      {"rect of negative radius", kFillRect, {12, 10, 30, 20, -3}, red},
      {"rect across a gradient", kFillRect, {3, 3, 58, 42, 5}, across},
      {"rect down a gradient", kFillRect, {2.5f, 1, 59, 46, 0}, down},
      {"rect in a slanted gradient", kFillRect, {0, 0, 64, 48, 12}, slant},
      {"rect fading out", kFillRect, {-4, -4, 72, 56, 0}, fade},
      {"gradient of no length", kFillRect, {5, 5, 50, 30, 3}, nowhere},
      {"rect in a radial glow", kFillRect, {1, 2, 60, 44, 6}, glow},
      {"radial of no radius", kFillRect, {1, 2, 60, 44, 0}, spot},
      {"rect at half alpha", kFillRect, {8, 6, 40, 30, 4}, red, 0.5f},
      {"translucent colour", kFillRect, {8.7f, 6, 40, 30.3f, 2}, Solid(kHalfWhite), 0.8f},
      {"invisible colour", kFillRect, {8, 6, 40, 30, 0}, Solid(kClearYellow)},
      {"no stops", kFillRect, {8, 6, 40, 30, 0}, NoStops()},

      {"hairline stroke", kStrokeRect, {10, 8, 40, 30, 0, 0.6f}, red},
      {"one pixel stroke", kStrokeRect, {10.5f, 8.5f, 40, 30, 0, 1}, red},
      {"rounded stroke", kStrokeRect, {10.2f, 8.7f, 40, 30, 7, 3}, red},
      {"thick stroke", kStrokeRect, {14, 12, 36, 24, 4, 16}, Solid(kBlue)},
      {"stroke wider than the rect", kStrokeRect, {30, 20, -4, -2, 0, 16}, Solid(kGreen)},
      {"translucent stroke", kStrokeRect, {6, 6, 52, 36, 10, 5}, Solid(kHalfWhite), 0.7f},
      {"stroke over the edges", kStrokeRect, {-3, -2, 70, 40, 6, 4}, red},

      {"circle", kFillEllipse, {32, 24, 15, 15}, red},
      {"circle off the grid", kFillEllipse, {31.3f, 23.8f, 17.6f, 17.6f}, red},
      {"wide ellipse", kFillEllipse, {32, 24, 28, 9}, red},
      {"tall ellipse", kFillEllipse, {32.5f, 24, 4, 22}, red},
      {"flat ellipse", kFillEllipse, {32, 24, 30, 1.5f}, red},
      {"very flat ellipse", kFillEllipse, {32, 24.5f, 30, 0.4f}, red},
      {"very thin ellipse", kFillEllipse, {32.3f, 24, 0.3f, 20}, red},
      {"dot", kFillEllipse, {12.2f, 9.6f, 0.3f, 0.3f}, red},
      {"half a pixel radius", kFillEllipse, {20, 20, 0.5f, 0.5f}, red},
      {"ellipse over the edges", kFillEllipse, {60, 4, 30, 20}, red},
      {"ellipse bigger than the image", kFillEllipse, {32, 24, 60, 45}, red},
      {"ellipse in a radial glow", kFillEllipse, {30, 22, 25, 18}, glow},
      {"ellipse across a gradient", kFillEllipse, {32, 24, 26, 20}, across},
      {"ellipse down a gradient", kFillEllipse, {32, 24, 26, 20}, down},
      {"translucent ellipse", kFillEllipse, {32, 24, 20, 14}, Solid(kHalfWhite), 0.6f},
      {"zero radius", kFillEllipse, {32, 24, 0, 14}, red},
      {"long flat ellipse", kFillEllipse, {150, 20, 140, 2.5f}, red, 1, 301, 40},

      {"ring", kStrokeEllipse, {32, 24, 15, 15, 2}, red},
      {"thin ring", kStrokeEllipse, {32.4f, 24.1f, 15, 12, 0.5f}, red},
      {"thick ellipse ring", kStrokeEllipse, {32, 24, 24, 14, 8}, Solid(kBlue)},
      {"ring wider than its radius", kStrokeEllipse, {32, 24, 3, 2, 10}, Solid(kGreen)},
      {"flat ellipse ring", kStrokeEllipse, {32, 24, 28, 2, 1.5f}, red},
      {"translucent ring", kStrokeEllipse, {32, 24, 20, 16, 3}, Solid(kHalfWhite), 0.5f},
      {"ring over the edges", kStrokeEllipse, {2, 46, 30, 20, 4}, red},

      {"triangle", kPolygon, {10, 40, 32, 6, 55, 38}, red},
      {"square on whole pixels", kPolygon, {8, 8, 40, 8, 40, 40, 8, 40}, red},
      {"star", kPolygon, {32, 2, 44, 44, 4, 16, 60, 16, 20, 44}, red},
      {"concave", kPolygon, {4, 4, 60, 4, 60, 44, 32, 12, 4, 44}, red},
      {"polygon on fractions",
       kPolygon,
       {3.3f, 7.7f, 51.9f, 2.1f, 58.4f, 41.6f, 12.5f, 45.2f},
       red},
      {"sliver", kPolygon, {2, 20, 62, 20.4f, 62, 21}, red},
      {"polygon over the edges", kPolygon, {-20, -10, 80, 5, 50, 70, -5, 40}, red},
      {"polygon across a gradient", kPolygon, {2, 2, 62, 10, 40, 46, 6, 30}, across},
      {"polygon in a radial glow", kPolygon, {2, 2, 62, 10, 40, 46, 6, 30}, glow},
      {"translucent polygon", kPolygon, {2, 2, 62, 10, 40, 46, 6, 30}, Solid(kHalfWhite), 0.7f},
      {"polygon beside the image", kPolygon, {70, 2, 90, 10, 80, 30}, red},
      {"two points", kPolygon, {10, 10, 40, 40}, red},
      {"wide polygon", kPolygon, {0.5f, 3, 299.5f, 1, 250, 38, 30, 36}, red, 1, 301, 40},

      {"horizontal line", kLine, {4, 20, 60, 20, 4}, red},
      {"horizontal line off the grid", kLine, {4.3f, 20.7f, 59.6f, 20.7f, 3.6f}, red},
      {"vertical line", kLine, {31.5f, 3, 31.5f, 45, 3}, red},
      {"diagonal line", kLine, {5, 5, 58, 42, 5}, red},
      {"nearly horizontal line", kLine, {2, 24, 62, 24.06f, 2.5f}, red},
      {"nearly vertical line", kLine, {30, 2, 30.05f, 46, 2.5f}, red},
      {"steep line", kLine, {20, 2, 34, 46, 1.2f}, red},
      {"dot of a line", kLine, {20.3f, 20.6f, 20.3f, 20.6f, 6}, red},
      {"hairline", kLine, {3, 40, 61, 9, 0.5f}, red},
      {"thick line", kLine, {10, 38, 54, 10, 20}, red},
      {"line over the edges", kLine, {-10, 50, 80, -6, 6}, red},
      {"line along a gradient", kLine, {6, 24, 58, 24, 10}, across},
      {"line in a radial glow", kLine, {6, 6, 58, 42, 8}, glow},
      {"translucent line", kLine, {6, 40, 58, 8, 7}, Solid(kHalfWhite), 0.6f},
      {"line of no width", kLine, {6, 40, 58, 8, 0}, red},
      {"long line", kLine, {1, 30, 299, 5, 3}, red, 1, 301, 40},

      // Boxes big enough for the fill to bypass the cache.
      {"big rect", kFillRect, {0, 0, 1024, 520, 0}, red, 1, 1024, 520},
      {"big rect off the grid", kFillRect, {1.3f, 0.5f, 1021, 519, 30}, red, 1, 1024, 520},
      {"big ellipse", kFillEllipse, {512, 260, 511, 259}, red, 1, 1024, 520},
      {"big polygon", kPolygon, {0, 0, 1024, 0, 1000, 520, 0, 520}, red, 1, 1023, 521},
  };
}

// Unqualified names here reach the rasteriser under test; the reference versions need plain:: in
// front.
void DrawFast(Image& img, const ShapeCase& c) {
  const std::vector<float>& v = c.v;
  Color stroke = c.paint.stops.empty() ? Color{} : c.paint.stops.front();
  // The stroke functions take a colour and no alpha, so the alpha is folded in: kHalfWhite at 0.7
  // strokes with 0.35.
  stroke.a *= c.alpha;
  switch (c.kind) {
    case kFillRect:
      return FillRoundRect(img, v[0], v[1], v[2], v[3], v[4], c.paint, c.alpha);
    case kStrokeRect:
      return StrokeRoundRect(img, v[0], v[1], v[2], v[3], v[4], v[5], stroke);
    case kFillEllipse:
      return FillEllipse(img, v[0], v[1], v[2], v[3], c.paint, c.alpha);
    case kStrokeEllipse:
      return StrokeEllipse(img, v[0], v[1], v[2], v[3], v[4], stroke);
    case kPolygon:
      return FillPolygon(img, v, c.paint, c.alpha);
    case kLine:
      return DrawLine(img, v[0], v[1], v[2], v[3], v[4], c.paint, c.alpha);
  }
}

// Must stay the same as DrawFast but for the plain:: prefix; a changed argument in one alone would
// look like a drawing error.
void DrawPlain(Image& img, const ShapeCase& c) {
  const std::vector<float>& v = c.v;
  Color stroke = c.paint.stops.empty() ? Color{} : c.paint.stops.front();
  stroke.a *= c.alpha;
  switch (c.kind) {
    case kFillRect:
      return plain::FillRoundRect(img, v[0], v[1], v[2], v[3], v[4], c.paint, c.alpha);
    case kStrokeRect:
      return plain::StrokeRoundRect(img, v[0], v[1], v[2], v[3], v[4], v[5], stroke);
    case kFillEllipse:
      return plain::FillEllipse(img, v[0], v[1], v[2], v[3], c.paint, c.alpha);
    case kStrokeEllipse:
      return plain::StrokeEllipse(img, v[0], v[1], v[2], v[3], v[4], stroke);
    case kPolygon:
      return plain::FillPolygon(img, v, c.paint, c.alpha);
    case kLine:
      return plain::DrawLine(img, v[0], v[1], v[2], v[3], v[4], c.paint, c.alpha);
  }
}

// A busy premultiplied image: every pixel a different colour and alpha, some clear, some opaque.
Image Busy(int w, int h) {
  Image img(w, h);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    // The values depend on the pixel index alone, so each run gets the same image. The 32-bit
    // unsigned product wraps round, which is well defined.
    const uint32_t k = static_cast<uint32_t>(i) * 2654435761u;
    // Opaque when the top byte is a multiple of 5, which holds for 52 of its 256 values; otherwise
    // the next byte gives the alpha. The colours are scaled by it, so none exceeds its alpha, as
    // premultiplied pixels require.
    const float a = (k >> 24) % 5 == 0 ? 1.f : float((k >> 16) & 0xFF) / 255;
    img.px[i * 4 + 0] = a * float(k & 0xFF) / 255;
    img.px[i * 4 + 1] = a * float((k >> 8) & 0xFF) / 255;
    img.px[i * 4 + 2] = a * float((k >> 4) & 0xFF) / 255;
    img.px[i * 4 + 3] = a;
  }
  return img;
}

// The largest difference in a single channel, not the sum: 0xFF8040BF against 0xFF8140BD gives 2.
// The bytes become int before the subtraction because an unsigned difference would wrap.
int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8)
    worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return worst;
}

// Compares the two images pixel by pixel; reports the first few that differ by more than `tol`.
void ExpectSame(const std::vector<uint32_t>& fast, const std::vector<uint32_t>& ref, int w,
                int tol) {
  // The loop indexes both lists by the length of ref, so unequal sizes have to end the comparison
  // here.
  ASSERT_EQ(fast.size(), ref.size());
  int reported = 0, bad = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    if (ChannelDiff(fast[i], ref[i]) <= tol) continue;
    ++bad;
    // Caps the detailed reports at five for each comparison, while bad goes on counting for the
    // total.
    if (reported++ < 5)
      ADD_FAILURE() << "pixel (" << i % size_t(w) << ", " << i / size_t(w) << "): " << std::hex
                    << fast[i] << " instead of " << ref[i];
  }
  EXPECT_EQ(bad, 0) << "pixels off by more than " << tol;
}

TEST(SdlRaster, EveryShapeMatchesThePlainPerPixelRasteriser) {
  for (const ShapeCase& c : Cases()) {
    // The empty image shows where a shape lands, and the busy one also shows whether what lies
    // beneath is mixed in rightly.
    for (bool busy : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (busy ? ", over a busy image" : ", on an empty image"));
      Image fast = busy ? Busy(c.w, c.h) : Image(c.w, c.h);
      // The copy has to be taken before either draw, so that both start from the same pixels.
      Image ref = fast;
      DrawFast(fast, c);
      DrawPlain(ref, c);
      // Each side uses its own conversion, so an error in ToArgb would show here too. The
      // tolerance of one step allows for rounding.
      ExpectSame(fast.ToArgb(), plain::ToArgb(ref), c.w, 1);
    }
  }
}

// The compared cases test something: each draws some pixels, but for those that are meant to
// draw nothing.
TEST(SdlRaster, EveryComparedCaseDrawsSomething) {
  // The rect of negative width stays empty because each pixel is at least 0.75 from it, past the
  // 0.5 where coverage ends. The line of no width is not listed, as pixels nearer than 0.5 still
  // get some coverage, and neither is the paint without stops, so a default Color must have some
  // alpha.
  const std::vector<std::string> nothing = {"rect of negative width", "invisible colour",
                                            "zero radius", "polygon beside the image",
                                            "two points"};
  for (const ShapeCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Image ref(c.w, c.h);
    // Drawing with the reference is enough, because the test above ties the other rasteriser to
    // it.
    DrawPlain(ref, c);
    int drawn = 0;
    // Every fourth float from index 3 is an alpha, and each comparison adds 0 or 1.
    for (size_t i = 3; i < ref.px.size(); i += 4) drawn += ref.px[i] > 0;
    if (std::find(nothing.begin(), nothing.end(), c.what) != nothing.end())
      EXPECT_EQ(drawn, 0);
    else
      EXPECT_GT(drawn, 0);
  }
}

struct ArgbCase {
  float r, g, b, a;  // premultiplied
  uint32_t argb;
};

TEST(SdlRaster, ToArgbUnpremultipliesAndRounds) {
  const float nan = std::nanf(""), inf = INFINITY;
  // Results are compared exactly here, with no step of tolerance. Halves round up: 0.5 gives 0x80,
  // and an alpha of 0.1 is 25.5, which gives 0x1A.
  const ArgbCase cases[] = {
      {0, 0, 0, 0, 0x00000000},
      {1, 1, 1, 1, 0xFFFFFFFF},
      {1, 0, 0, 1, 0xFFFF0000},
      {0, 1, 0, 1, 0xFF00FF00},
      {0, 0, 1, 1, 0xFF0000FF},
      {0.5f, 0.25f, 0.75f, 1, 0xFF8040BF},
      {0.25f, 0.125f, 0, 0.5f, 0x80804000},   // half alpha: the colour doubles back
      {0.1f, 0.1f, 0.1f, 0.1f, 0x1AFFFFFF},   // faint white stays white
      {1.5f, -0.5f, 0.2f, 2, 0xFFFF0033},     // out of range is clamped
      {0.3f, 0.3f, 0.3f, -1, 0x00000000},     // negative alpha: clear
      {0.5f, 0.5f, 0.5f, 0.25f, 0x40FFFFFF},  // colour above alpha: clamped to full
      {2.f / 255, 0, 0, 1, 0xFF020000},       // exact steps
      {1.49f / 255, 0.51f / 255, 0, 1, 0xFF010100},
      {nan, 0.5f, inf, 1, 0xFF0080FF},  // NaN counts as 0, infinity as full
      {0.5f, 0.5f, 0.5f, nan, 0x00000000},
  };
  // Four at a time and one at a time: the same pixels in a row of five and alone.
  for (const ArgbCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
    for (int w : {1, 5}) {
      Image img(w, 1);
      for (int x = 0; x < w; ++x) {
        float* p = &img.px[size_t(x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
      for (uint32_t v : img.ToArgb()) EXPECT_EQ(v, c.argb) << std::hex << v;
    }
  }
}

TEST(SdlRaster, ToArgbMatchesThePlainConversion) {
  // The pixel counts are 1, 3, 21, 3072 and 2107, which leave 1, 3, 1, 0 and 3 over when taken in
  // fours, so both full groups and remainders are met.
  for (const auto& [w, h] : {std::pair{1, 1}, {3, 1}, {7, 3}, {64, 48}, {301, 7}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const Image img = Busy(w, h);
    ExpectSame(img.ToArgb(), plain::ToArgb(img), w, 1);
  }
}

// Blend is the one-pixel entry point: bounds checked, source-over.
TEST(SdlRaster, BlendIsSourceOverAndIgnoresPixelsOutside) {
  Image img(2, 2);
  img.Blend(0, 0, kRed, 1);
  // The order of these two matters: the later colour covers half of the earlier one. Swapped, they
  // would give 0xBF5500AA.
  img.Blend(1, 0, Color{0, 0, 1, 1}, 0.5f);
  img.Blend(1, 0, Color{1, 0, 0, 1}, 0.5f);
  // Each point lies just past one edge. Without a check on x, (2, 0) would land on the first pixel
  // of the second row, which is expected to stay clear below.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) img.Blend(x, y, kBlue, 1);
  const std::vector<uint32_t> argb = img.ToArgb();
  EXPECT_EQ(argb[0], 0xFFE61A33u);
  EXPECT_EQ(argb[1], 0xBFAA0055u);  // half red over half blue: 0.75 alpha, 2/3 red, 1/3 blue
  EXPECT_EQ(argb[2], 0u);
  EXPECT_EQ(argb[3], 0u);
}

}  // namespace
}  // namespace qm
