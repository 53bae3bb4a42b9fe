// What the sound card's thread does beside the start-up: reading and rendering the shipped sound
// banks (content/sounds/*.yaml), one package at a time.
#include <benchmark/benchmark.h>

#include <string>

#include "sound/synth.h"

namespace qm {
namespace {

void BM_RenderSoundBank(benchmark::State& state, const std::string& package) {
  const auto path = synth::PackagePath(QM_CONTENT_DIR, package);
  size_t samples = 0;
  for (auto _ : state) {
    synth::Bank bank(synth::ParseFile(path));
    samples = 0;
    for (const synth::Pcm& p : bank.pcm()) samples += p.samples.size();
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK_CAPTURE(BM_RenderSoundBank, se, std::string("se"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSoundBank, bgm, std::string("bgm"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
