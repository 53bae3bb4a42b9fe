/*
 * Builds a software SDL renderer on a surface in memory and wraps it in an SdlRenderer. Creation
 * goes from the font library over the pictures and the surface to the renderers, and on an early
 * return the destructor releases just what was made so far.
 */
#include "backends/sdl/offscreen.h"

#include <fmt/format.h>

#include <cmath>

namespace qm {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(
    const std::filesystem::path& content_dir, float scale, std::string* error,
    std::vector<PictureProblem>* problems) {
  std::unique_ptr<OffscreenRenderer> o(new OffscreenRenderer());
  if (TTF_Init() != 0) {
    *error = fmt::format("SDL_ttf: {}", TTF_GetError());
    return nullptr;
  }
  // Set only after TTF_Init has worked, so that the destructor calls TTF_Quit only to match it.
  o->ttf_ = true;
  std::vector<PictureProblem> local;
  o->book_.LoadDir(content_dir, problems ? *problems : local);
  const Vec2 ref{1080, 1920};
  const int w = static_cast<int>(std::lround(ref.x * scale));
  const int h = static_cast<int>(std::lround(ref.y * scale));
  o->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (o->surface_) o->sdl_ = SDL_CreateSoftwareRenderer(o->surface_);
  if (!o->sdl_) {
    *error = fmt::format("cannot make an off-screen software renderer: {}", SDL_GetError());
    return nullptr;
  }
  o->renderer_ = std::make_unique<SdlRenderer>(o->sdl_, o->book_, ref);
  o->renderer_->SetRenderScale(scale);
  if (!o->renderer_->Init(error)) return nullptr;
  return o;
}

OffscreenRenderer::~OffscreenRenderer() {
  // Goes first: its destructor destroys textures and closes fonts, which needs the SDL renderer
  // and SDL_ttf still alive.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (ttf_) TTF_Quit();
}

bool OffscreenRenderer::Screenshot(const std::vector<DrawItem>& items,
                                   const std::filesystem::path& file, std::string* error) {
  renderer_->Draw(items);
  return renderer_->SaveScreenshot(file, error);
}

}  // namespace qm
