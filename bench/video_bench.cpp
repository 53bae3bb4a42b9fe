// The opening video's costs: decoding the whole clip (what a scene with it pays when it starts),
// and one drawn frame of the playing video (its new frame uploaded into the streaming texture,
// drawn over the whole target), off screen and in a window with the present, at 540x960 and at
// 1080x1920. A frame held (the same serial) is drawn without an upload. The window benchmarks
// need a display (run under xvfb-run); without one they are skipped.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "backends/ffmpeg/ffmpeg_video.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/window_renderer.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

const fs::path kClip = fs::path(QM_CONTENT_DIR) / "video" / "opening.webm";

std::shared_ptr<const VideoClip> Opening(benchmark::State& state) {
  static std::shared_ptr<const VideoClip> clip;
  if (!clip) {
    std::string error;
    clip = FfmpegVideoDecoder().Decode(kClip, &error);
    if (!clip) state.SkipWithError(error.c_str());
  }
  return clip;
}

void BM_OpeningClipLoad(benchmark::State& state) {
  FfmpegVideoDecoder decoder;
  size_t frames = 0;
  for (auto _ : state) {
    std::string error;
    auto clip = decoder.Decode(kClip, &error);
    if (!clip) {
      state.SkipWithError(error.c_str());
      return;
    }
    frames = clip->FrameCount();
    benchmark::DoNotOptimize(clip->frames.back().data());
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_OpeningClipLoad)->Unit(benchmark::kMillisecond);

// Draws the video over the whole target, every iteration the clip's next frame (`changing`) or
// always its first; with `present`, shows it in the window.
void VideoFrames(benchmark::State& state, SdlRenderer& renderer, bool changing, bool present) {
  auto clip = Opening(state);
  if (!clip) return;
  DrawItem d;
  d.kind = DrawItem::Image;
  d.name = "opening";
  d.center = {540, 960};
  d.size = {1080, 1920};
  d.color = Color::White();
  d.pixels_w = clip->width;
  d.pixels_h = clip->height;
  d.image_id = 1;
  uint64_t i = 0;
  const size_t uploads_before = renderer.stats.images_uploaded;
  for (auto _ : state) {
    const size_t f = changing ? i % clip->FrameCount() : 0;
    d.pixels = clip->frames[f].data();
    d.image_serial = changing ? i + 1 : 1;
    renderer.Draw({d});
    if (present) renderer.Present(0, 0, renderer.target_width(), renderer.target_height());
    ++i;
  }
  state.counters["uploads_per_frame"] =
      static_cast<double>(renderer.stats.images_uploaded - uploads_before) /
      static_cast<double>(std::max<uint64_t>(i, 1));
}

// Off screen: SDL's software renderer on a surface, as the headless screenshots draw.
void BM_VideoFrameOffscreen(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100;
  const bool changing = state.range(1) != 0;
  TTF_Init();
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(1080 * scale),
                                     static_cast<int>(1920 * scale), 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  {
    PictureBook book;
    SdlRenderer renderer(r, book);
    renderer.SetRenderScale(scale);
    std::string why;
    if (renderer.Init(&why))
      VideoFrames(state, renderer, changing, false);
    else
      state.SkipWithError(why.c_str());
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
  TTF_Quit();
}
BENCHMARK(BM_VideoFrameOffscreen)
    ->ArgsProduct({{50, 100}, {1, 0}})
    ->ArgNames({"scale%", "new_frame"})
    ->Unit(benchmark::kMillisecond);

bool HaveDisplay() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

// In a window with the renderer the game's window picks, presented every frame.
void BM_VideoFrameWindow(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  const float scale = static_cast<float>(state.range(0)) / 100;
  const bool changing = state.range(1) != 0;
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  TTF_Init();
  SDL_Window* w =
      SDL_CreateWindow("video", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(1080 * scale), static_cast<int>(1920 * scale), 0);
  SDL_Renderer* r = CreateWindowRenderer(w);
  {
    PictureBook book;
    SdlRenderer renderer(r, book);
    renderer.SetRenderScale(scale);
    std::string why;
    if (renderer.Init(&why))
      VideoFrames(state, renderer, changing, true);
    else
      state.SkipWithError(why.c_str());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) state.SetLabel(info.name);
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_VideoFrameWindow)
    ->ArgsProduct({{50, 100}, {1, 0}})
    ->ArgNames({"scale%", "new_frame"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
