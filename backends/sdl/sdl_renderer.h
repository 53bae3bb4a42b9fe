// The SDL2 renderer of the draw list: sprites from the picture book (rendered from their SVG on
// first draw at the size they are drawn at, in target pixels, on worker threads, and kept in a
// texture cache and, when one is set, the disk cache of rendered pictures), labels in Noto Sans CJK
// with the colour markup (cached per text, size, width and colour), all drawn back to front into an
// off-screen target of reference size x render scale, which Present() letterboxes into the window.
// Both caches are bounded in bytes and drop what has not been drawn for a while; one font face per
// weight is resized as needed. Works with SDL's software renderer. It owns its textures and fonts,
// not the SDL_Renderer or the book.
//
// Implemented: sprites (colour, alpha, rotation; the "iris" material: the picture with a round
// hole in its middle, of radius "_Range" x half the sprite's diagonal), filled rectangles, labels
// (left/centre/right, lines broken by the Unicode rules at the box width in reference pixels,
// "\n", vertical centring in short boxes), images (a video's frames: one streaming texture per
// image, refilled when its serial changes), placeholders for unknown sprite names (warned once),
// a debug overlay of boxes, read-back and PNG screenshots of the target, and letting go of every
// texture the last frame did not draw.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "platform/renderer.h"

namespace qm {

struct FontFiles {
  std::string sans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::string sans_bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
};

// One box of the debug overlay, in reference pixels.
struct DebugBox {
  float x, y, w, h;
  Color color;
  std::string label;
};

// How much the texture caches may hold (bytes of texture pixels, 4 per pixel). Over the limit,
// the textures drawn longest ago go first (never one drawn in the current frame); a texture not
// drawn for `stale_draws` frames goes in any case.
struct CacheLimits {
  size_t picture_bytes = size_t(24) << 20;
  size_t label_bytes = size_t(6) << 20;
  size_t max_labels = 400;
  uint64_t stale_draws = 1800;  // about 30 s of drawn frames at 60 Hz
};

class SdlRenderer : public Renderer {
 public:
  // `renderer` and `book` must outlive this object. SDL and SDL_ttf must be initialised.
  SdlRenderer(SDL_Renderer* renderer, const PictureBook& book, Vec2 reference = {1080, 1920},
              FontFiles fonts = {}, CacheLimits limits = {});
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;
  ~SdlRenderer() override;

  // Opens the fonts and makes the target. False (with the reason) when a font or the target
  // cannot be made.
  bool Init(std::string* error);
  // Window pixels per reference pixel of the off-screen target; a change drops the caches.
  void SetRenderScale(float scale);
  float render_scale() const { return scale_; }
  int target_width() const { return tw_; }
  int target_height() const { return th_; }

  // Draws the list into the off-screen target (cleared first).
  void Draw(const std::vector<DrawItem>& items) override;
  // Drops every picture and label texture the last Draw did not use.
  void ReleaseUnused() override;
  // Draws outlined boxes with their labels and a corner text over the target (after Draw).
  void DrawDebug(const std::vector<DebugBox>& boxes, const std::string& corner);
  // Copies the target into the window's letterbox (bars black) and presents.
  void Present(int x, int y, int w, int h);

  // The target's pixels as straight ARGB8888. False when the renderer cannot read back.
  bool ReadPixels(std::vector<uint32_t>* argb, int* w, int* h);
  // Writes the target as a PNG file.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error);

  // The width of a line of plain UTF-8 text in the label font at `px` reference pixels, measured
  // the way labels are broken into lines (0 when the font cannot be opened).
  float MeasureLine(std::string_view text, float px);

  // Sprite names drawn without a picture so far, or whose picture cannot be drawn (each warned
  // once).
  const std::set<std::string>& unknown_sprites() const { return unknown_; }

  // Where rendered pictures are kept between runs (PictureCache; empty: nowhere, the default).
  // Entries are keyed by CacheKey.
  void SetDiskCache(std::filesystem::path dir) { disk_ = PictureCache(std::move(dir)); }
  // The disk cache's key of a picture: its SVG's hash mixed with SvgRendererVersion().
  static uint64_t CacheKey(const Picture& p);
  // Threads that render the pictures a frame needs (0: one per core, at most eight).
  void SetRenderThreads(unsigned n) { threads_ = n; }

