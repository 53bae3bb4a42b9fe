/*
 * Chooses in two stages: the environment and device files are checked before anything is created,
 * then a freshly made accelerated renderer is asked for its GL driver's name. Failing either
 * stage, or failing to be created, leads to the same software renderer.
 */
#include "backends/sdl/window_renderer.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

bool PreferSoftwareRenderer() {
  if (const char* asked = SDL_getenv("SDL_RENDER_DRIVER"))
    return std::string_view(asked) == "software";
#ifdef __linux__
  // With the error_code overload a missing directory gives an empty loop instead of an exception,
  // so it counts as no GPU.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("renderD") || n.starts_with("card")) return false;
  }
  return true;
#else
  return false;
#endif
}

bool IsSoftwareGl(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || !std::string_view(info.name).starts_with("opengl"))
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* s = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!s) return false;
  const std::string_view name(reinterpret_cast<const char*>(s));
  return name.find("llvmpipe") != name.npos || name.find("softpipe") != name.npos ||
         name.find("Software Rasterizer") != name.npos || name.find("swrast") != name.npos;
}

SDL_Renderer* CreateWindowRenderer(SDL_Window* window) {
  SDL_Renderer* r = nullptr;
  if (!PreferSoftwareRenderer()) {
    r = SDL_CreateRenderer(
        window, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    // SDL allows one renderer per window, so this one must go before the software one is made. A
    // driver named in the environment is kept even if it draws on the CPU.
    if (r && IsSoftwareGl(r) && !SDL_getenv("SDL_RENDER_DRIVER")) {
      SDL_DestroyRenderer(r);
      r = nullptr;
    }
  }
  if (!r) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return r;
}

}  // namespace qm
