#include "pictures/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "engine/graphics.h"
#include "loader/value.h"

namespace qm {

std::string PictureProblem::ToString() const {
  return fmt::format("{}:{}: {}", file, line, message);
}

namespace {

// Scalars read as picture files always have: quoted or not, numbers with an optional sign and
// trailing blanks (and YAML's .inf / .nan), booleans as y/yes/true/on or n/no/false/off in lower
// case, upper case or capitalised.
std::optional<float> NumberOf(const Value& v) {
  if (!v.IsScalar()) return std::nullopt;
  const std::string& t = v.text;
  const char* b = t.data();
  const char* e = b + t.size();
  const char* digits = b + (b != e && *b == '-');
  if (digits != e && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
    float f;
    const auto [p, ec] = std::from_chars(b, e, f);
    if (ec == std::errc() && p == e) return f;
  }
  // The rare forms ("+1", "2 ", out of range) take the stream's reading.
  std::istringstream in(t);
  float f;
  if ((in >> std::noskipws >> f) && (in >> std::ws).eof()) return f;
  if (t == ".inf" || t == ".Inf" || t == ".INF" || t == "+.inf" || t == "+.Inf" || t == "+.INF")
    return std::numeric_limits<float>::infinity();
  if (t == "-.inf" || t == "-.Inf" || t == "-.INF") return -std::numeric_limits<float>::infinity();
  if (t == ".nan" || t == ".NaN" || t == ".NAN") return std::numeric_limits<float>::quiet_NaN();
  return std::nullopt;
}

std::optional<bool> BoolOf(const Value& v) {
  if (!v.IsScalar() || v.text.empty()) return std::nullopt;
  const std::string& t = v.text;
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const std::string_view rest = std::string_view(t).substr(1);
  const bool all_lower = std::all_of(t.begin(), t.end(), lower);
  const bool capitalised = upper(t[0]) && (std::all_of(rest.begin(), rest.end(), lower) ||
                                           std::all_of(rest.begin(), rest.end(), upper));
  if (!all_lower && !capitalised) return std::nullopt;
  std::string word = t;
  for (char& c : word) c = upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
  for (const char* w : {"y", "yes", "true", "on"})
    if (word == w) return true;
  for (const char* w : {"n", "no", "false", "off"})
    if (word == w) return false;
  return std::nullopt;
}

struct Reader {
  const std::string& file;
  std::vector<PictureProblem>& problems;
  bool ok = true;

  void Fail(const Value& n, std::string msg) { Fail(n.line, std::move(msg)); }
  void Fail(int line, std::string msg) {
    problems.push_back({file, line, std::move(msg)});
    ok = false;
  }

  bool Number(const Value& n, float* out, const char* what) {
    if (!n.IsScalar()) {
      Fail(n, fmt::format("{} must be a number", what));
      return false;
    }
    if (const std::optional<float> v = NumberOf(n)) {
      *out = *v;
      return true;
    }
    Fail(n, fmt::format("{} must be a number, got \"{}\"", what, n.text));
    return false;
  }

  bool Numbers(const Value& n, std::vector<float>* out, size_t min, size_t max, const char* what) {
    if (!n.IsSeq()) {
      Fail(n, fmt::format("{} must be a list of numbers", what));
      return false;
    }
    out->clear();
    for (const Value& e : n.items) {
      float v;
      if (!Number(e, &v, what)) return false;
      out->push_back(v);
    }
    if (out->size() < min || out->size() > max) {
      Fail(n, min == max ? fmt::format("{} needs {} numbers, got {}", what, min, out->size())
                         : fmt::format("{} needs {} to {} numbers, got {}", what, min,
                                       max == 9999 ? std::string("any") : std::to_string(max),
                                       out->size()));
      return false;
    }
    return true;
  }

