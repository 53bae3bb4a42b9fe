// Which SDL_Renderer a game window gets: the accelerated one (vsync'd, with target textures) when
// the GPU draws it, else SDL's own software renderer on a plain window framebuffer. A GL driver
// that draws on the CPU (Mesa's llvmpipe under Xvfb or without /dev/dri) costs a dozen threads,
// a JIT and 100+ MB for a picture SDL's software blitter draws in about a millisecond.
#pragma once

#include <SDL.h>

namespace qm {

// True when the accelerated renderer is not worth trying: SDL_RENDER_DRIVER=software, or on
// Linux no GPU device under /dev/dri. With SDL_RENDER_DRIVER set to anything else, false.
bool PreferSoftwareRenderer();
// True when `r` is OpenGL drawn by the CPU (llvmpipe, softpipe, swrast).
bool IsSoftwareGl(SDL_Renderer* r);
// The renderer for `window` by the rules above; null (SDL_GetError() says why) when none can be
// made. The caller owns it. Sets SDL_HINT_FRAMEBUFFER_ACCELERATION to "0" (at default priority)
// before a software renderer, so its window surface is not itself a GL texture.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window);

}  // namespace qm
