// What a scene change adds to its fade: from the frame in which the covered scene asks for the
// next one to that scene's first drawn frame (the build at the end of the frame, the next frame's
// starts and its draw at 540x960 with the software renderer). "first" draws with a renderer that
// has none of the scene's textures yet but a warm disk cache of rendered pictures (the scene seen
// in an earlier run); "again" with the textures already made (the scene seen in this run).
// Only the scenes the content has are measured.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "backends/sdl/offscreen.h"
#include "pictures/picture_cache.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFrom = "Stage01";
constexpr const char* kTargets[] = {"Title",  "Select", "Opening", "Stage01",
                                    "Result", "Ending", "Mini"};

AppOptions Options() {
  AppOptions o;
  o.headless = true;
  o.scene = kFrom;
  o.lang = "en";
  o.content_dir = QM_CONTENT_DIR;
  o.save_dir = fs::temp_directory_path() / "qm_scene_change_bench";
  return o;
}

void SceneChange(benchmark::State& state, const std::string& target, bool fresh_textures) {
  std::ostringstream out, err;
  App app(Options(), out, err);
  if (!app.Init() || !app.StartScene()) {
    state.SkipWithError("the first scene did not start");
    return;
  }
  std::string why;
  std::unique_ptr<OffscreenRenderer> off =
      OffscreenRenderer::Create(QM_CONTENT_DIR, 0.5f, &why, nullptr);
  if (!off) {
    state.SkipWithError(why.c_str());
    return;
  }
  off->renderer().SetDiskCache(PictureCache::DefaultDir());
  Engine& e = app.engine();
  auto settle_in = [&](const std::string& scene) {
    e.LoadScene(scene);
    for (int i = 0; i < 30; ++i) e.Step(1.0 / 60);
    off->renderer().Draw(e.BuildDrawList());
  };
  // Warm the disk cache (and, for "again", the textures) with one visit.
  settle_in(target);
  for (auto _ : state) {
    state.PauseTiming();
    settle_in(kFrom);
    if (fresh_textures) {
      off = OffscreenRenderer::Create(QM_CONTENT_DIR, 0.5f, &why, nullptr);
      off->renderer().SetDiskCache(PictureCache::DefaultDir());
    }
    state.ResumeTiming();
    e.LoadScene(target);
    e.Step(1.0 / 60);  // the load happens at the end of this frame
    e.Step(1.0 / 60);  // the new scene's first frame
    off->renderer().Draw(e.BuildDrawList());
    if (e.ActiveSceneName() != target) {
      state.SkipWithError(("the scene did not load: " + err.str()).c_str());
      return;
    }
  }
}

const bool registered = [] {
  for (const char* target : kTargets) {
    if (!fs::exists(fs::path(QM_CONTENT_DIR) / "scenes" / (std::string(target) + ".yaml")))
      continue;
    for (bool fresh : {true, false}) {
      const std::string name =
          std::string("BM_SceneChange/") + kFrom + "_to_" + target + (fresh ? "/first" : "/again");
      benchmark::RegisterBenchmark(name.c_str(), [target, fresh](benchmark::State& s) {
        SceneChange(s, target, fresh);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace qm