  bool ColorValue(const Value& n, Color* out) {
    if (n.IsScalar() && ParseColorCode(n.text, out)) return true;
    Fail(n, fmt::format("not a colour: \"{}\" (write \"#RRGGBB\" or \"#RRGGBBAA\", quoted)",
                        n.IsScalar() ? n.text : std::string("a list or map")));
    return false;
  }

  // Gradient defaults: from the top of the shape's box to its bottom / its centre.
  bool PaintValue(const Value& n, const std::vector<float>& box, Paint* out) {
    if (n.IsScalar()) {
      out->kind = Paint::Solid;
      out->stops.assign(1, Color{});
      return ColorValue(n, &out->stops[0]);
    }
    if (!n.IsMap()) {
      Fail(n, "fill must be a colour or {linear: [...]} / {radial: [...]}");
      return false;
    }
    const float bx = box.size() > 0 ? box[0] : 0, by = box.size() > 1 ? box[1] : 0;
    const float bw = box.size() > 2 ? box[2] : 0, bh = box.size() > 3 ? box[3] : 0;
    const Value* stops = nullptr;
    for (const Value::Entry& kv : n.entries) {
      const std::string& k = kv.key;
      if (k == "linear" || k == "radial") {
        out->kind = k == "linear" ? Paint::Linear : Paint::Radial;
        stops = &kv.value;
      } else if (k != "from" && k != "to" && k != "center" && k != "radius") {
        Fail(kv.line, fmt::format("unknown fill key \"{}\" (linear, radial, from, to, center, "
                                  "radius)",
                                  k));
        return false;
      }
    }
    if (!stops) {
      Fail(n, "a gradient needs linear: [colours] or radial: [colours]");
      return false;
    }
    if (!stops->IsSeq() || stops->items.size() < 2) {
      Fail(*stops, "a gradient needs a list of at least two colours");
      return false;
    }
    out->stops.clear();
    for (const Value& s : stops->items) {
      Color c;
      if (!ColorValue(s, &c)) return false;
      out->stops.push_back(c);
    }
    std::vector<float> v;
    out->from = {bx + bw / 2, by};
    out->to = {bx + bw / 2, by + bh};
    out->center = {bx + bw / 2, by + bh / 2};
    out->radius = std::max(bw, bh) / 2;
    if (const Value* from = n.Get("from")) {
      if (!Numbers(*from, &v, 2, 2, "from")) return false;
      out->from = {v[0], v[1]};
    }
    if (const Value* to = n.Get("to")) {
      if (!Numbers(*to, &v, 2, 2, "to")) return false;
      out->to = {v[0], v[1]};
    }
    if (const Value* center = n.Get("center")) {
      if (!Numbers(*center, &v, 2, 2, "center")) return false;
      out->center = {v[0], v[1]};
    }
    if (const Value* radius = n.Get("radius"); radius && !Number(*radius, &out->radius, "radius"))
      return false;
    return true;
  }

