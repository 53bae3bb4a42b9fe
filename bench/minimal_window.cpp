// The yardstick of the start-up benchmark: a minimal SDL2 program that opens a window of the
// size it is given, lets SDL pick its renderer (or, with "software", takes SDL's software one on
// the window's own framebuffer: the floor of a window), presents one cleared frame, says so and
// quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 540;
  const int h = argc > 2 ? std::atoi(argv[2]) : 960;
  const bool software = argc > 3 && std::strcmp(argv[3], "software") == 0;
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                     h, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* r =
      win ? SDL_CreateRenderer(win, -1, software ? SDL_RENDERER_SOFTWARE : 0) : nullptr;
  if (!r) {
    std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(r, 30, 30, 30, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  std::printf("first frame presented\n");
  std::fflush(stdout);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
