// An off-screen software renderer for headless screenshots: an SDL surface of reference size x
// scale with SDL's software renderer on it and the picture book of the content. No display, no
// window, no video driver. Owns the surface, the renderer, the book and the SdlRenderer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_renderer.h"

namespace qm {

class OffscreenRenderer {
 public:
  // Null (with the reason) when SDL_ttf, the surface or the fonts cannot be had. Picture problems
  // are appended to `problems` (the renderer is made anyway).
  static std::unique_ptr<OffscreenRenderer> Create(const std::filesystem::path& content_dir,
                                                   float scale, std::string* error,
                                                   std::vector<PictureProblem>* problems);
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;
  ~OffscreenRenderer();

  SdlRenderer& renderer() { return *renderer_; }
  const PictureBook& book() const { return book_; }
  // Draws the list and writes it as a PNG file.
  bool Screenshot(const std::vector<DrawItem>& items, const std::filesystem::path& file,
                  std::string* error);

 private:
  OffscreenRenderer() = default;
  PictureBook book_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  bool ttf_ = false;
};

}  // namespace qm
