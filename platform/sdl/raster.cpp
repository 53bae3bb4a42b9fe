/*
 * Paints antialiased shapes into float images whose colours are stored multiplied by alpha. Round
 * rects, ellipses and lines share one path: a signed distance to the edge becomes pixel coverage,
 * Paint::At gives the colour, and Image::Blend lays it over what is there. Polygons measure
 * coverage with sub-scanlines instead. Composite lays one image over another, and ToArgb divides
 * the alpha out again at the end. Coordinates are image pixels, with pixel centres at half
 * positions.
 */
#include "platform/sdl/raster.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Coverage of a pixel whose centre lies `d` pixels outside the edge (negative: inside).
float Coverage(float d) {
  // A centre on the edge (d = 0) gives 0.5; coverage reaches 1 at half a pixel inside and 0 at
  // half a pixel outside.
  return Clamp01(0.5f - d);
}

struct Box {
  int x0, y0, x1, y1;  // pixel range [x0, x1) x [y0, y1), clipped to the image
};

// The extra pixel on each side leaves room for the soft edge: 2.3 to 7.6 becomes the range [1, 9).
// A shape outside the image gives an empty range, with x1 <= x0 or y1 <= y0, and the loops do not
// run.
Box Bounds(const Image& img, float minx, float miny, float maxx, float maxy) {
  Box b{static_cast<int>(std::floor(minx)) - 1, static_cast<int>(std::floor(miny)) - 1,
        static_cast<int>(std::ceil(maxx)) + 1, static_cast<int>(std::ceil(maxy)) + 1};
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, img.w);
  b.y1 = std::min(b.y1, img.h);
  return b;
}

// Measures to an inner box shrunk by r, then subtracts r, which rounds the corners. `hw` and `hh`
// are half sizes, and r is cut to the smaller of them. With half sizes of 10 and r = 2, a point 12
// right of the centre gives qx = 12 - 8 = 4, so 4 - 2 = 2 pixels outside.
float RoundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
  r = std::min({r, hw, hh});
  const float qx = std::abs(px - cx) - (hw - r);
  const float qy = std::abs(py - cy) - (hh - r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// k is 1 on the edge; dividing k - 1 by the length of its gradient turns it into pixels. For
// radius 10 and a point 12 away, 0.2 / 0.1 = 2. This is exact for circles and an estimate for
// other ellipses, good near the edge, where coverage needs it. Radii must be above zero, which the
// callers check.
float EllipseDistance(float px, float py, float cx, float cy, float rx, float ry) {
  const float dx = (px - cx) / rx, dy = (py - cy) / ry;
  const float k = std::sqrt(dx * dx + dy * dy);
  // At the centre the gradient below would divide by zero.
  if (k < 1e-6f) return -std::min(rx, ry);
  const float gx = dx / (rx * k), gy = dy / (ry * k);
  const float g = std::sqrt(gx * gx + gy * gy);
  return (k - 1) / std::max(g, 1e-6f);
}

// `dist` gets a pixel centre and must return pixels from the edge, negative inside.
template <class Dist>
void FillByDistance(Image& img, const Box& b, Dist dist, const Paint& p, float alpha) {
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float cov = Coverage(dist(fx, fy));
      if (cov > 0) img.Blend(x, y, p.At(fx, fy), cov * alpha);
    }
}

}  // namespace

// `c` has straight alpha while the stored pixel is premultiplied, hence c.r * a but d[0] * k.
// White at alpha 0.5 over opaque black leaves 0.5 grey with alpha 1. Positions outside the image
// are ignored.
void Image::Blend(int x, int y, const Color& c, float cov) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const float a = Clamp01(c.a * cov);
  if (a <= 0) return;
  float* d = &px[(size_t(y) * w + x) * 4];
  const float k = 1 - a;
  d[0] = c.r * a + d[0] * k;
  d[1] = c.g * a + d[1] * k;
  d[2] = c.b * a + d[2] * k;
  d[3] = a + d[3] * k;
}

// Stretches `src` over the given rectangle with bilinear sampling. Both images are premultiplied,
// so samples are mixed and laid over without multiplying by their alpha again.
void Image::Composite(const Image& src, float bx, float by, float bw, float bh, float alpha) {
  if (src.w == 0 || src.h == 0 || bw <= 0 || bh <= 0) return;
  const Box b = Bounds(*this, bx, by, bx + bw, by + bh);
  const float sx = src.w / bw, sy = src.h / bh;
  for (int y = b.y0; y < b.y1; ++y) {
    // Maps the pixel centre to a source row, where whole numbers are row centres. When 4 rows fill
    // 8, y = 0 gives 0.25 - 0.5 = -0.25, which the clamps turn into row 0 alone.
    const float v = (y + 0.5f - by) * sy - 0.5f;
    // Leaves out pixels whose centre lies outside the rectangle, such as the margin Bounds adds.
    if (v < -0.5f || v > src.h - 0.5f) continue;
    const int v0 = std::clamp(static_cast<int>(std::floor(v)), 0, src.h - 1);
    const int v1 = std::min(v0 + 1, src.h - 1);
    const float fv = Clamp01(v - v0);
    for (int x = b.x0; x < b.x1; ++x) {
      const float u = (x + 0.5f - bx) * sx - 0.5f;
      if (u < -0.5f || u > src.w - 0.5f) continue;
      const int u0 = std::clamp(static_cast<int>(std::floor(u)), 0, src.w - 1);
      const int u1 = std::min(u0 + 1, src.w - 1);
      const float fu = Clamp01(u - u0);
      float s[4];
      for (int k = 0; k < 4; ++k) {
        auto at = [&](int uu, int vv) { return src.px[(size_t(vv) * src.w + uu) * 4 + k]; };
        s[k] = (at(u0, v0) * (1 - fu) + at(u1, v0) * fu) * (1 - fv) +
               (at(u0, v1) * (1 - fu) + at(u1, v1) * fu) * fv;
        s[k] *= alpha;
      }
      float* d = &px[(size_t(y) * w + x) * 4];
      const float k = 1 - s[3];
      for (int i = 0; i < 4; ++i) d[i] = s[i] + d[i] * k;
    }
  }
}

