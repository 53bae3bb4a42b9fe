// Start-up, process to process: from the moment the program is started to the moment it says its
// first frame is presented, for the game (`quenmora --scene Title --frames 1`, the title in a
// window: its pictures are all rendered for that frame, under the top cover that goes out 0.01 s
// later; the game itself starts in the start-up scene, whose light loading view comes first and
// adds the title a frame later, so the title is named to time its pictures;
// scripts/measure-first-frame.sh times the first frame that shows them, from outside) and
// for a minimal SDL2 program opening a window of the same size (bench/minimal_window.cpp), with
// the renderer SDL picks (/0, the target's yardstick) or SDL's software one (/1). The two run in
// turn, so that both see the same machine; the reported time is the game's, with the
// medians of both and their ratio as counters. The game keeps its rendered pictures in a disk
// cache of the benchmark's own (XDG_CACHE_HOME): warm (/cold:0, every start after the first) or
// emptied before each start (/cold:1, the first start after installing or changing pictures).
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double ms = -1;      // start to the "first frame presented" line; < 0: never said
  std::string output;  // what it wrote on stdout
};

// Starts `argv`, reads its stdout until the line that announces the first frame and waits for
// it to end.
Run TimeToFirstFrame(const std::vector<std::string>& argv) {
  Run run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 0, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return run;
  }
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) {
    run.output.append(buf, size_t(n));
    if (run.ms < 0 && run.output.find("first frame presented\n") != std::string::npos)
      run.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  const std::string save = (std::filesystem::temp_directory_path() / "qm_startup_bench").string();
  const std::vector<std::string> game = {QM_GAME, "--scene", "Title", "--frames",
                                         "1",     "--save",  save};
  const bool cold = state.range(1) == 1;
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / "qm_startup_bench_cache";
  std::error_code ec;
  std::filesystem::remove_all(cache, ec);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // One run first: the game's window size, which the minimal program then opens too, and warm
  // file caches for both.
  const Run probe = TimeToFirstFrame(game);
  if (probe.ms < 0) {
    state.SkipWithError("the game did not present a frame");
    return;
  }
  int w = 540, h = 960;
  if (auto at = probe.output.find("window "); at != std::string::npos)
    std::sscanf(probe.output.c_str() + at, "window %dx%d", &w, &h);
  std::vector<std::string> minimal = {QM_MINIMAL_WINDOW, std::to_string(w), std::to_string(h)};
  if (state.range(0) == 1) minimal.push_back("software");
  TimeToFirstFrame(minimal);
  std::vector<double> game_ms, minimal_ms;
  for (auto _ : state) {
    const Run m = TimeToFirstFrame(minimal);
    if (cold) std::filesystem::remove_all(cache, ec);
    const Run g = TimeToFirstFrame(game);
    if (m.ms < 0 || g.ms < 0) {
      state.SkipWithError("a program did not present a frame");
      return;
    }
    minimal_ms.push_back(m.ms);
    game_ms.push_back(g.ms);
    state.SetIterationTime(g.ms / 1000);
  }
  const double gm = Median(game_ms), mm = Median(minimal_ms);
  state.counters["game_ms"] = gm;
  state.counters["minimal_ms"] = mm;
  state.counters["ratio"] = mm > 0 ? gm / mm : 0;
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
  std::filesystem::remove_all(cache, ec);
  unsetenv("XDG_CACHE_HOME");
}
BENCHMARK(BM_StartupToFirstFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"minimal_software", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace
