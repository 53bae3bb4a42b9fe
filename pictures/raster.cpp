#include "pictures/raster.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

namespace {

// 0..1; NaN counts as 0 (nothing drawn, and a safe conversion to an integer).
float Clamp01(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}

// Coverage of a pixel whose centre lies `d` pixels outside the edge (negative: inside).
float Coverage(float d) {
  return Clamp01(0.5f - d);
}

struct Box {
  int x0, y0, x1, y1;  // pixel range [x0, x1) x [y0, y1), clipped to the image
};

Box Bounds(const Image& img, float minx, float miny, float maxx, float maxy) {
  Box b{static_cast<int>(std::floor(minx)) - 1, static_cast<int>(std::floor(miny)) - 1,
        static_cast<int>(std::ceil(maxx)) + 1, static_cast<int>(std::ceil(maxy)) + 1};
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, img.w);
  b.y1 = std::min(b.y1, img.h);
  return b;
}

// floor(v) and ceil(v) limited to [lo, hi] before the conversion (v may be huge or NaN).
int FloorIn(float v, int lo, int hi) {
  if (!(v > static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(std::floor(v));
}
int CeilIn(float v, int lo, int hi) {
  if (!(v > static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(std::ceil(v));
}

// The colour at `t` (0..1 along the gradient) between evenly spaced stops (at least two).
Color StopsAt(const std::vector<Color>& stops, float t) {
  t = Clamp01(t) * static_cast<float>(stops.size() - 1);
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  const float f = t - static_cast<float>(i);
  const Color& a = stops[i];
  const Color& b = stops[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

#if defined(__SSE2__)
// The nearest addresses at or after, and at or before, `p` that are multiples of `n` bytes.
inline float* AlignUp(float* p, uintptr_t n) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((n - a % n) % n) / sizeof(float);
}
inline float* AlignDown(float* p, uintptr_t n) {
  return p - (reinterpret_cast<uintptr_t>(p) % n) / sizeof(float);
}
#endif

// Source-over of a straight colour at `a` (already clamped to 0..1) into one pixel; a full alpha
// is a plain store.
inline void Put(float* d, const Color& c, float a) {
  if (a <= 0) return;
  if (a >= 1) {
    d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 1;
    return;
  }
  const float k = 1 - a;
  d[0] = c.r * a + d[0] * k;
  d[1] = c.g * a + d[1] * k;
  d[2] = c.b * a + d[2] * k;
  d[3] = a + d[3] * k;
}

// Paints one shape's coverage row by row: the paint is prepared once per row (a solid colour, or a
// gradient whose colour along the row is constant, is worked out once), and runs of pixels with
// the same coverage are filled in one go. Pixel ranges must lie inside the image.
class Painter {
 public:
  Painter(Image& img, const Paint& p, float alpha, const Box& b) : img_(img), p_(p), alpha_(alpha) {
    // Opaque runs of a big shape in an image too big to stay in the cache are written around
    // it, sparing the reads of lines that are about to be overwritten whole.
    constexpr size_t kBigImage = size_t(1) << 19, kBigShape = size_t(1) << 15;  // pixels
    stream_ = size_t(img.w) * size_t(img.h) >= kBigImage &&
              size_t(b.x1 - b.x0) * size_t(b.y1 - b.y0) >= kBigShape;
    if (p.kind == Paint::Solid || p.stops.size() < 2) {
      mode_ = kConstant;
      colour_ = p.stops.empty() ? Color{} : p.stops.front();
    } else if (p.kind == Paint::Linear) {
      const float dx = p.to.x - p.from.x, dy = p.to.y - p.from.y;
      const float len2 = dx * dx + dy * dy;
      mode_ = kLinear;
      if (len2 > 0) {
        tx_ = dx / len2;
        ty_ = dy / len2;
      } else {
        mode_ = kConstant;
        colour_ = StopsAt(p.stops, 0);
      }
    } else {
      mode_ = kRadial;
      inv_radius_ = 1 / std::max(p.radius, 1e-3f);
    }
  }

  // The streamed writes are ordered before whatever comes next (another thread may take the
  // image).
  ~Painter() {
#if defined(__SSE2__)
    if (stream_) _mm_sfence();
#endif
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void Row(int y) {
    row_ = &img_.px[size_t(y) * img_.w * 4];
    const float fy = y + 0.5f;
    row_mode_ = mode_;
    if (mode_ == kLinear) {
      t0_ = (fy - p_.from.y) * ty_ - p_.from.x * tx_;
      if (tx_ == 0) {
        row_mode_ = kConstant;
        colour_ = StopsAt(p_.stops, t0_);
      }
    } else if (mode_ == kRadial) {
      const float dy = fy - p_.center.y;
      dy2_ = dy * dy;
    }
  }

  // Pixels [x0, x1) of the row at coverage `cov`.
  void Fill(int x0, int x1, float cov) {
    if (x1 <= x0) return;
    float* d = row_ + size_t(x0) * 4;
    float* const end = row_ + size_t(x1) * 4;
    const float ca = cov * alpha_;
    if (row_mode_ != kConstant) {
      for (int x = x0; d != end; ++x, d += 4) {
        const Color c = At(x);
        Put(d, c, Clamp01(c.a * ca));
      }
      return;
    }
    const Color c = colour_;
    const float a = Clamp01(c.a * ca);
    if (a <= 0) return;
    if (a >= 1) {
#if defined(__SSE2__)
      // Whole cache lines go straight to memory; the partial ones at the ends are written
      // normally, as a line written both ways costs more than either.
      float* const from = AlignUp(d, 64);
      float* const to = AlignDown(end, 64);
      if (stream_ && from < to && reinterpret_cast<uintptr_t>(d) % 16 == 0) {
        const __m128 v = _mm_setr_ps(c.r, c.g, c.b, 1);
        for (; d != from; d += 4) _mm_store_ps(d, v);
        for (; d != to; d += 4) _mm_stream_ps(d, v);
        for (; d != end; d += 4) _mm_store_ps(d, v);
        return;
      }
#endif
      for (; d != end; d += 4) d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 1;
      return;
    }
    const float r = c.r * a, g = c.g * a, b = c.b * a, k = 1 - a;
    for (; d != end; d += 4) {
      d[0] = r + d[0] * k;
      d[1] = g + d[1] * k;
      d[2] = b + d[2] * k;
      d[3] = a + d[3] * k;
    }
  }

  void Pixel(int x, float cov) {
    if (!(cov > 0)) return;
    const Color c = row_mode_ == kConstant ? colour_ : At(x);
    Put(row_ + size_t(x) * 4, c, Clamp01(c.a * (cov * alpha_)));
  }

 private:
  enum Mode : uint8_t { kConstant, kLinear, kRadial };

  Color At(int x) const {
    const float fx = x + 0.5f;
    if (row_mode_ == kLinear) return StopsAt(p_.stops, fx * tx_ + t0_);
    const float dx = fx - p_.center.x;
    return StopsAt(p_.stops, std::sqrt(dx * dx + dy2_) * inv_radius_);
  }

  Image& img_;
  const Paint& p_;
  float alpha_;
  Mode mode_ = kConstant, row_mode_ = kConstant;
  Color colour_;
  float tx_ = 0, ty_ = 0, t0_ = 0;  // linear: t = x * tx_ + t0_ along the row
  float inv_radius_ = 1, dy2_ = 0;  // radial
  float* row_ = nullptr;
  bool stream_ = false;
};

// The signed distance from a rounded rectangle (exact, so it changes by at most one per pixel).
struct RoundRectDistance {
  float cx, cy, ix, iy, r;  // centre; half size less the corner radius; the radius
  RoundRectDistance(float x, float y, float w, float h, float radius) {
    const float hw = w / 2, hh = h / 2;
    cx = x + hw, cy = y + hh;
    r = std::min({radius, hw, hh});
    ix = hw - r, iy = hh - r;
  }
  float operator()(float px, float py) const {
    const float qx = std::abs(px - cx) - ix;
    const float qy = std::abs(py - cy) - iy;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
  }
};

// Fills by a signed distance that changes by at most one per pixel along a row: at a distance d of
// half a pixel or more, the next floor(d - 0.5) pixels are surely empty and are skipped; at -0.5
// or less, the next floor(-d - 0.5) are surely covered and are filled without asking again.
template <class Dist>
void FillByDistance(Image& img, const Box& b, Dist dist, const Paint& p, float alpha) {
  if (b.x1 <= b.x0) return;
  Painter out(img, p, alpha, b);
  for (int y = b.y0; y < b.y1; ++y) {
    out.Row(y);
    const float fy = y + 0.5f;
    for (int x = b.x0; x < b.x1;) {
      const float d = dist(x + 0.5f, fy);
      const float room = static_cast<float>(b.x1 - x);
      if (d >= 0.5f) {
        x += 1 + static_cast<int>(std::min(d - 0.5f, room));
      } else if (d <= -0.5f) {
        const int end = std::min(b.x1, x + 1 + static_cast<int>(std::min(-d - 0.5f, room)));
        out.Fill(x, end, 1);
        x = end;
      } else {
        out.Pixel(x, Coverage(d));
        ++x;
      }
    }
  }
}

// An approximate distance from an ellipse: its implicit function over the gradient's length.
struct EllipseDistance {
  float cx, cy, rx, ry, mn;
  EllipseDistance(float cx_, float cy_, float rx_, float ry_)
      : cx(cx_), cy(cy_), rx(rx_), ry(ry_), mn(std::min(rx_, ry_)) {}
  float operator()(float px, float py) const {
    const float dx = (px - cx) / rx, dy = (py - cy) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    if (k < 1e-6f) return -mn;
    const float gx = dx / (rx * k), gy = dy / (ry * k);
    const float g = std::sqrt(gx * gx + gy * gy);
    return (k - 1) / std::max(g, 1e-6f);
  }
};

// Where on a row a shape's level function f (a distance, or an ellipse's normalised radius) is at
// most some level: the pixel-centre x range [lo, hi], empty when lo > hi. The shapes drawn this
// way are convex and so are their level sets: one range per row and level.
struct Range {
  float lo = 1, hi = 0;
  bool empty() const { return !(lo <= hi); }
};

// A band of levels lo <= f <= hi over which the coverage is known without asking the distance:
// full, or none. lo = -inf: everything up to hi.
struct Ring {
  float lo, hi;
  bool full;
};

// Fills row by row: pixels with f beyond `out` are empty, those in a ring are filled or skipped,
// the rest ask the coverage of `dist`. The rings and `out` must be safe bounds (every pixel of a
// full ring at least half a pixel inside, and so on); near their edges, where a rounding error
// could put a pixel on the wrong side, the coverage is within rounding of the known value anyway.
template <class Levels, class Dist>
void FillByLevels(Image& img, const Box& b, const Levels& levels, float out, const Ring* rings,
                  int n_rings, const Dist& dist, const Paint& p, float alpha) {
  if (b.x1 <= b.x0) return;
  constexpr float kSlack = 1e-3f;  // pixels: known spans shrink by it, the asked range grows
  Painter paint(img, p, alpha, b);
  struct Span {
    int x0, x1;
    bool full;
  };
  Span spans[8];  // a left and a right part of each ring, up to four rings
  n_rings = std::min(n_rings, 4);
  for (int y = b.y0; y < b.y1; ++y) {
    const float fy = y + 0.5f;
    const Range reach = levels(fy, out);
    if (reach.empty()) continue;
    // Pixels whose centres lie in (lo - slack, hi + slack).
    const int xa = FloorIn(reach.lo - kSlack + 0.5f, b.x0, b.x1),
              xb = CeilIn(reach.hi + kSlack - 0.5f, b.x0, b.x1);
    if (xb <= xa) continue;
    // Pixels whose centres lie in [lo, hi], shrunk a little, within [xa, xb).
    int n = 0;
    auto add = [&](float lo, float hi, bool full) {
      const int s = CeilIn(lo + kSlack - 0.5f, xa, xb),
                e = FloorIn(hi - kSlack - 0.5f, xa - 1, xb - 1) + 1;
      if (e > s) spans[n++] = {s, e, full};
    };
    for (int i = 0; i < n_rings; ++i) {
      const Range upto = levels(fy, rings[i].hi);
      if (upto.empty()) continue;
      const Range hole = levels(fy, rings[i].lo);
      if (hole.empty()) {
        add(upto.lo, upto.hi, rings[i].full);
      } else {
        add(upto.lo, hole.lo, rings[i].full);
        add(hole.hi, upto.hi, rings[i].full);
      }
    }
    for (int i = 1; i < n; ++i)  // a handful: left to right
      for (int j = i; j > 0 && spans[j].x0 < spans[j - 1].x0; --j)
        std::swap(spans[j], spans[j - 1]);
    paint.Row(y);
    int x = xa;
    auto ask = [&](int end) {
      for (; x < end; ++x) paint.Pixel(x, Coverage(dist(x + 0.5f, fy)));
    };
    for (int i = 0; i < n; ++i) {
      ask(spans[i].x0);
      if (spans[i].full) paint.Fill(std::max(x, spans[i].x0), spans[i].x1, 1);
      x = std::max(x, spans[i].x1);
    }
    ask(xb);
  }
}

// A rounded rectangle's rows where its signed distance is at most m: the rectangle grown (or
// shrunk) by m, with the corner radius grown (or shrunk, down to a sharp corner) with it. Needs
// 0 <= r <= the half sizes, as RoundRectDistance makes it.
struct RoundRectLevels {
  const RoundRectDistance& d;
  Range operator()(float fy, float m) const {
    const float w = d.ix + d.r + m, h = d.iy + d.r + m, r = std::max(d.r + m, 0.f);
    const float dy = std::abs(fy - d.cy);
    if (!(w >= 0 && h >= 0 && dy <= h)) return {};
    float e = w;
    if (dy > h - r) {
      const float q = dy - (h - r);
      e = w - r + std::sqrt(std::max(r * r - q * q, 0.f));
    }
    return {d.cx - e, d.cx + e};
  }
};

// An ellipse's rows where the normalised radius k = |((x - cx) / rx, (y - cy) / ry)| is at most K.
struct EllipseLevels {
  float cx, cy, rx, ry;
  Range operator()(float fy, float k) const {
    const float v = std::abs(fy - cy) / ry;
    if (!(k > v)) return {};
    const float e = rx * std::sqrt((k - v) * (k + v));
    return {cx - e, cx + e};
  }
};

// A thick line's distance from its segment, and its rows within distance m of the segment less
// the half width: a capsule, the union of the two end discs and the band between them.
struct LineDistance {
  float x0, y0, x1, y1, dx, dy, len2, hw;
  LineDistance(float ax, float ay, float bx, float by, float width)
      : x0(ax), y0(ay), x1(bx), y1(by), dx(bx - ax), dy(by - ay), hw(width / 2) {
    len2 = dx * dx + dy * dy;
  }
  float operator()(float px, float py) const {
    float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = Clamp01(t);
    const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey) - hw;
  }
};

struct LineLevels {
  const LineDistance& d;
  Range operator()(float fy, float m) const {
    const float rr = d.hw + m;
    if (!(rr >= 0)) return {};
    Range out{INFINITY, -INFINITY};
    auto disc = [&](float x, float y) {
      const float e = fy - y;
      if (std::abs(e) > rr) return;
      const float s = std::sqrt(std::max(rr * rr - e * e, 0.f));
      out.lo = std::min(out.lo, x - s);
      out.hi = std::max(out.hi, x + s);
    };
    disc(d.x0, d.y0);
    disc(d.x1, d.y1);
    if (d.len2 > 0) {
      // The band: 0 <= along <= len and |across| <= rr, both linear in x along the row.
      const float len = std::sqrt(d.len2), ux = d.dx / len, uy = d.dy / len;
      const float ey = fy - d.y0;
      float lo = -INFINITY, hi = INFINITY;                // of x - x0
      auto within = [&](float a, float from, float to) {  // from <= a * (x - x0) <= to
        if (a == 0) {
          if (!(from <= 0 && 0 <= to)) lo = INFINITY, hi = -INFINITY;
          return;
        }
        float l = from / a, h = to / a;
        if (a < 0) std::swap(l, h);
        lo = std::max(lo, l);
        hi = std::min(hi, h);
      };
      within(ux, -ey * uy, len - ey * uy);
      within(-uy, -rr - ey * ux, rr - ey * ux);
      if (lo <= hi) {
        out.lo = std::min(out.lo, d.x0 + lo);
        out.hi = std::max(out.hi, d.x0 + hi);
      }
    }
    return out;
  }
};

}  // namespace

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

void Image::Composite(const Image& src, float bx, float by, float bw, float bh, float alpha) {
  if (src.w == 0 || src.h == 0 || bw <= 0 || bh <= 0) return;
  const Box b = Bounds(*this, bx, by, bx + bw, by + bh);
  const float sx = src.w / bw, sy = src.h / bh;
  for (int y = b.y0; y < b.y1; ++y) {
    const float v = (y + 0.5f - by) * sy - 0.5f;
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

std::vector<uint32_t> Image::ToArgb() const {
  std::vector<uint32_t> out(size_t(w) * h);
  const float* p = px.data();
  size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time: split into channels, unpremultiply by one reciprocal of alpha per
  // pixel (none where all four are opaque), round to bytes and pack with saturation (which also
  // clamps below 0; NaN converts to INT_MIN and so to 0 too): the arithmetic of the loop below.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), k255 = _mm_set1_ps(255),
               half = _mm_set1_ps(0.5f), tiny = _mm_set1_ps(1e-30f);
  // min(1, v) keeps a NaN v (the second operand is returned when either is NaN).
  auto bytes = [&](__m128 v) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(one, v), k255), half));
  };
  for (; i + 4 <= out.size(); i += 4, p += 16) {
    __m128 r = _mm_loadu_ps(p), g = _mm_loadu_ps(p + 4), b = _mm_loadu_ps(p + 8),
           a = _mm_loadu_ps(p + 12);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    if (_mm_movemask_ps(_mm_cmpge_ps(a, one)) != 0xF) {
      a = _mm_min_ps(_mm_max_ps(a, zero), one);  // NaN -> 0
      const __m128 inv = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, _mm_max_ps(a, tiny)));
      r = _mm_mul_ps(r, inv);
      g = _mm_mul_ps(g, inv);
      b = _mm_mul_ps(b, inv);
    }
    // Bytes B G R A per pixel, i.e. 0xAARRGGBB in memory order.
    const __m128i bgra =
        _mm_packus_epi16(_mm_packs_epi32(bytes(b), bytes(g)), _mm_packs_epi32(bytes(r), bytes(a)));
    const __m128i shifted = _mm_srli_si128(bgra, 4);
    const __m128i bg = _mm_unpacklo_epi8(bgra, shifted), ra = _mm_unpackhi_epi8(bgra, shifted);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i), _mm_unpacklo_epi16(bg, ra));
  }
