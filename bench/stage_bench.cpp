// The test stage as the game ships it: building its scene from content (the town, the user
// interface and the stage's objects), and a frame while the message window types a text.
#include <benchmark/benchmark.h>

#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "core/game_manager.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "engine/engine.h"
#include "loader/content_library.h"

namespace qm {
namespace {

// Platform takes only the addresses of these members, so a Services must be declared before the
// Engine it feeds and outlive it, as both benchmarks do.
struct Services {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  OfflineHttp http;
  DiskFiles files{"/tmp", "/tmp", QM_CONTENT_DIR};
  Platform platform() {
    return Platform{
        .audio = &audio,
        .prefs = &prefs,
        .files = &files,
        .host = &host,
        .http = &http,
    };
  }
};

void BM_BuildStage00(benchmark::State& state) {
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  Services sv;
  Engine engine(sv.platform());
  const bool first_parse = state.range(0) == 1;
  ContentLibrary cached(registry, QM_CONTENT_DIR, "en");
  Problems problems;
  cached.Load(problems);
  size_t objects = 0;
  for (auto _ : state) {
    std::unique_ptr<Scene> s;
    if (first_parse) {
      // Constructing the library is left out of the time; loading it and building from it are
      // counted. It is destroyed at the end of this block, with the timer running, so the cold
      // figure includes that too.
      state.PauseTiming();
      ContentLibrary fresh(registry, QM_CONTENT_DIR, "en");
      state.ResumeTiming();
      fresh.Load(problems);  // the texts and the scene index are part of a cold start
      s = fresh.Build(engine, "Stage00", problems);
    } else {
      s = cached.Build(engine, "Stage00", problems);
    }
    if (!s) {
      state.SkipWithError("Stage00 could not be built");
      return;
    }
    // Counting and destroying the scene are not part of building it. Without the reset here, the
    // scene would be destroyed at the end of the iteration, on the clock.
    state.PauseTiming();
    objects = 0;
    // A std::function captured by reference, so that the lambda can call itself. The root counts
    // too: a root with two childless children gives 3.
    std::function<void(const Object&)> count = [&](const Object& o) {
      ++objects;
      for (auto& c : o.children()) count(*c);
    };
    count(s->root());
    s.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
}
BENCHMARK(BM_BuildStage00)->Arg(1)->ArgName("cold")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStage00)->Arg(0)->ArgName("cached")->Unit(benchmark::kMillisecond);

void BM_FrameWhileTyping(benchmark::State& state) {
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  Services sv;
  Engine engine(sv.platform());
  ContentLibrary content(registry, QM_CONTENT_DIR, "en");
  Problems problems;
  content.Load(problems);
  engine.SetSceneBuilder(
      [&](Engine& e, const std::string& name) { return content.Build(e, name, problems); });
  if (!engine.LoadSceneNow("Stage00")) {
    state.SkipWithError("Stage00 could not be built");
    return;
  }
  // 600 steps of 1/60 s are 10 s of game time, run before the timed loop.
  for (int i = 0; i < 600; ++i) engine.Step(1.0 / 60);  // past the start sequence
  GameManager* gm = GameManager::Current();
  UI_Text* text = gm && gm->ui ? gm->ui->text : nullptr;
  if (!text) {
    state.SkipWithError("no message window");
    return;
  }
  for (auto _ : state) {
    // A finished text is started again off the clock; otherwise the later iterations would time
    // frames in which nothing is typed.
    if (text->text_completed) {
      state.PauseTiming();
      gm->TextShow("Common_02", 0);
      state.ResumeTiming();
    }
    engine.Step(1.0 / 60);
  }
}
BENCHMARK(BM_FrameWhileTyping)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
