/*
 * Reads picture descriptions from YAML, checks them, and paints them into pixel images at the size
 * asked for. LoadDir passes the text of its .yaml files to LoadText, where a Reader turns nodes
 * into shapes and gathers problems with file and line; pictures without a problem go into
 * pictures_. Rasterise and RasteriseTo hand a picture to Draw, which maps picture units to image
 * pixels and calls itself for pictures used inside others. Load before drawing, since a `use` is
 * looked up by name only then. The last part lists sprite names in the scene files that have no
 * picture.
 */
#include "platform/sdl/picture.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/graphics.h"

namespace qm {

std::string PictureProblem::ToString() const {
  return fmt::format("{}:{}: {}", file, line, message);
}

namespace {

// YAML marks count lines from 0 and people count from 1, so 1 is added. A node without a position
// has a negative line and gives 0.
int LineOf(const YAML::Node& n) {
  return n.Mark().line >= 0 ? n.Mark().line + 1 : 0;
}

// Checks the nodes of one file. It holds references, so the file name and the problem list must
// outlive it. `ok` stays false after the first Fail until LoadText sets it back for the next
// picture.
struct Reader {
  const std::string& file;
  std::vector<PictureProblem>& problems;
  bool ok = true;

  void Fail(const YAML::Node& n, std::string msg) {
    problems.push_back({file, LineOf(n), std::move(msg)});
    ok = false;
  }
  // For problems whose line was stored earlier and whose node is no longer at hand, such as a
  // picture defined twice.
  void Fail(int line, std::string msg) {
    problems.push_back({file, line, std::move(msg)});
    ok = false;
  }

  // `what` is the key name shown in the message. as<float> throws on text that is no number; the
  // catch turns that into a problem, so one bad value does not end the load.
  bool Number(const YAML::Node& n, float* out, const char* what) {
    if (!n.IsScalar()) {
      Fail(n, fmt::format("{} must be a number", what));
      return false;
    }
    try {
      *out = n.as<float>();
      return true;
    } catch (const YAML::Exception&) {
      Fail(n, fmt::format("{} must be a number, got \"{}\"", what, n.Scalar()));
      return false;
    }
  }