#endif
  auto byte = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.f + 0.5f); };
  for (; i < out.size(); ++i, p += 4) {
    const float a = Clamp01(p[3]);
    const float inv = a > 0 ? 1 / a : 0;
    out[i] = byte(a) << 24 | byte(p[0] * inv) << 16 | byte(p[1] * inv) << 8 | byte(p[2] * inv);
  }
  return out;
}

Color Paint::At(float x, float y) const {
  if (kind == Solid || stops.size() < 2) return stops.empty() ? Color{} : stops.front();
  float t;
  if (kind == Linear) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len2 = dx * dx + dy * dy;
    t = len2 > 0 ? ((x - from.x) * dx + (y - from.y) * dy) / len2 : 0;
  } else {
    const float dx = x - center.x, dy = y - center.y;
    t = std::sqrt(dx * dx + dy * dy) / std::max(radius, 1e-3f);
  }
  return StopsAt(stops, t);
}

// The rings of a filled shape, in its distance: covered from half a pixel inside.
constexpr Ring kFilled{-INFINITY, -0.5f, true};

void FillRoundRect(Image& img, float x, float y, float w, float h, float r, const Paint& p,
                   float alpha) {
  const Box b = Bounds(img, x, y, x + w, y + h);
  const RoundRectDistance d(x, y, w, h, r);
  if (d.r >= 0 && d.ix >= 0 && d.iy >= 0)
    FillByLevels(img, b, RoundRectLevels{d}, 0.5f, &kFilled, 1, d, p, alpha);
  else  // a negative size or radius
    FillByDistance(img, b, d, p, alpha);
}

