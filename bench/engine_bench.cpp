// Frame cost of the runtime on a scene the size of a busy stage: 2,000 objects in a tree, 200
// running sequences and 50 playing tweens, the pointer moving.
#include <benchmark/benchmark.h>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"

namespace qm {
namespace {

struct BusyScene {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};

  BusyScene(int objects, int sequences, int tweens) {
    Scene& s = engine.AdoptScene(std::make_unique<Scene>(engine, "Bench"));
    // Eleven locations of the town and a UI root, with the objects spread under them.
    std::vector<Object*> groups;
    for (int g = 0; g < 11; ++g) {
      Object& loc = s.Create("Sc" + std::to_string(g));
      loc.local_position = {g * 20.f, 0, 0};
      groups.push_back(&loc);
    }
    Object& ui = s.Create("UI", Space::UI);
    groups.push_back(&ui);
    std::vector<Object*> all;
    for (int i = 0; i < objects; ++i) {
      Object& parent = *groups[i % groups.size()];
      Object& o = parent.CreateChild("obj" + std::to_string(i));
      o.local_position = {float(i % 7), float(i % 13), 0};
      o.Add<Sprite>().sprite_name = "thing";
      if (i % 3 == 0) {
        if (o.space() == Space::UI)
          o.Add<TapArea2D>();
        else
          o.Add<TapArea3D>();
      }
      if (i % 5 == 0) o.SetActive(false);
      all.push_back(&o);
    }
    for (int i = 0; i < tweens; ++i) {
      auto& t = all[i * 7 % all.size()]->Add<Tween>(TweenKind::Position);
      t.SetTo(Vec3{1, 1, 0});
      t.duration = 1e9f;  // keeps playing for the whole benchmark
      t.PlayFromStart();
    }
    for (int i = 0; i < sequences; ++i) {
      auto body = [](int k) -> Seq {
        for (;;) {
          if (k % 2)
            co_await NextFrame();
          else
            co_await Wait{0.25 + 0.01 * (k % 10)};
        }
      };
      all[i * 11 % all.size()]->StartSequence(body(i));
    }
  }
};

void BM_FrameBusyScene(benchmark::State& state) {
  BusyScene b(2000, 200, 50);
  int frame = 0;
  for (auto _ : state) {
    b.engine.SetPointer((frame / 10) % 2 == 0, {float(300 + frame % 400), 900});
    b.engine.Step(1.0 / 60);
    ++frame;
  }
  state.counters["sequences"] = double(b.engine.scheduler().RunningCount());
  state.counters["tweens"] = double(b.engine.PlayingTweens());
}
BENCHMARK(BM_FrameBusyScene)->Unit(benchmark::kMicrosecond);

void BM_DrawListBusyScene(benchmark::State& state) {
  BusyScene b(2000, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(b.engine.BuildDrawList());
}
BENCHMARK(BM_DrawListBusyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