// Packs alpha in the top byte, then red, green and blue, with straight alpha. A stored (0.5, 0, 0,
// 0.5) becomes 0x80FF0000. Zero alpha gives 0, which avoids the division.
std::vector<uint32_t> Image::ToArgb() const {
  std::vector<uint32_t> out(size_t(w) * h);
  for (size_t i = 0; i < out.size(); ++i) {
    const float* p = &px[i * 4];
    const float a = Clamp01(p[3]);
    auto ch = [&](float v) {
      const float s = a > 0 ? v / a : 0;
      return static_cast<uint32_t>(std::lround(Clamp01(s) * 255));
    };
    out[i] = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (ch(p[0]) << 16) |
             (ch(p[1]) << 8) | ch(p[2]);
  }
  return out;
}

Color Paint::At(float x, float y) const {
  if (kind == Solid || stops.size() < 2) return stops.empty() ? Color{} : stops.front();
  float t;
  if (kind == Linear) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the line between the two ends; when they coincide, the first stop is
    // used.
    t = len2 > 0 ? ((x - from.x) * dx + (y - from.y) * dy) / len2 : 0;
  } else {
    const float dx = x - center.x, dy = y - center.y;
    t = std::sqrt(dx * dx + dy * dy) / std::max(radius, 1e-3f);
  }
  t = Clamp01(t) * static_cast<float>(stops.size() - 1);
  // The cap keeps i + 1 a valid stop at the far end. With 3 stops, 0.75 becomes 1.5, halfway
  // between the second and third; 1 becomes 2, which gives i = 1 and f = 1, the last stop.
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  const float f = t - static_cast<float>(i);
  const Color& a = stops[i];
  const Color& b = stops[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

void FillRoundRect(Image& img, float x, float y, float w, float h, float r, const Paint& p,
                   float alpha) {
  const Box b = Bounds(img, x, y, x + w, y + h);
  const float cx = x + w / 2, cy = y + h / 2;
  FillByDistance(
      img, b, [&](float px, float py) { return RoundRectDistance(px, py, cx, cy, w / 2, h / 2, r); },
      p, alpha);
}

// The rectangle is the middle line of the stroke. Taking the absolute distance less half the width
// makes a band around it: at width 4, a point 1 pixel inside the line gives 1 - 2 = -1, fully
// covered. Opacity comes from c.a alone.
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
  // EllipseDistance divides by both radii.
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

// Fills by the even-odd rule, so areas where the outline overlaps itself twice stay empty.
// Coverage is exact along x and sampled four times per row along y.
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
  // Has to come before the buffer below, whose size would wrap to a huge number for a negative
  // range.
  if (b.x1 <= b.x0) return;
  constexpr int kSub = 4;  // sub-scanlines per pixel row
  std::vector<float> cov(size_t(b.x1 - b.x0));
  std::vector<float> xs;
  for (int y = b.y0; y < b.y1; ++y) {
    std::fill(cov.begin(), cov.end(), 0.f);
    bool any = false;
    for (int s = 0; s < kSub; ++s) {
      const float sy = y + (s + 0.5f) / kSub;
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const float x0 = pts[2 * i], y0 = pts[2 * i + 1];
        const float x1 = pts[2 * ((i + 1) % n)], y1 = pts[2 * ((i + 1) % n) + 1];
        // One end counts and the other does not, so a vertex shared by two edges going the same
        // way is crossed once. Horizontal edges never pass, which keeps y1 - y0 from being zero.
        if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy))
          xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const float a = std::max(xs[k], float(b.x0)), e = std::min(xs[k + 1], float(b.x1));
        if (e <= a) continue;
        any = true;
        const int ia = static_cast<int>(std::floor(a)), ie = static_cast<int>(std::floor(e));
        for (int x = ia; x <= ie && x < b.x1; ++x) {
          // Adds the part of the pixel the span covers. A span from 2.25 to 4.5 gives pixels 2, 3
          // and 4 the parts 0.75, 1 and 0.5, each divided by 4.
          const float l = std::max(a, float(x)), r = std::min(e, float(x + 1));
          if (r > l) cov[size_t(x - b.x0)] += (r - l) / kSub;
        }
      }
    }
    if (!any) continue;
    for (int x = b.x0; x < b.x1; ++x) {
      const float c = cov[size_t(x - b.x0)];
      // Rounding in the sums can go slightly above 1, hence the min.
      if (c > 0) img.Blend(x, y, p.At(x + 0.5f, y + 0.5f), std::min(c, 1.f) * alpha);
    }
  }
}

// Clamping t to the segment gives round ends, and a line of zero length becomes a dot. For (0, 0)
// to (10, 0) at width 4, the point (12, 0) is 2 from the end, so its distance is 2 - 2 = 0 and it
// is half covered.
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
        t = Clamp01(t);
        const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
        return std::sqrt(ex * ex + ey * ey) - hw;
      },
      p, alpha);
}

}  // namespace qm