void StrokeRoundRect(Image& img, float x, float y, float w, float h, float r, float width,
                     const Color& c) {
  const Box b = Bounds(img, x - width, y - width, x + w + width, y + h + width);
  const RoundRectDistance rect(x, y, w, h, r);
  const float hw = width / 2;
  Paint p;
  p.stops = {c};
  auto dist = [&](float px, float py) { return std::abs(rect(px, py)) - hw; };
  if (!(rect.r >= 0 && rect.ix >= 0 && rect.iy >= 0)) {
    FillByDistance(img, b, dist, p, 1);
    return;
  }
  // Empty more than half a pixel beyond the band |d| <= hw, covered within half a pixel of it.
  Ring rings[2];
  int n = 0;
  rings[n++] = {-INFINITY, -(hw + 0.5f), false};
  if (hw > 0.5f) rings[n++] = {-(hw - 0.5f), hw - 0.5f, true};
  FillByLevels(img, b, RoundRectLevels{rect}, hw + 0.5f, rings, n, dist, p, 1);
}

// The ellipse's rings come from bounds on its distance, (k - 1) / |grad k|: |grad k| lies
// between 1 / max(rx, ry) and 1 / min(rx, ry), so a pixel with |k - 1| >= m / min(rx, ry) is at
// least m from the edge, and one with |k - 1| <= m / max(rx, ry) at most m.
void FillEllipse(Image& img, float cx, float cy, float rx, float ry, const Paint& p, float alpha) {
  if (rx <= 0 || ry <= 0) return;
  const Box b = Bounds(img, cx - rx, cy - ry, cx + rx, cy + ry);
  const float mn = std::min(rx, ry);
  const Ring inside{-INFINITY, 1 - 0.5f / mn, true};
  FillByLevels(img, b, EllipseLevels{cx, cy, rx, ry}, 1 + 0.5f / mn, &inside, 1,
               EllipseDistance(cx, cy, rx, ry), p, alpha);
}