  struct Stats {
    size_t pictures_rasterised = 0;  // textures made for pictures (rendered or from the disk)
    size_t pictures_rendered = 0;    // of those, drawn from their SVG
    size_t pictures_from_disk = 0;   // of those, read from the disk cache
    size_t pictures_evicted = 0;
    // Sprites of the last Draw drawn from a texture of another size of their picture, while the
    // size they are drawn at has not held long enough to be rendered at (0: every sprite was drawn
    // from its picture rendered at its size).
    size_t pictures_stretched = 0;
    size_t labels_rendered = 0;
    size_t images_uploaded = 0;  // frames of images copied into their textures
    double raster_ms = 0;
    size_t picture_bytes = 0;  // now in the cache
    size_t label_bytes = 0;
    size_t pictures_cached = 0;
    size_t labels_cached = 0;
  } stats;

 private:
  struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;
    bool solid = false;       // one colour everywhere: drawn as a filled rectangle, no texture
    uint32_t solid_argb = 0;  // that colour, straight ARGB
    uint64_t last_draw = 0;   // draw_serial_ when last drawn
    size_t bytes() const { return tex ? size_t(w) * h * 4 : 0; }
  };
  struct LabelTex {
    Tex t;
    std::list<std::string>::iterator lru;
  };
  // One face per weight, resized to the size asked for (SDL_ttf drops its glyph cache on a
  // resize; labels are cached, so that is rare).
  struct Face {
    TTF_Font* font = nullptr;
    int px = 0;
  };
  // A size a picture is asked for, to tell a settled size from one a tween keeps changing.
  struct Want {
    uint64_t since = 0, last = 0;  // draw serials
  };
  static constexpr uint64_t kSettleDraws = 2;
  // The pixels of one picture at one size, rendered ahead of the frame that draws it.
  struct Pixels {
    std::vector<uint32_t> argb;
    bool ok = false;
    bool from_disk = false;
    std::string error;
  };
  // The picture's texture at w x h target pixels (rendered on first use; never null). While
  // w x h has not held for a few draws, a texture of another size is returned to be stretched,
  // and *stretched (when given) is set.
  Tex* PictureTexture(const std::string& name, int w, int h, bool* stretched = nullptr);
  // What PictureTexture will be asked for w x h: the size it will render at, or false when it
  // has (or will stretch) a texture already. Changes nothing.
  bool NeedsRender(const std::string& name, int* w, int* h) const;
  void CapSize(int* w, int* h) const;
  static std::string WantKey(const std::string& name, int w, int h);
  bool Settled(const std::string& name, int w, int h);
  bool WouldSettle(const std::string& name, int w, int h) const;
  // Renders every picture the items will need and has no texture of, on worker threads, into
  // prepared_ (disk cache first, then librsvg, storing what it rendered).
  void Prepare(const std::vector<DrawItem>& items, size_t first);
  Pixels RenderPixels(const Picture& p, int w, int h, unsigned threads) const;
  const Tex* LabelTexture(const DrawItem& d);
  TTF_Font* Font(int px, bool bold);
  // The face lines are measured with, at the reference font size.
  TTF_Font* MeasureFont(int px);
  Tex MakeTexture(const std::vector<uint32_t>& argb, int w, int h, bool opaque);
  void DrawLabel(const DrawItem& d);
  void DrawImage(const DrawItem& d);
  // The sprite through the "iris" material into dst (target pixels).
  void DrawIris(const DrawItem& d, const SDL_Rect& dst, const Tex& t);
  void DropCaches();
  void TrimPictures();
  void TrimLabels();

  SDL_Renderer* r_;
  const PictureBook& book_;
  Vec2 ref_;
  FontFiles files_;
  CacheLimits limits_;
  float scale_ = 1;
  int tw_ = 0, th_ = 0;
  uint64_t draw_serial_ = 0;
  SDL_Texture* target_ = nullptr;
  PictureCache disk_;
  unsigned threads_ = 0;
  std::unordered_map<std::string, Pixels> prepared_;  // by "name\x1fWxH", for this frame
  Face faces_[2];                                     // regular, bold
  Face measure_;                                 // regular, for breaking lines at reference sizes
  std::map<std::string, Tex> pictures_;          // by "name\x1fWxH"
  std::unordered_map<std::string, Want> wants_;  // by "name\x1fWxH"
  size_t picture_bytes_ = 0;
  std::unordered_map<std::string, LabelTex> labels_;
  std::list<std::string> label_lru_;  // most recent first
  size_t label_bytes_ = 0;
  std::set<std::string> unknown_;
  // The streaming texture of each image drawn lately, by image id.
  struct ImageTex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    uint64_t serial = 0;     // the image serial its pixels are of
    uint64_t last_draw = 0;  // draw_serial_ when last drawn
  };
  static constexpr uint64_t kImageStaleDraws = 120;
  std::unordered_map<uint64_t, ImageTex> images_;
};

// Writes straight ARGB8888 pixels as an RGBA PNG file.
bool WritePng(const std::filesystem::path& file, const std::vector<uint32_t>& argb, int w, int h,
              std::string* error);

}  // namespace qm
