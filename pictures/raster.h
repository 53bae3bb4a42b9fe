// A small software rasteriser for the picture definitions: an RGBA float image (premultiplied)
// and anti-aliased fills of rectangles, rounded rectangles, circles, ellipses, polygons and thick
// lines with solid, linear or radial paints. Knows nothing of SDL, files or sprite names.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace qm {

// Premultiplied RGBA pixels, row by row from the top left.
struct Image {
  int w = 0, h = 0;
  std::vector<float> px;  // 4 floats per pixel
  Image() = default;
  Image(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.f) {}
  // Source-over of a straight colour with coverage `cov` (0..1) at pixel (x, y), bounds checked.
  void Blend(int x, int y, const Color& c, float cov);
  // Source-over of another premultiplied image scaled into the box (bilinear), times `alpha`.
  void Composite(const Image& src, float bx, float by, float bw, float bh, float alpha);
  // Straight-alpha ARGB8888 (0xAARRGGBB) pixels, for textures and PNG files.
  std::vector<uint32_t> ToArgb() const;
};

// How a shape is filled: a colour, or a gradient of evenly spaced stops.
struct Paint {
  enum Kind : uint8_t { Solid, Linear, Radial } kind = Solid;
  std::vector<Color> stops = std::vector<Color>(1);  // one white stop
  Vec2 from, to;  // Linear: the line from the first stop to the last (pixels)
  Vec2 center;    // Radial
  float radius = 1;
  Color At(float x, float y) const;
};

// Fills (pixels, y down): a pixel's coverage comes from the distance of its centre from the edge;
// runs of a row known to be wholly inside or outside are filled or skipped without asking.
void FillRoundRect(Image& img, float x, float y, float w, float h, float r, const Paint& p,
                   float alpha);
void StrokeRoundRect(Image& img, float x, float y, float w, float h, float r, float width,
                     const Color& c);
void FillEllipse(Image& img, float cx, float cy, float rx, float ry, const Paint& p, float alpha);
void StrokeEllipse(Image& img, float cx, float cy, float rx, float ry, float width, const Color& c);
// Even-odd polygon fill; `pts` holds x0, y0, x1, y1, ...
void FillPolygon(Image& img, const std::vector<float>& pts, const Paint& p, float alpha);
// A thick line with round ends.
void DrawLine(Image& img, float x0, float y0, float x1, float y1, float width, const Paint& p,
              float alpha);

}  // namespace qm