  // Accepts between `min` and `max` numbers, both included. The length is checked after the list
  // is read, so on failure `out` may hold part of the list and must not be used. A polygon of 4
  // numbers gives "polygon needs 6 to any numbers, got 4".
  bool Numbers(const YAML::Node& n, std::vector<float>* out, size_t min, size_t max,
               const char* what) {
    if (!n.IsSequence()) {
      Fail(n, fmt::format("{} must be a list of numbers", what));
      return false;
    }
    out->clear();
    for (const auto& e : n) {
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

  // The message asks for quotes because an unquoted # after a space starts a YAML comment: the
  // value is then read as null and ends up here.
  bool ColorValue(const YAML::Node& n, Color* out) {
    if (n.IsScalar() && ParseColorCode(n.Scalar(), out)) return true;
    Fail(n, fmt::format("not a colour: \"{}\" (write \"#RRGGBB\" or \"#RRGGBBAA\", quoted)",
                        n.IsScalar() ? n.Scalar() : std::string("a list or map")));
    return false;
  }

  // Gradient defaults: from the top of the shape's box to its bottom / its centre.
  bool PaintValue(const YAML::Node& n, const std::vector<float>& box, Paint* out) {
    if (n.IsScalar()) {
      out->kind = Paint::Solid;
      // The one stop must exist before ColorValue writes into it.
      out->stops.assign(1, Color{});
      return ColorValue(n, &out->stops[0]);
    }
    if (!n.IsMap()) {
      Fail(n, "fill must be a colour or {linear: [...]} / {radial: [...]}");
      return false;
    }
    // `box` is x, y, width, height in picture units; entries it lacks count as 0.
    const float bx = box.size() > 0 ? box[0] : 0, by = box.size() > 1 ? box[1] : 0;
    const float bw = box.size() > 2 ? box[2] : 0, bh = box.size() > 3 ? box[3] : 0;
    YAML::Node stops;
    for (const auto& kv : n) {
      const std::string k = kv.first.Scalar();
      if (k == "linear" || k == "radial") {
        out->kind = k == "linear" ? Paint::Linear : Paint::Radial;
        stops = kv.second;
      } else if (k != "from" && k != "to" && k != "center" && k != "radius") {
        Fail(kv.first, fmt::format("unknown fill key \"{}\" (linear, radial, from, to, center, "
                                   "radius)",
                                   k));
        return false;
      }
    }
    if (!stops) {
      Fail(n, "a gradient needs linear: [colours] or radial: [colours]");
      return false;
    }
    if (!stops.IsSequence() || stops.size() < 2) {
      Fail(stops, "a gradient needs a list of at least two colours");
      return false;
    }
    out->stops.clear();
    for (const auto& s : stops) {
      Color c;
      if (!ColorValue(s, &c)) return false;
      out->stops.push_back(c);
    }
    std::vector<float> v;
    // The defaults go in first, so from, to, center and radius each replace just their own value.
    // A box of {0, 0, 40, 20} gives a linear run from (20, 0) to (20, 20), and a radial one around
    // (20, 10) with radius 20, half the longer side.
    out->from = {bx + bw / 2, by};
    out->to = {bx + bw / 2, by + bh};
    out->center = {bx + bw / 2, by + bh / 2};
    out->radius = std::max(bw, bh) / 2;
    if (n["from"]) {
      if (!Numbers(n["from"], &v, 2, 2, "from")) return false;
      out->from = {v[0], v[1]};
    }
    if (n["to"]) {
      if (!Numbers(n["to"], &v, 2, 2, "to")) return false;
      out->to = {v[0], v[1]};
    }
    if (n["center"]) {
      if (!Numbers(n["center"], &v, 2, 2, "center")) return false;
      out->center = {v[0], v[1]};
    }
    if (n["radius"] && !Number(n["radius"], &out->radius, "radius")) return false;
    return true;
  }

  // Works in two passes: the keys are scanned first to find the one kind and reject unknown names,
  // then the values are read for that kind. The order matters, as the kind decides how many
  // numbers are wanted and what they mean. On false, `s` may be half filled and the caller drops
  // it.
  bool ShapeValue(const YAML::Node& n, Shape* s) {
    if (!n.IsMap()) {
      Fail(n, "a shape must be a map such as {rect: [x, y, w, h], fill: \"#RRGGBB\"}");
      return false;
    }
    s->line = LineOf(n);
    static const std::vector<std::pair<std::string, Shape::Kind>> kinds = {
        {"rect", Shape::Rect},   {"circle", Shape::Circle}, {"ellipse", Shape::Ellipse},
        {"polygon", Shape::Polygon}, {"line", Shape::Line},   {"glyph", Shape::Glyph},
        {"text", Shape::Text},   {"use", Shape::Use}};
    static const std::set<std::string> keys = {"radius", "fill",  "stroke", "stroke_width",
                                               "width",  "alpha", "repeat", "box",
                                               "bold"};
    std::string kind_key;
    for (const auto& kv : n) {
      const std::string k = kv.first.Scalar();
      auto it = std::find_if(kinds.begin(), kinds.end(), [&](auto& p) { return p.first == k; });
      if (it != kinds.end()) {
        // A second kind would overwrite s->kind while the numbers could belong to either, so it is
        // refused.
        if (!kind_key.empty()) {
          Fail(kv.first, fmt::format("a shape has one kind; \"{}\" and \"{}\" both given",
                                     kind_key, k));
          return false;
        }
        kind_key = k;
        s->kind = it->second;
      } else if (!keys.count(k)) {
        Fail(kv.first, fmt::format("unknown shape key \"{}\"", k));
        return false;
      }
    }
    if (kind_key.empty()) {
      Fail(n, "a shape needs a kind: rect, circle, ellipse, polygon, line, glyph, text or use");
      return false;
    }
    const YAML::Node v = n[kind_key];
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
        // The count check lets odd lengths through, such as 7; the points are read in x, y pairs
        // later, so an odd one is refused here.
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
        if (!v.IsScalar() || v.Scalar().empty()) {
          Fail(v, fmt::format("{} needs a text", kind_key));
          return false;
        }
        s->text = v.Scalar();
        // These kinds hold a string under their own key, so their place comes from `box`, stored
        // in pts in the same x, y, w, h layout as a rect.
        if (!n["box"]) {
          Fail(n, fmt::format("{} needs box: [x, y, w, h]", kind_key));
          return false;
        }
        if (!Numbers(n["box"], &s->pts, 4, 4, "box")) return false;
        break;
    }
    if (n["box"] && s->kind != Shape::Glyph && s->kind != Shape::Text && s->kind != Shape::Use) {
      Fail(n["box"], "box belongs to glyph, text and use shapes");
      return false;
    }
    // The box a gradient defaults to.
    std::vector<float> box;
    // The limits start inside out, so the first grow() call sets all four. A circle [50, 50, 20]
    // grows to (30, 30) and (70, 70), which makes the box {30, 30, 40, 40}.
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
      // Rect, glyph, text and use all keep x, y, width, height in pts.
      default:
        grow(s->pts[0], s->pts[1]);
        grow(s->pts[0] + s->pts[2], s->pts[1] + s->pts[3]);
    }
    box = {minx, miny, maxx - minx, maxy - miny};
    // Has to follow the box computation, because gradient ends that are not given come from the
    // box.
    if (n["fill"]) {
      Paint p;
      if (!PaintValue(n["fill"], box, &p)) return false;
      s->fill = p;
    }
    if (n["stroke"]) {
      Color c;
      if (!ColorValue(n["stroke"], &c)) return false;
      s->stroke = c;
    }
    if (n["stroke_width"] && !Number(n["stroke_width"], &s->stroke_width, "stroke_width"))
      return false;
    // `width` writes the same field as `stroke_width`; being read later, it wins when both are
    // given.
    if (n["width"] && !Number(n["width"], &s->stroke_width, "width")) return false;
    if (n["radius"] && !Number(n["radius"], &s->radius, "radius")) return false;
    if (n["alpha"] && !Number(n["alpha"], &s->alpha, "alpha")) return false;
    if (n["bold"]) {
      try {
        s->bold = n["bold"].as<bool>();
      } catch (const YAML::Exception&) {
        Fail(n["bold"], "bold must be true or false");
        return false;
      }
    }
    if (n["repeat"]) {
      std::vector<float> r;
      if (!Numbers(n["repeat"], &r, 4, 4, "repeat [nx, ny, dx, dy]")) return false;
      // Tested before the casts below, which cut off fractions: 2.7 becomes 2 copies, and 0.5
      // would become 0 and draw nothing.
      if (r[0] < 1 || r[1] < 1) {
        Fail(n["repeat"], "repeat counts must be at least 1");
        return false;
      }
      s->repeat_x = static_cast<int>(r[0]);
      s->repeat_y = static_cast<int>(r[1]);
      s->step = {r[2], r[3]};
    }
    // A shape needs something to paint with. Glyph is let through because Draw falls back to
    // white, and Use because the other picture brings its own colours. Text with neither gets
    // black; for the rest Draw relies on this check, as a line without a fill reads its stroke
    // unchecked.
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

// Moves a paint from picture units to image pixels, with the same mapping Draw uses for points:
// shift by the repeat offset, scale, then add the origin. With dx 10, sx 2 and ox 5, x = 3 lands
// on 5 + (3 + 10) * 2 = 31. The radius has no axis, so it takes the mean of both scales. `p` is a
// copy; the stored shape stays unchanged.
Paint Shifted(Paint p, float dx, float dy, float sx, float sy, float ox, float oy) {
  auto tr = [&](Vec2 v) { return Vec2{ox + (v.x + dx) * sx, oy + (v.y + dy) * sy}; };
  p.from = tr(p.from);
  p.to = tr(p.to);
  p.center = tr(p.center);
  p.radius *= (sx + sy) / 2;
  return p;
}

}  // namespace

// False means only that the folder is missing. Faults inside files still give true, so callers
// have to look at `problems` as well.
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
  // Directory order is unspecified. Sorting keeps the load order the same everywhere, and with it
  // which of two pictures of the same name counts as the first.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    LoadText(ss.str(), "pictures/" + f.filename().string(), problems);
  }
  return true;
}

// Adds to what the book already holds, so it can be called once per file. A syntax error gives up
// the whole text, while a fault in one picture leaves out that picture alone. Empty text parses to
// a null node and is reported as lacking the pictures key.
void PictureBook::LoadText(const std::string& text, const std::string& file,
                           std::vector<PictureProblem>& problems) {
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::ParserException& e) {
    problems.push_back({file, e.mark.line + 1, e.msg});
    return;
  }
  Reader r{file, problems};
  if (!root.IsMap() || !root["pictures"] || !root["pictures"].IsMap()) {
    r.Fail(root, "a picture file has one key, pictures: a map from sprite name to picture");
    return;
  }
  for (const auto& kv : root) {
    if (kv.first.Scalar() != "pictures")
      r.Fail(kv.first, fmt::format("unknown key \"{}\" (only pictures:)", kv.first.Scalar()));
  }
  for (const auto& kv : root["pictures"]) {
    // Clears the failures of the previous picture, and also those of unknown top-level keys, which
    // are reported but do not keep the pictures out.
    r.ok = true;
    Picture p;
    p.name = kv.first.Scalar();
    p.file = file;
    p.line = LineOf(kv.first);
    const YAML::Node& def = kv.second;
    if (!def.IsMap()) {
      r.Fail(kv.first, fmt::format("picture \"{}\" must be a map with size and shapes", p.name));
      continue;
    }
    for (const auto& f : def) {
      const std::string k = f.first.Scalar();
      if (k == "size") {
        std::vector<float> v;
        if (r.Numbers(f.second, &v, 2, 2, "size")) {
          if (v[0] <= 0 || v[1] <= 0)
            r.Fail(f.second, "size must be positive");
          else
            p.size = {v[0], v[1]};
        }
      } else if (k == "base") {
        // Drawn first, over the whole box: a variant of another picture.
        Shape s;
        s.kind = Shape::Use;
        s.text = f.second.Scalar();
        s.line = LineOf(f.second);
        // Put in front whatever the key order, so the base lies under shapes that were listed
        // before it. Its pts stay empty for now, because `size` may come later in the map.
        p.shapes.insert(p.shapes.begin(), s);
      } else if (k == "shapes") {
        if (!f.second.IsSequence()) {
          r.Fail(f.second, "shapes must be a list");
          continue;
        }
        for (const auto& sn : f.second) {
          Shape s;
          if (r.ShapeValue(sn, &s)) p.shapes.push_back(std::move(s));
        }
      } else {
        r.Fail(f.first, fmt::format("unknown picture key \"{}\" (size, base, shapes)", k));
      }
    }
    if (!def["size"]) r.Fail(kv.first, fmt::format("picture \"{}\" needs size: [w, h]", p.name));
    // The size is known by now. Only the shape made from `base` can have empty pts here, as
    // ShapeValue demands a box for a written `use`.
    for (Shape& s : p.shapes)
      if (s.kind == Shape::Use && s.pts.empty()) s.pts = {0, 0, p.size.x, p.size.y};
    // The first definition stays and the later one is dropped, also when they come from different
    // files.
    if (pictures_.count(p.name)) {
      const Picture& old = pictures_.at(p.name);
      r.Fail(p.line, fmt::format("picture \"{}\" is defined twice (first at {}:{})", p.name,
                                 old.file, old.line));
      continue;
    }
    // Pictures with any problem are left out, so a size that is missing, zero or negative does not
    // reach the divisions by size through a stored picture.
    if (r.ok) pictures_.emplace(p.name, std::move(p));
  }
}

