// Building a stage-sized scene from content: eleven locations of the town with their furniture,
// a user interface of toolbar and panels, and 300 stage objects with sprites, tap areas, tweens
// and buttons, written as scene files with includes (generated into a temporary content folder).
// Also the reading of the shipped picture book, which the windowed start waits for.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "loader/content_library.h"
#include "pictures/picture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The folder has a fixed name, so whatever an earlier run left there is removed before anything is
// written. The returned path is the content root: scene files sit in scenes, and the include lines
// name the shared files relative to that root.
fs::path WriteStageSizedContent() {
  const fs::path dir = fs::temp_directory_path() / "qm_load_bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "text/en");
  std::ofstream(dir / "text/en/bench.yaml")
      << "events:\n  Bench:\n    - {character: Sister, text: hello}\n    - End\n";
  {
    // The block closes the stream, which flushes the file to disk before the next one is begun.
    std::ofstream town(dir / "shared/town.yaml");
    town << "objects:\n  - name: Town\n    children:\n";
    for (int l = 0; l < 11; ++l) {
      town << "      - name: Sc" << (l < 10 ? "0" : "") << l << "\n"
           << "        position: [" << l * 20 << ", 0, 0]\n"
           << "        sprite: {name: town_" << l << ", size: [10.8, 19.2]}\n"
           << "        children:\n";
      // Twelve things fill a grid of four columns and three rows: k = 7 gives x = 3, y = 1. The
      // number in a child's name is not padded, so under Sc00 the children are called Sc0_Thing0
      // to Sc0_Thing11.
      for (int k = 0; k < 12; ++k)
        town << "          - name: Sc" << l << "_Thing" << k << "\n"
             << "            position: [" << k % 4 << ", " << k / 4 << ", -0.1]\n"
             << "            sprite: {name: thing, size: [1, 1], order: " << k << "}\n"
             << "            tap3d: {size: [1, 1]}\n";
    }
  }
  {
    std::ofstream ui(dir / "shared/ui.yaml");
    ui << "objects:\n  - name: UI\n    space: ui\n    children:\n";
    // Panels are 80 high but only 10 apart, so neighbours overlap; order and depth rise with p to
    // give each its own layer. Each button's action names its own panel.
    for (int p = 0; p < 40; ++p)
      ui << "      - name: Panel" << p << "\n"
         << "        position: [0, " << p * 10 << "]\n"
         << "        sprite: {name: frame, size: [200, 80], order: " << p << "}\n"
         << "        label: {text: \"Panel " << p << "\", align: center, size: [200, 80]}\n"
         << "        tap2d: {size: [200, 80], depth: " << p << "}\n"
         << "        button:\n          on_click:\n            - Panel" << p
         << ".SetActive: false\n";
  }
  // This stream has no block of its own: it is closed when the function returns, before the caller
  // can load the folder.
  std::ofstream stage(dir / "scenes/Bench.yaml");
  stage << "scene: Bench\nobjects:\n  - include: shared/town.yaml\n  - include: shared/ui.yaml\n"
        << "  - name: Stage\n    children:\n";
  // Three objects share each position: 0, 10 and 20 all land on x = 0, y = 0. Every fourth object
  // starts inactive (75 of 300) and every sixth carries a tween (50), so multiples of 12 are
  // inactive ones with a tween.
  for (int i = 0; i < 300; ++i)
    stage << "      - name: St99_Obj" << i << "\n"
          << "        position: [" << i % 10 << ", " << i / 30 << ", -0.5]\n"
          << "        active: " << (i % 4 ? "true" : "false") << "\n"
          << "        sprite: {name: obj, color: \"#FFCC88\", size: [0.8, 0.8]}\n"
          << "        tap3d: {size: [0.8, 0.8]}\n"
          << (i % 6 == 0
                  ? "        tweens:\n          - {kind: alpha, from: 0, to: 1, duration: 0.5}\n"
                  : "");
  return dir;
}

void BM_BuildStageSizedScene(benchmark::State& state) {
  // Static, so the files are written once per process and both registered variants read the same
  // folder.
  static const fs::path dir = WriteStageSizedContent();
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  ContentLibrary content(registry, dir, "en");
  Problems problems;
  if (!content.Load(problems)) {
    state.SkipWithError(problems.empty() ? "load failed" : problems[0].ToString().c_str());
    return;
  }
  // Declared before the engine because it is handed their addresses; they are then destroyed after
  // it.
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine(Platform{.audio = &audio, .prefs = &prefs});
  // The first build parses the files; later builds reuse the parsed records, as a retry does.
  const bool first_only = state.range(0) == 1;
  size_t objects = 0;
  for (auto _ : state) {
    if (first_only) {
      state.PauseTiming();
      // A new library each time has no parsed records to reuse. Making and loading it is untimed,
      // so the clock covers its first Build and the destruction of the scene and library at the
      // end of the block.
      ContentLibrary fresh(registry, dir, "en");
      fresh.Load(problems);
      state.ResumeTiming();
      auto scene = fresh.Build(engine, "Bench", problems);
      if (!scene) state.SkipWithError("build failed");
      benchmark::DoNotOptimize(scene);
    } else {
      auto scene = content.Build(engine, "Bench", problems);
      if (!scene) state.SkipWithError("build failed");
      benchmark::DoNotOptimize(scene);
    }
  }
  // Problems collected by any build turn the result into an error, even when a scene came back.
  for (auto& p : problems) state.SkipWithError(p.ToString().c_str());
  (void)objects;
}
// The argument picks the branch through state.range(0); the name only labels it, giving parse:1
// here and cached:0 below.
BENCHMARK(BM_BuildStageSizedScene)->Arg(1)->ArgName("parse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStageSizedScene)->Arg(0)->ArgName("cached")->Unit(benchmark::kMillisecond);

// Every content/pictures/*.yaml read into a book, as before the window's first frame.
void BM_PictureBookLoad(benchmark::State& state) {
  // Kept outside the loop because each book dies with its iteration, while the counter is set
  // afterwards.
  size_t pictures = 0;
  for (auto _ : state) {
    PictureBook book;
    std::vector<PictureProblem> problems;
    if (!book.LoadDir(QM_CONTENT_DIR, problems) || !problems.empty()) {
      state.SkipWithError(problems.empty() ? "no pictures" : problems[0].ToString().c_str());
      return;
    }
    pictures = book.size();
    benchmark::DoNotOptimize(book);
  }
  state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_PictureBookLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
