// The SDL2 renderer of the draw list: sprites from the picture book (rasterised once per sprite
// name and render scale into a texture cache), labels in Noto Sans CJK with the colour markup
// (cached per text, size, width and colour), all drawn back to front into an off-screen target of
// reference size x render scale, which Present() letterboxes into the window. Works with SDL's
// software renderer. It owns its textures and fonts, not the SDL_Renderer or the book.
//
// Implemented: sprites (colour, alpha, rotation), labels (left/centre/right, wrapping at the box
// width, "\n", vertical centring in short boxes), placeholders for unknown sprite names (warned
// once), a debug overlay of boxes, read-back and PNG screenshots of the target.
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

#include "platform/renderer.h"
#include "platform/sdl/picture.h"

namespace qm {

struct FontFiles {
  std::string sans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::string sans_bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
  std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
};

// One box of the debug overlay, in reference pixels.
struct DebugBox {
  float x, y, w, h;
  Color color;
  std::string label;
};

class SdlRenderer : public Renderer, public GlyphSource {
 public:
  // `renderer` and `book` must outlive this object. SDL and SDL_ttf must be initialised.
  SdlRenderer(SDL_Renderer* renderer, const PictureBook& book, Vec2 reference = {1080, 1920},
              FontFiles fonts = {});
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
  // Draws outlined boxes with their labels and a corner text over the target (after Draw).
  void DrawDebug(const std::vector<DebugBox>& boxes, const std::string& corner);
  // Copies the target into the window's letterbox (bars black) and presents.
  void Present(int x, int y, int w, int h);

  // The target's pixels as straight ARGB8888. False when the renderer cannot read back.
  bool ReadPixels(std::vector<uint32_t>* argb, int* w, int* h);
  // Writes the target as a PNG file.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error);

  // Sprite names drawn without a picture so far (each warned once).
  const std::set<std::string>& unknown_sprites() const { return unknown_; }

  // GlyphSource: emoji at 109 px, text at 96 px, as premultiplied images.
  std::optional<Image> RenderGlyphs(const std::string& text, bool emoji, bool bold,
                                    const Color& color) override;

  struct Stats {
    size_t pictures_rasterised = 0;
    size_t labels_rendered = 0;
    double raster_ms = 0;
  } stats;

 private:
  struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;
  };
  struct LabelTex {
    Tex t;
    std::list<std::string>::iterator lru;
  };
  Tex& PictureTexture(const std::string& name);
  const Tex* LabelTexture(const DrawItem& d);
  TTF_Font* Font(int px, bool bold);
  Tex MakeTexture(const std::vector<uint32_t>& argb, int w, int h, bool opaque);
  void DrawLabel(const DrawItem& d);
  void DropCaches();

  SDL_Renderer* r_;
  const PictureBook& book_;
  Vec2 ref_;
  FontFiles files_;
  float scale_ = 1;
  int tw_ = 0, th_ = 0;
  SDL_Texture* target_ = nullptr;
  TTF_Font* emoji_ = nullptr;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::unordered_map<std::string, Tex> pictures_;
  std::unordered_map<std::string, LabelTex> labels_;
  std::list<std::string> label_lru_;
  std::set<std::string> unknown_;
};

// Writes straight ARGB8888 pixels as an RGBA PNG file.
bool WritePng(const std::filesystem::path& file, const std::vector<uint32_t>& argb, int w, int h,
              std::string* error);

}  // namespace qm