// Returns null for an unknown name, which Draw and MissingPictures test for. The pointer refers to
// the book's own entry, not to a copy.
const Picture* PictureBook::Find(const std::string& name) const {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}

std::vector<std::string> PictureBook::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : pictures_) out.push_back(k);
  return out;
}

// Rounds to whole pixels, at least 1 each way: a 64 x 32 picture at scale 1.5 becomes 96 x 48.
Image PictureBook::Rasterise(const Picture& p, float scale, GlyphSource* glyphs) const {
  const int w = std::max(1, static_cast<int>(std::lround(p.size.x * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(p.size.y * scale)));
  return RasteriseTo(p, w, h, glyphs);
}

Image PictureBook::RasteriseTo(const Picture& p, int w, int h, GlyphSource* glyphs) const {
  w = std::max(1, w);
  h = std::max(1, h);
  Image img(w, h);
  // The scales come from the final pixel size, not from the scale asked for, so the picture fills
  // the image to its edges even after rounding. The two axes may differ and stretch it.
  Draw(p, img, 0, 0, w / p.size.x, h / p.size.y, glyphs, 0);
  return img;
}

// Paints the shapes in list order, later ones over earlier ones. (ox, oy) is where the picture's
// origin lies in the image, in pixels; sx and sy are pixels per picture unit. `depth` counts
// nested `use` levels.
void PictureBook::Draw(const Picture& p, Image& img, float ox, float oy, float sx, float sy,
                       GlyphSource* glyphs, int depth) const {
  if (depth > 8) return;  // a cycle of `use`
  for (const Shape& s : p.shapes) {
    for (int iy = 0; iy < s.repeat_y; ++iy)
      for (int ix = 0; ix < s.repeat_x; ++ix) {
        // The step is in picture units, so it is added before scaling. For repeat [3, 1, 10, 0]
        // the third copy has dx = 20, and with sx = 2 and ox = 0 its x = 5 lands on pixel 50.
        const float dx = ix * s.step.x, dy = iy * s.step.y;
        auto X = [&](float x) { return ox + (x + dx) * sx; };
        auto Y = [&](float y) { return oy + (y + dy) * sy; };
        // Corner radii and stroke widths belong to no axis, so they use the mean scale: 2 and 4
        // give 3.
        const float k = (sx + sy) / 2;
        const std::vector<float>& v = s.pts;
        std::optional<Paint> fill;
        // The raster functions sample a paint at image pixels, so it is mapped like the points.
        // Each repeated copy thus carries its own gradient along.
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
              // The stroke is centred on the outline it is given, so the outline is pulled in by
              // half the width to keep the stroke inside the rect. A rect 100 wide with a stroke
              // of 4 passes x + 2 and width 96, and the paint reaches exactly from 0 to 100. The
              // corner radius shrinks by the same half.
              StrokeRoundRect(img, X(v[0]) + sw / 2, Y(v[1]) + sw / 2, v[2] * sx - sw,
                              v[3] * sy - sw, std::max(0.f, s.radius * k - sw / 2), sw, c);
            }
            break;
          case Shape::Circle:
          case Shape::Ellipse: {
            // A circle has one radius, yet it is scaled per axis, so uneven scales turn it into an
            // ellipse.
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
              // The outline is drawn edge by edge, and (i + 1) % n joins the last point to the
              // first. Unlike rects and ellipses, the stroke is centred on the edge, so half of it
              // lies outside the polygon.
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
            // A fill, which may be a gradient, goes before the stroke colour. ShapeValue made sure
            // that one of the two is set.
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
            // Without a glyph source, glyphs and text are left out and the other shapes still
            // draw.
            if (!glyphs) break;
            // Glyphs take one flat colour, so only the first stop of a gradient counts.
            const Color c = fill ? fill->stops.front() : Color::White();
            std::optional<Image> g = glyphs->RenderGlyphs(s.text, s.kind == Shape::Glyph, s.bold, c);
            if (!g || g->w == 0 || g->h == 0) break;
            const float bw = v[2] * sx, bh = v[3] * sy;
            // The largest scale that fits the box without distortion. A 40 x 20 image in a 100 x
            // 30 box gets min(2.5, 1.5) = 1.5, so it is drawn 60 x 30 and centred with 20 pixels
            // free on each side.
            const float fit = std::min(bw / g->w, bh / g->h);
            const float gw = g->w * fit, gh = g->h * fit;
            img.Composite(*g, X(v[0]) + (bw - gw) / 2, Y(v[1]) + (bh - gh) / 2, gw, gh, s.alpha);
            break;
          }
          case Shape::Use: {
            const Picture* other = Find(s.text);
            // An unknown name draws nothing. A picture that uses itself directly stops here;
            // longer loops are ended by the depth limit.
            if (!other || other == &p) break;
            const float bw = v[2] * sx, bh = v[3] * sy;
            // The other picture's whole area is fitted to the box: 50 units wide in a box of 50
            // pixels gives scale 1.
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

// Walks a whole YAML tree and gathers sprite names from `sprite` maps, `sprites` lists, values of
// keys that end in the two setter names, and plain values shaped like item names: item_key_01
// matches, item_key_1 does not. The set absorbs names met more than once, since the walk also goes
// down into values already handled.
void Collect(const YAML::Node& n, std::set<std::string>& out) {
  static const std::regex item_re("^item_[a-z0-9]+_[0-9]{2}$");
  if (n.IsMap()) {
    for (const auto& kv : n) {
      const std::string k = kv.first.IsScalar() ? kv.first.Scalar() : std::string();
      const YAML::Node& v = kv.second;
      if (k == "sprite" && v.IsMap() && v["name"] && v["name"].IsScalar()) {
        if (!v["name"].Scalar().empty()) out.insert(v["name"].Scalar());
      } else if (k == "sprites") {
        // The list may sit directly under `sprites` or one level deeper, in a map with its own
        // `sprites` key.
        const YAML::Node list = v.IsMap() ? v["sprites"] : v;
        if (list && list.IsSequence())
          for (const auto& e : list)
            if (e.IsScalar() && !e.Scalar().empty()) out.insert(e.Scalar());
      } else if ((k.ends_with(".SetSprite") || k.ends_with("SpriteController.Change")) &&
                 v.IsScalar()) {
        out.insert(v.Scalar());
      }
      Collect(v, out);
    }
  } else if (n.IsSequence()) {
    for (const auto& e : n) Collect(e, out);
  } else if (n.IsScalar() && std::regex_match(n.Scalar(), item_re)) {
    out.insert(n.Scalar());
  }
}

}  // namespace

// The names come back sorted and without repeats, because they pass through a std::set. A folder
// that does not exist is passed over, and a file that fails to parse adds no names.
std::vector<std::string> UsedSpriteNames(const std::filesystem::path& content_dir) {
  std::set<std::string> names;
  for (const char* sub : {"scenes", "shared"}) {
    std::error_code ec;
    const auto dir = content_dir / sub;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
      if (e.path().extension() != ".yaml") continue;
      try {
        Collect(YAML::LoadFile(e.path().string()), names);
      } catch (const YAML::Exception&) {
        // Malformed scene files are the content check's business.
      }
    }
  }
  return {names.begin(), names.end()};
}

// An empty result means that each name found has a picture in the book. The order is that of
// UsedSpriteNames.
std::vector<std::string> MissingPictures(const PictureBook& book,
                                         const std::filesystem::path& content_dir) {
  std::vector<std::string> out;
  for (const std::string& n : UsedSpriteNames(content_dir))
    if (!book.Find(n)) out.push_back(n);
  return out;
}

}  // namespace qm
