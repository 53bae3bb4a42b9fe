// Pictures as data: every sprite name maps to a picture read from content/pictures/*.yaml (format
// in docs/pictures.md), made of shapes, gradients, glyphs and other pictures. The book owns the
// parsed definitions and rasterises one on request; it does not cache images or touch SDL (glyphs
// come through a GlyphSource).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "pictures/raster.h"

namespace qm {

struct PictureProblem {
  std::string file;  // relative to the content folder, e.g. "pictures/town.yaml"
  int line = 0;      // 1-based
  std::string message;
  std::string ToString() const;
};

struct Shape {
  enum Kind : uint8_t { Rect, Circle, Ellipse, Polygon, Line, Glyph, Text, Use } kind = Rect;
  std::vector<float> pts;  // rect/glyph/text/use: x y w h; circle: cx cy r; ellipse: cx cy rx ry;
                           // polygon: x0 y0 x1 y1 ...; line: x0 y0 x1 y1 (picture units)
  float radius = 0;        // rect corner radius
  std::optional<Paint> fill;  // gradient points in picture units
  std::optional<Color> stroke;
  float stroke_width = 2;  // also a line's width
  std::string text;        // glyph / text / use (a picture name)
  bool bold = false;       // text
  float alpha = 1;
  int repeat_x = 1, repeat_y = 1;  // copies of the shape, `step` apart
  Vec2 step;
  int line = 0;  // in the picture file
};

struct Picture {
  std::string name;
  Vec2 size{100, 100};  // design box in picture units (normally reference pixels)
  std::vector<Shape> shapes;
  std::string file;
  int line = 0;
};

// Renders a run of text or an emoji as a premultiplied image at the font's own size.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // `emoji`: from the colour emoji font; otherwise the sans font (bold or regular) in `color`.
  virtual std::optional<Image> RenderGlyphs(const std::string& text, bool emoji, bool bold,
                                            const Color& color) = 0;
};

class PictureBook {
 public:
  // Reads every content_dir/pictures/*.yaml. Problems are appended; malformed pictures are left
  // out, the rest are kept. False when the folder cannot be read.
  bool LoadDir(const std::filesystem::path& content_dir, std::vector<PictureProblem>& problems);
  // Reads one file's text; `file` names it in problems.
  void LoadText(const std::string& text, const std::string& file,
                std::vector<PictureProblem>& problems);

  const Picture* Find(const std::string& name) const;
  size_t size() const { return pictures_.size(); }
  std::vector<std::string> Names() const;

  // The picture at `scale` pixels per picture unit, at least 1x1 pixel. `glyphs` may be null
  // (glyph and text shapes are then skipped). Unknown `use` names and cycles draw nothing.
  Image Rasterise(const Picture& p, float scale, GlyphSource* glyphs) const;
  // The picture stretched to exactly w x h pixels (each at least 1).
  Image RasteriseTo(const Picture& p, int w, int h, GlyphSource* glyphs) const;
  // The same as straight-alpha ARGB8888 pixels (Image::ToArgb). A large picture is cut into
  // horizontal bands drawn on up to `threads` threads (0: one per core, at most eight), which
  // differ from one drawing by rounding only (a channel step at most); `glyphs` is then called
  // from one band at a time, and each text is rendered once.
  std::vector<uint32_t> RasteriseArgb(const Picture& p, int w, int h, GlyphSource* glyphs,
                                      unsigned threads = 0) const;

 private:
  void Draw(const Picture& p, Image& img, float ox, float oy, float sx, float sy,
            GlyphSource* glyphs, int depth) const;
  std::map<std::string, Picture> pictures_;
};

// Sprite names used by the scene files under content_dir (scenes/ and shared/: sprite names,
// `sprites` lists, SetSprite/Change arguments and item names) that have no picture in `book`,
// sorted. This is the --check-content style check of the pictures.
std::vector<std::string> MissingPictures(const PictureBook& book,
                                         const std::filesystem::path& content_dir);
// Every sprite name the scene files use (as above), sorted.
std::vector<std::string> UsedSpriteNames(const std::filesystem::path& content_dir);

}  // namespace qm