  bool ShapeValue(const Value& n, Shape* s) {
    if (!n.IsMap()) {
      Fail(n, "a shape must be a map such as {rect: [x, y, w, h], fill: \"#RRGGBB\"}");
      return false;
    }
    s->line = n.line;
    static const std::vector<std::pair<std::string, Shape::Kind>> kinds = {
        {"rect", Shape::Rect},       {"circle", Shape::Circle}, {"ellipse", Shape::Ellipse},
        {"polygon", Shape::Polygon}, {"line", Shape::Line},     {"glyph", Shape::Glyph},
        {"text", Shape::Text},       {"use", Shape::Use}};
    static const std::set<std::string, std::less<>> keys = {
        "radius", "fill", "stroke", "stroke_width", "width", "alpha", "repeat", "box", "bold"};
    std::string kind_key;
    for (const Value::Entry& kv : n.entries) {
      const std::string& k = kv.key;
      auto it = std::find_if(kinds.begin(), kinds.end(), [&](auto& p) { return p.first == k; });
      if (it != kinds.end()) {
        if (!kind_key.empty()) {
          Fail(kv.line,
               fmt::format("a shape has one kind; \"{}\" and \"{}\" both given", kind_key, k));
          return false;
        }
        kind_key = k;
        s->kind = it->second;
      } else if (!keys.count(k)) {
        Fail(kv.line, fmt::format("unknown shape key \"{}\"", k));
        return false;
      }
    }
    if (kind_key.empty()) {
      Fail(n, "a shape needs a kind: rect, circle, ellipse, polygon, line, glyph, text or use");
      return false;
    }
    const Value& v = *n.Get(kind_key);
    const Value* box_value = n.Get("box");
    switch (s->kind) {
      case Shape::Rect:
        if (!Numbers(v, &s->pts, 4, 4, "rect")) return false;
        break;
      case Shape::Circle:
        if (!Numbers(v, &s->pts, 3, 3, "circle")) return false;
        break;
      case Shape::Ellipse:
        if (!Numbers(v, &s->pts, 4, 4, "ellipse")) return false;
        break;
      case Shape::Polygon:
        if (!Numbers(v, &s->pts, 6, 9999, "polygon")) return false;
        if (s->pts.size() % 2) {
          Fail(v, "polygon needs pairs of numbers");
          return false;
        }
        break;
      case Shape::Line:
        if (!Numbers(v, &s->pts, 4, 4, "line")) return false;
        break;
      case Shape::Glyph:
      case Shape::Text:
      case Shape::Use:
        if (!v.IsScalar() || v.text.empty()) {
          Fail(v, fmt::format("{} needs a text", kind_key));
          return false;
        }
        s->text = v.text;
        if (!box_value) {
          Fail(n, fmt::format("{} needs box: [x, y, w, h]", kind_key));
          return false;
        }
        if (!Numbers(*box_value, &s->pts, 4, 4, "box")) return false;
        break;
    }
    if (box_value && s->kind != Shape::Glyph && s->kind != Shape::Text && s->kind != Shape::Use) {
      Fail(*box_value, "box belongs to glyph, text and use shapes");
      return false;
    }
    // The box a gradient defaults to.
    std::vector<float> box;
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    auto grow = [&](float x, float y) {
      minx = std::min(minx, x), maxx = std::max(maxx, x);
      miny = std::min(miny, y), maxy = std::max(maxy, y);
    };
    switch (s->kind) {
      case Shape::Circle:
        grow(s->pts[0] - s->pts[2], s->pts[1] - s->pts[2]);
        grow(s->pts[0] + s->pts[2], s->pts[1] + s->pts[2]);
        break;
      case Shape::Ellipse:
        grow(s->pts[0] - s->pts[2], s->pts[1] - s->pts[3]);
        grow(s->pts[0] + s->pts[2], s->pts[1] + s->pts[3]);
        break;
      case Shape::Polygon:
      case Shape::Line:
        for (size_t i = 0; i + 1 < s->pts.size(); i += 2) grow(s->pts[i], s->pts[i + 1]);
        break;
      default:
        grow(s->pts[0], s->pts[1]);
        grow(s->pts[0] + s->pts[2], s->pts[1] + s->pts[3]);
    }
    box = {minx, miny, maxx - minx, maxy - miny};
    if (const Value* fill = n.Get("fill")) {
      Paint p;
      if (!PaintValue(*fill, box, &p)) return false;
      s->fill = p;
    }
    if (const Value* stroke = n.Get("stroke")) {
      Color c;
      if (!ColorValue(*stroke, &c)) return false;
      s->stroke = c;
    }
    for (const char* key : {"stroke_width", "width"})
      if (const Value* w = n.Get(key); w && !Number(*w, &s->stroke_width, key)) return false;
    if (const Value* r = n.Get("radius"); r && !Number(*r, &s->radius, "radius")) return false;
    if (const Value* a = n.Get("alpha"); a && !Number(*a, &s->alpha, "alpha")) return false;
    if (const Value* bold = n.Get("bold")) {
      const std::optional<bool> b = BoolOf(*bold);
      if (!b) {
        Fail(*bold, "bold must be true or false");
        return false;
      }
      s->bold = *b;
    }
    if (const Value* repeat = n.Get("repeat")) {
      std::vector<float> r;
      if (!Numbers(*repeat, &r, 4, 4, "repeat [nx, ny, dx, dy]")) return false;
      if (r[0] < 1 || r[1] < 1) {
        Fail(*repeat, "repeat counts must be at least 1");
        return false;
      }
      s->repeat_x = static_cast<int>(r[0]);
      s->repeat_y = static_cast<int>(r[1]);
      s->step = {r[2], r[3]};
    }
    if (!s->fill && !s->stroke && s->kind != Shape::Glyph && s->kind != Shape::Use) {
      if (s->kind == Shape::Text) {
        Paint p;
        p.stops = {Color::Black()};
        s->fill = p;
      } else {
        Fail(n, fmt::format("{} needs a fill or a stroke", kind_key));
        return false;
      }
    }
    return true;
  }
};

Paint Shifted(Paint p, float dx, float dy, float sx, float sy, float ox, float oy) {
  auto tr = [&](Vec2 v) { return Vec2{ox + (v.x + dx) * sx, oy + (v.y + dy) * sy}; };
  p.from = tr(p.from);
  p.to = tr(p.to);
  p.center = tr(p.center);
  p.radius *= (sx + sy) / 2;
  return p;
}

}  // namespace

bool PictureBook::LoadDir(const std::filesystem::path& content_dir,
                          std::vector<PictureProblem>& problems) {
  const auto dir = content_dir / "pictures";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    problems.push_back({"pictures", 0, "no pictures folder in " + content_dir.string()});
    return false;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".yaml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    LoadText(ss.str(), "pictures/" + f.filename().string(), problems);
  }
  return true;
}

