// The desktop preference store: typed reads from memory, a frame's commit of 20 changed keys, and
// the Save() done on pause (commit plus a synced checkpoint).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_prefs.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A scratch save folder holding a store filled like a player's save after a few stages.
class Store {
 public:
  Store() {
    std::string templ = (fs::temp_directory_path() / "qm_prefs_bench_XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    dir_ = templ;
    prefs_ = std::make_unique<SqlitePrefs>(dir_);
    for (int s = 1; s <= 8; ++s) {
      prefs_->SetString(fmt::format("ClearStage{}", s), "Clear");
      for (int t = 0; t < 3; ++t) prefs_->SetString(fmt::format("Hint{}_{}", s, t), "unlock");
    }
    prefs_->SetInt("LastStage", 8);
    prefs_->SetInt("INSTALL", 9);
    prefs_->SetFloat("DpiRatio", 0.5f);
    prefs_->SetString("クッキー", std::string(44, 'c'));
    prefs_->Save();
  }
  ~Store() {
    prefs_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  SqlitePrefs& prefs() { return *prefs_; }

 private:
  fs::path dir_;
  std::unique_ptr<SqlitePrefs> prefs_;
};

constexpr int kReads = 100000;

void BM_TypedReads(benchmark::State& state) {
  Store store;
  SqlitePrefs& p = store.prefs();
  const std::string keys[] = {"LastStage", "INSTALL", "DpiRatio", "Hint3_1", "ClearStage5"};
  for (auto _ : state) {
    for (int i = 0; i < kReads; i += 5) {
      benchmark::DoNotOptimize(p.GetInt(keys[0]));
      benchmark::DoNotOptimize(p.GetInt(keys[1], 1));
      benchmark::DoNotOptimize(p.GetFloat(keys[2], 0.5f));
      benchmark::DoNotOptimize(p.GetString(keys[3], "lock"));
      benchmark::DoNotOptimize(p.HasKey(keys[4]));
    }
  }
  state.counters["ns_per_read"] = benchmark::Counter(
      kReads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_TypedReads)->Unit(benchmark::kMillisecond);

// One frame that changes 20 keys of all three types, ended by the engine's EndFrame commit.
void BM_FrameCommit20Keys(benchmark::State& state) {
  Store store;
  SqlitePrefs& p = store.prefs();
  std::vector<std::string> keys;
  for (int i = 0; i < 20; ++i) keys.push_back(fmt::format("frame_key_{}", i));
  int32_t n = 0;
  for (auto _ : state) {
    ++n;
    for (int i = 0; i < 20; i += 2) p.SetInt(keys[i], n + i);
    for (int i = 1; i < 20; i += 4) p.SetFloat(keys[i], static_cast<float>(n) * 0.25f);
    for (int i = 3; i < 20; i += 4) p.SetString(keys[i], fmt::format("value {}", n));
    p.EndFrame();
  }
  if (p.commits() < static_cast<int64_t>(state.iterations())) state.SkipWithError("commit failed");
}
BENCHMARK(BM_FrameCommit20Keys)->Unit(benchmark::kMicrosecond);

// The same frame ended by Save(): the commit, then a checkpoint that syncs log and database.
void BM_SaveOnPause20Keys(benchmark::State& state) {
  Store store;
  SqlitePrefs& p = store.prefs();
  int32_t n = 0;
  for (auto _ : state) {
    ++n;
    for (int i = 0; i < 20; ++i) p.SetInt(fmt::format("pause_key_{}", i), n + i);
    p.Save();
  }
}
BENCHMARK(BM_SaveOnPause20Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