void StrokeEllipse(Image& img, float cx, float cy, float rx, float ry, float width,
                   const Color& c) {
  if (rx <= 0 || ry <= 0) return;
  const Box b = Bounds(img, cx - rx - width, cy - ry - width, cx + rx + width, cy + ry + width);
  const EllipseDistance ellipse(cx, cy, rx, ry);
  const float hw = width / 2, mn = std::min(rx, ry), mx = std::max(rx, ry);
  Ring rings[2];
  int n = 0;
  rings[n++] = {-INFINITY, 1 - (hw + 0.5f) / mn, false};                           // the hole
  if (hw > 0.5f) rings[n++] = {1 - (hw - 0.5f) / mx, 1 + (hw - 0.5f) / mx, true};  // the band
  Paint p;
  p.stops = {c};
  FillByLevels(
      img, b, EllipseLevels{cx, cy, rx, ry}, 1 + (hw + 0.5f) / mn, rings, n,
      [&](float px, float py) { return std::abs(ellipse(px, py)) - hw; }, p, 1);
}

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
  if (b.x1 <= b.x0) return;
  constexpr int kSub = 4;  // sub-scanlines per pixel row
  constexpr float kStep = 1.f / kSub;
  // Per pixel of the row: the partly covered ends of the sub-scanline spans (`cov`), and the
  // whole pixels between them as steps of a running sum (`run`), both at the pixels `marked`.
  // Between two marked pixels the coverage is the running sum, filled as one run whatever its
  // length. Both hold multiples of 1/4 for whole pixels, so a covered pixel sums to exactly 1.
  const size_t width = size_t(b.x1 - b.x0);
  std::vector<float> cov(width + 1), run(width + 1);
  std::vector<float> xs;
  std::vector<size_t> marked;
  Painter out(img, p, alpha, b);
  for (int y = b.y0; y < b.y1; ++y) {
    marked.clear();
    for (int s = 0; s < kSub; ++s) {
      const float sy = y + (s + 0.5f) / kSub;
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const float x0 = pts[2 * i], y0 = pts[2 * i + 1];
        const float x1 = pts[2 * ((i + 1) % n)], y1 = pts[2 * ((i + 1) % n) + 1];
        if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy))
          xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const float a = std::max(xs[k], float(b.x0)), e = std::min(xs[k + 1], float(b.x1));
        if (!(e > a)) continue;
        const int ia = static_cast<int>(std::floor(a)), ie = static_cast<int>(std::floor(e));
        const size_t ja = size_t(ia - b.x0), je = size_t(ie - b.x0);
        marked.push_back(ja);
        if (ia == ie) {
          cov[ja] += (e - a) * kStep;
          continue;
        }
        cov[ja] += (float(ia + 1) - a) * kStep;
        run[ja + 1] += kStep;
        run[je] -= kStep;  // je may be `width`, just past the row
        if (e > float(ie)) cov[je] += (e - float(ie)) * kStep;
        marked.push_back(ja + 1);
        marked.push_back(je);
      }
    }
    if (marked.empty()) continue;
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    out.Row(y);
    float level = 0;
    int x = b.x0;
    for (size_t j : marked) {
      const int at = b.x0 + static_cast<int>(j);
      if (level > 0) out.Fill(x, at, std::min(level, 1.f));
      level += run[j];
      if (j < width) out.Pixel(at, std::min(cov[j] + level, 1.f));
      cov[j] = run[j] = 0;
      x = at + 1;
    }
  }
}

void DrawLine(Image& img, float x0, float y0, float x1, float y1, float width, const Paint& p,
              float alpha) {
  const float hw = width / 2;
  const Box b = Bounds(img, std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw,
                       std::max(y0, y1) + hw);
  const LineDistance d(x0, y0, x1, y1, width);
  FillByLevels(img, b, LineLevels{d}, 0.5f, &kFilled, 1, d, p, alpha);
}

}  // namespace qm