void PictureBook::LoadText(const std::string& text, const std::string& file,
                           std::vector<PictureProblem>& problems) {
  Value root;
  Problems syntax;
  if (!ParseYaml(text, file, &root, syntax, RepeatedKeys::Keep)) {
    for (Problem& p : syntax) problems.push_back({p.file, p.line, std::move(p.message)});
    return;
  }
  Reader r{file, problems};
  const Value* pictures = root.Get("pictures");
  if (!root.IsMap() || !pictures || !pictures->IsMap()) {
    r.Fail(root, "a picture file has one key, pictures: a map from sprite name to picture");
    return;
  }
  for (const Value::Entry& kv : root.entries) {
    if (kv.key != "pictures")
      r.Fail(kv.line, fmt::format("unknown key \"{}\" (only pictures:)", kv.key));
  }
  for (const Value::Entry& kv : pictures->entries) {
    r.ok = true;
    Picture p;
    p.name = kv.key;
    p.file = file;
    p.line = kv.line;
    const Value& def = kv.value;
    if (!def.IsMap()) {
      r.Fail(kv.line, fmt::format("picture \"{}\" must be a map with size and shapes", p.name));
      continue;
    }
    for (const Value::Entry& f : def.entries) {
      const std::string& k = f.key;
      if (k == "size") {
        std::vector<float> v;
        if (r.Numbers(f.value, &v, 2, 2, "size")) {
          if (v[0] <= 0 || v[1] <= 0)
            r.Fail(f.value, "size must be positive");
          else
            p.size = {v[0], v[1]};
        }
      } else if (k == "base") {
        // Drawn first, over the whole box: a variant of another picture.
        Shape s;
        s.kind = Shape::Use;
        s.text = f.value.text;
        s.line = f.value.line;
        p.shapes.insert(p.shapes.begin(), s);
      } else if (k == "shapes") {
        if (!f.value.IsSeq()) {
          r.Fail(f.value, "shapes must be a list");
          continue;
        }
        for (const Value& sn : f.value.items) {
          Shape s;
          if (r.ShapeValue(sn, &s)) p.shapes.push_back(std::move(s));
        }
      } else {
        r.Fail(f.line, fmt::format("unknown picture key \"{}\" (size, base, shapes)", k));
      }
    }
    if (!def.Get("size")) r.Fail(kv.line, fmt::format("picture \"{}\" needs size: [w, h]", p.name));
    for (Shape& s : p.shapes)
      if (s.kind == Shape::Use && s.pts.empty()) s.pts = {0, 0, p.size.x, p.size.y};
    if (pictures_.count(p.name)) {
      const Picture& old = pictures_.at(p.name);
      r.Fail(p.line, fmt::format("picture \"{}\" is defined twice (first at {}:{})", p.name,
                                 old.file, old.line));
      continue;
    }
    if (r.ok) pictures_.emplace(p.name, std::move(p));
  }
}

