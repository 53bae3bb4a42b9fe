// The video clips' costs: decoding a whole clip (what a scene with it pays when it starts, with
// the memory its pictures then take), and one drawn frame of the playing opening (its new picture
// converted to RGBA by the player and uploaded into the streaming texture, drawn over the whole
// target), off screen and in a window with the present, at 540x960 and at 1080x1920. A frame held
// (the same picture) is drawn without a conversion or an upload. The window benchmarks need a
// display (run under xvfb-run); without one they are skipped.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "backends/ffmpeg/ffmpeg_video.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/window_renderer.h"
#include "engine/video_player.h"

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

// Argument 0: the opening, 1: the ending's train.
void BM_ClipLoad(benchmark::State& state) {
  const fs::path file = fs::path(QM_CONTENT_DIR) / "video" /
                        (state.range(0) == 0 ? "opening.webm" : "ending_train.webm");
  FfmpegVideoDecoder decoder;
  std::shared_ptr<const VideoClip> clip;
  for (auto _ : state) {
    clip.reset();
    std::string error;
    clip = decoder.Decode(file, &error);
    if (!clip) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(clip->pictures.data());
  }
  state.SetLabel(file.filename().string());
  state.counters["frames"] = static_cast<double>(clip->FrameCount());
  state.counters["pictures"] = static_cast<double>(clip->PictureCount());
  state.counters["held_MB"] = static_cast<double>(clip->BytesHeld()) / 1e6;
  state.counters["as_RGBA_MB"] =
      static_cast<double>(clip->FrameCount()) * clip->width * clip->height * 4 / 1e6;
}
BENCHMARK(BM_ClipLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
  // The first frame of each picture: stepping through these, every draw has a new picture.
  std::vector<double> starts;
  for (size_t f = 0; f < clip->FrameCount(); ++f)
    if (f == 0 || clip->pictures[f] != clip->pictures[f - 1]) starts.push_back(clip->times[f]);
  VideoPlayer player;
  player.SetClip(clip);
  uint64_t i = 0;
  const size_t uploads_before = renderer.stats.images_uploaded;
  for (auto _ : state) {
    player.SetTime(changing ? starts[i % starts.size()] : 0);
    d.pixels = player.pixels();
    d.image_serial = player.frame_serial();
    renderer.Draw({d});
    if (present) renderer.Present(0, 0, renderer.target_width(), renderer.target_height());
    ++i;
  }
  const double n = static_cast<double>(std::max<uint64_t>(i, 1));
  state.counters["uploads_per_frame"] =
      static_cast<double>(renderer.stats.images_uploaded - uploads_before) / n;
  state.counters["conversions_per_frame"] = static_cast<double>(player.conversions()) / n;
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
