// The SDL front end's costs: one drawn frame of a stage while the message window types (540x960,
// software renderer, off screen and in a window with the present). The window benchmark needs a
// display (run under xvfb-run); without one it is skipped. Start-up is timed process to process
// in startup_bench.cpp.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "automation/script.h"
#include "automation/script_runner.h"
#include "backends/sdl/offscreen.h"
#include "backends/sdl/window_renderer.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

AppOptions StageOptions() {
  AppOptions o;
  o.headless = true;
  o.scene = "Stage00";
  o.lang = "en";
  o.content_dir = QM_CONTENT_DIR;
  o.save_dir = fs::temp_directory_path() / "qm_front_end_bench";
  return o;
}

void RunLines(ScriptRunner& r, const char* text) {
  Script s;
  ParseScript(text, s);
  r.Run(s);
}

bool HaveDisplay() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

// Typing frames of Stage00 (engine step + draw, and the present in a window) at 540x960.
void TypingFrames(benchmark::State& state, SdlRenderer& renderer, bool present) {
  std::ostringstream out, err;
  App app(StageOptions(), out, err);
  if (!app.Init() || !app.StartScene()) {
    state.SkipWithError("the stage did not start");
    return;
  }
  ScriptRunner runner(app.engine(), out);
  RunLines(runner, "wait 5\n");
  int frame = 1000;
  for (auto _ : state) {
    if (frame >= 45) {  // restart the typing: back, then the item again
      state.PauseTiming();
      RunLines(runner,
               "press BtnBack\nwait 1.5\ntap Sc00_Shelf\nwait 1.5\npress BtnBack\nwait 1.5\n");
      RunLines(runner, "tap St00_Dummy\nwait 0.05\n");
      frame = 0;
      state.ResumeTiming();
    }
    app.engine().Step(1.0 / 60);
    renderer.Draw(app.engine().BuildDrawList());
    if (present) renderer.Present(0, 0, renderer.target_width(), renderer.target_height());
    ++frame;
  }
  state.counters["labels_rendered"] = static_cast<double>(renderer.stats.labels_rendered);
  state.counters["cache_MB"] =
      static_cast<double>(renderer.stats.picture_bytes + renderer.stats.label_bytes) / (1 << 20);
}

// Off screen: SDL's software renderer on a surface.
void BM_TypingFrame540(benchmark::State& state) {
  std::string why;
  auto off = OffscreenRenderer::Create(QM_CONTENT_DIR, 0.5f, &why, nullptr);
  if (!off) {
    state.SkipWithError(why.c_str());
    return;
  }
  TypingFrames(state, off->renderer(), false);
}
BENCHMARK(BM_TypingFrame540)->Unit(benchmark::kMillisecond);

// In a 540x960 window with the renderer the game's window picks, presented every frame.
void BM_TypingFrameWindow540(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  TTF_Init();
  SDL_Window* w =
      SDL_CreateWindow("typing", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
  SDL_Renderer* r = CreateWindowRenderer(w);
  {
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadDir(QM_CONTENT_DIR, problems);
    SdlRenderer renderer(r, book);
    renderer.SetRenderScale(0.5f);
    std::string why;
    if (renderer.Init(&why)) TypingFrames(state, renderer, true);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) state.SetLabel(info.name);
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_TypingFrameWindow540)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