const Picture* PictureBook::Find(const std::string& name) const {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}

std::vector<std::string> PictureBook::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : pictures_) out.push_back(k);
  return out;
}

Image PictureBook::Rasterise(const Picture& p, float scale, GlyphSource* glyphs) const {
  const int w = std::max(1, static_cast<int>(std::lround(p.size.x * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(p.size.y * scale)));
  return RasteriseTo(p, w, h, glyphs);
}

Image PictureBook::RasteriseTo(const Picture& p, int w, int h, GlyphSource* glyphs) const {
  w = std::max(1, w);
  h = std::max(1, h);
  Image img(w, h);
  Draw(p, img, 0, 0, w / p.size.x, h / p.size.y, glyphs, 0);
  return img;
}

namespace {

// Serialises the glyph source for bands drawn at once (the font library is not thread-safe) and
// renders each text once for all of them.
class SharedGlyphs : public GlyphSource {
 public:
  explicit SharedGlyphs(GlyphSource* source) : source_(source) {}
  std::optional<Image> RenderGlyphs(const std::string& text, bool emoji, bool bold,
                                    const Color& color) override {
    const std::string key =
        fmt::format("{}{}{} {} {} {}\x1f{}", emoji, bold, color.r, color.g, color.b, color.a, text);
    std::lock_guard lock(mutex_);
    auto it = done_.find(key);
    if (it == done_.end())
      it = done_.emplace(key, source_->RenderGlyphs(text, emoji, bold, color)).first;
    return it->second;
  }

 private:
  GlyphSource* source_;
  std::mutex mutex_;
  std::map<std::string, std::optional<Image>> done_;
};

}  // namespace

std::vector<uint32_t> PictureBook::RasteriseArgb(const Picture& p, int w, int h,
                                                 GlyphSource* glyphs, unsigned threads) const {
  w = std::max(1, w);
  h = std::max(1, h);
  // Bands of at least this many pixels: below it a thread costs more than it saves.
  constexpr int kBandPixels = 128 * 1024;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const int bands =
      std::clamp(static_cast<int>(int64_t(w) * h / kBandPixels), 1, static_cast<int>(threads));
  if (bands == 1) return RasteriseTo(p, w, h, glyphs).ToArgb();
  std::vector<uint32_t> out(size_t(w) * h);
  SharedGlyphs shared(glyphs);
  GlyphSource* band_glyphs = glyphs ? &shared : nullptr;
  // Each band is the whole picture drawn shifted up by the band's top into an image of the band's
  // height: every pixel's coverage depends on its own position only, so the seams are invisible.
  auto draw_band = [&](int band) {
    const int y0 = int(int64_t(h) * band / bands), y1 = int(int64_t(h) * (band + 1) / bands);
    Image img(w, y1 - y0);
    Draw(p, img, 0, float(-y0), w / p.size.x, h / p.size.y, band_glyphs, 0);
    const std::vector<uint32_t> argb = img.ToArgb();
    std::copy(argb.begin(), argb.end(), out.begin() + ptrdiff_t(y0) * w);
  };
  std::vector<std::thread> workers;
  for (int b = 1; b < bands; ++b) workers.emplace_back(draw_band, b);
  draw_band(0);
  for (std::thread& t : workers) t.join();
  return out;
}

void PictureBook::Draw(const Picture& p, Image& img, float ox, float oy, float sx, float sy,
                       GlyphSource* glyphs, int depth) const {
  if (depth > 8) return;  // a cycle of `use`
  for (const Shape& s : p.shapes) {
    for (int iy = 0; iy < s.repeat_y; ++iy)
      for (int ix = 0; ix < s.repeat_x; ++ix) {
        const float dx = ix * s.step.x, dy = iy * s.step.y;
        auto X = [&](float x) { return ox + (x + dx) * sx; };
        auto Y = [&](float y) { return oy + (y + dy) * sy; };
        const float k = (sx + sy) / 2;
        const std::vector<float>& v = s.pts;
        std::optional<Paint> fill;
        if (s.fill) fill = Shifted(*s.fill, dx, dy, sx, sy, ox, oy);
        switch (s.kind) {
          case Shape::Rect:
            if (fill)
              FillRoundRect(img, X(v[0]), Y(v[1]), v[2] * sx, v[3] * sy, s.radius * k, *fill,
                            s.alpha);
            if (s.stroke) {
              Color c = *s.stroke;
              c.a *= s.alpha;
              const float sw = s.stroke_width * k;
              StrokeRoundRect(img, X(v[0]) + sw / 2, Y(v[1]) + sw / 2, v[2] * sx - sw,
                              v[3] * sy - sw, std::max(0.f, s.radius * k - sw / 2), sw, c);
            }
            break;
          case Shape::Circle:
          case Shape::Ellipse: {
            const float rx = v[2] * sx, ry = (s.kind == Shape::Circle ? v[2] : v[3]) * sy;
            if (fill) FillEllipse(img, X(v[0]), Y(v[1]), rx, ry, *fill, s.alpha);
            if (s.stroke) {
              Color c = *s.stroke;
              c.a *= s.alpha;
              const float sw = s.stroke_width * k;
              StrokeEllipse(img, X(v[0]), Y(v[1]), rx - sw / 2, ry - sw / 2, sw, c);
            }
            break;
          }
          case Shape::Polygon: {
            std::vector<float> q(v.size());
            for (size_t i = 0; i + 1 < v.size(); i += 2) q[i] = X(v[i]), q[i + 1] = Y(v[i + 1]);
            if (fill) FillPolygon(img, q, *fill, s.alpha);
            if (s.stroke) {
              Paint sp;
              sp.stops = {*s.stroke};
              const size_t n = q.size() / 2;
              for (size_t i = 0; i < n; ++i)
                DrawLine(img, q[2 * i], q[2 * i + 1], q[2 * ((i + 1) % n)],
                         q[2 * ((i + 1) % n) + 1], s.stroke_width * k, sp, s.alpha);
            }
            break;
          }
          case Shape::Line: {
            Paint lp;
            if (fill)
              lp = *fill;
            else
              lp.stops = {*s.stroke};
            DrawLine(img, X(v[0]), Y(v[1]), X(v[2]), Y(v[3]), s.stroke_width * k, lp, s.alpha);
            break;
          }
          case Shape::Glyph:
          case Shape::Text: {
            if (!glyphs) break;
            const Color c = fill ? fill->stops.front() : Color::White();
            std::optional<Image> g =
                glyphs->RenderGlyphs(s.text, s.kind == Shape::Glyph, s.bold, c);
            if (!g || g->w == 0 || g->h == 0) break;
            const float bw = v[2] * sx, bh = v[3] * sy;
            const float fit = std::min(bw / g->w, bh / g->h);
            const float gw = g->w * fit, gh = g->h * fit;
            img.Composite(*g, X(v[0]) + (bw - gw) / 2, Y(v[1]) + (bh - gh) / 2, gw, gh, s.alpha);
            break;
          }
          case Shape::Use: {
            const Picture* other = Find(s.text);
            if (!other || other == &p) break;
            const float bw = v[2] * sx, bh = v[3] * sy;
            Draw(*other, img, X(v[0]), Y(v[1]), bw / other->size.x, bh / other->size.y, glyphs,
                 depth + 1);
            break;
          }
        }
      }
  }
}

// --- the check of the scene files ---

namespace {

// item_<letters and digits>_<two digits>, e.g. item_key_01.
bool IsItemName(std::string_view s) {
  constexpr std::string_view head = "item_";
  if (s.size() < head.size() + 4 || !s.starts_with(head)) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t n = s.size();
  if (s[n - 3] != '_' || !digit(s[n - 2]) || !digit(s[n - 1])) return false;
  return std::all_of(s.begin() + head.size(), s.end() - 3,
                     [&](char c) { return (c >= 'a' && c <= 'z') || digit(c); });
}

// Component fields that hold sprite names, one per window mode (UIManager's button and message
// window pictures).
bool IsSpriteListField(std::string_view key) {
  return key == "event_tap" || key == "event_anchor";
}

void Collect(const Value& n, std::set<std::string>& out) {
  if (n.IsMap()) {
    for (const Value::Entry& kv : n.entries) {
      const std::string& k = kv.key;
      const Value& v = kv.value;
      const Value* name = k == "sprite" ? v.Get("name") : nullptr;
      if (name && name->IsScalar()) {
        if (!name->text.empty()) out.insert(name->text);
      } else if (k == "sprites") {
        const Value* list = v.IsMap() ? v.Get("sprites") : &v;
        if (list && list->IsSeq())
          for (const Value& e : list->items)
            if (e.IsScalar() && !e.text.empty()) out.insert(e.text);
      } else if ((k.ends_with(".SetSprite") || k.ends_with("SpriteController.Change")) &&
                 v.IsScalar()) {
        out.insert(v.text);
      } else if (IsSpriteListField(k) && v.IsSeq()) {
        for (const Value& e : v.items)
          if (e.IsScalar() && !e.text.empty()) out.insert(e.text);
      }
      Collect(v, out);
    }
  } else if (n.IsSeq()) {
    for (const Value& e : n.items) Collect(e, out);
  } else if (n.IsScalar() && IsItemName(n.text)) {
    out.insert(n.text);
  }
}

}  // namespace

std::vector<std::string> UsedSpriteNames(const std::filesystem::path& content_dir) {
  std::set<std::string> names;
  for (const char* sub : {"scenes", "shared"}) {
    std::error_code ec;
    const auto dir = content_dir / sub;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
      if (e.path().extension() != ".yaml") continue;
      std::ifstream in(e.path(), std::ios::binary);
      if (!in) continue;
      std::stringstream text;
      text << in.rdbuf();
      Value root;
      Problems problems;  // malformed scene files are the content check's business
      if (ParseYaml(text.str(), e.path().string(), &root, problems, RepeatedKeys::Keep))
        Collect(root, names);
    }
  }
  // A piece's "${item}" is a placeholder; what an include puts in for it is an item name, which
  // is collected where the include writes it.
  std::erase_if(names, [](const std::string& n) { return n.find("${") != std::string::npos; });
  return {names.begin(), names.end()};
}

std::vector<std::string> MissingPictures(const PictureBook& book,
                                         const std::filesystem::path& content_dir) {
  std::vector<std::string> out;
  for (const std::string& n : UsedSpriteNames(content_dir))
    if (!book.Find(n)) out.push_back(n);
  return out;
}

}  // namespace qm
