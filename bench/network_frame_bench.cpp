// A frame never waits on the network: the game runs headless against the reference server (in
// this process, configured with --servers) while every answer the server has is held back 10 s,
// with requests of its own kept in flight through the client the game uses. Reported per frame:
// the main thread's CPU time (its thread clock, so the real-time pacing's sleep is not counted),
// mean and max, over the first seconds of the title and over two walkthroughs (the way into stage
// 1, and stage 1 itself). The frames keep to real time while requests are in flight, so a run takes
// as long as the game time it plays: about three minutes in all.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/files.h"
#include "support/live_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr int kHeldBackMs = 10'000;
constexpr size_t kRequestsInFlight = 4;

EnvLookup NoEnv() {
  return [](const char*) -> std::optional<std::string> { return std::nullopt; };
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The server with every answer of its data folder held back, and a servers file pointing at it.
struct SlowServer {
  test::LiveServer server;
  fs::path dir;
  fs::path servers_file;
  std::vector<std::string> paths;  // every answer's path ("/app/quenmora/init.php", ...)

  SlowServer() {
    dir = fs::temp_directory_path() / ("qm_network_bench_" + std::to_string(server.port()));
    fs::create_directories(dir);
    // Faults are per path (no wildcard): one entry for every answer the server has.
    nlohmann::json faults = nlohmann::json::object();
    for (const auto& entry : fs::recursive_directory_iterator(QM_SERVER_DATA_DIR)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      const std::string path =
          "/" + fs::relative(entry.path(), QM_SERVER_DATA_DIR).generic_string();
      faults[path] = {{"delay_ms", kHeldBackMs}};
      paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    server.SetFaults(faults);
    servers_file = dir / "servers.yaml";
    WriteText(servers_file, "app_host: " + server.host() + "\ncontent_host: " + server.host() +
                                "\nfallback_host: " + server.host() +
                                "\nca_file: " + server.ca_file().string() + "\n");
  }
  ~SlowServer() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  AppOptions Options(const std::string& scene) const {
    AppOptions o;
    o.headless = true;
    o.scene = scene;
    o.save_dir = dir / ("save_" + scene);
    fs::remove_all(o.save_dir);
    o.content_dir = QM_CONTENT_DIR;
    o.lang = "en";
    o.servers_file = servers_file;
    return o;
  }
};

// Keeps kRequestsInFlight requests to held-back answers going through the game's own client
// (GETs and a POST), starting a new one whenever one ends.
class KeepRequestsInFlight {
 public:
  KeepRequestsInFlight(Engine& engine, const SlowServer& slow) : engine_(engine), slow_(slow) {}
  void Top() {
    Http& http = *engine_.platform().http;
    for (auto& r : requests_)
      if (r->Done()) r.reset();
    std::erase(requests_, nullptr);
    while (requests_.size() < kRequestsInFlight) {
      const std::string url =
          "https://" + slow_.server.host() + slow_.paths[next_++ % slow_.paths.size()];
      requests_.push_back(next_ % 2 ? http.Get(url) : http.Post(url, {{"bench", "1"}}));
      ++started_;
    }
  }
  size_t started() const { return started_; }

 private:
  Engine& engine_;
  const SlowServer& slow_;
  std::vector<std::unique_ptr<HttpRequest>> requests_;
  size_t next_ = 0, started_ = 0;
};

struct FrameTimes {
  std::vector<double> cpu;  // seconds, one a frame
  std::vector<bool> built;  // the frame built a scene (a scene change)
  size_t frames_without_requests = 0;
  const Scene* scene = nullptr;

  // After each measured frame.
  void Add(double seconds, Engine& engine) {
    cpu.push_back(seconds);
    built.push_back(engine.active_scene() != scene);
    scene = engine.active_scene();
    if (engine.platform().http->InFlight() == 0) ++frames_without_requests;
  }

  void Report(benchmark::State& state, size_t started) const {
    if (cpu.empty()) return;
    double sum = 0, max = 0, steady_max = 0;
    for (size_t i = 0; i < cpu.size(); ++i) {
      sum += cpu[i];
      max = std::max(max, cpu[i]);
      if (!built[i]) steady_max = std::max(steady_max, cpu[i]);
    }
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = double(cpu.size());
    state.counters["cpu_mean_us"] = sum / double(cpu.size()) * 1e6;
    state.counters["cpu_p99_us"] = sorted[sorted.size() * 99 / 100] * 1e6;
    state.counters["cpu_max_us"] = max * 1e6;
    // The same without the frames that change scenes (building a scene from content, not the
    // network: load_bench and scene_change_bench measure those).
    state.counters["cpu_max_steady_us"] = steady_max * 1e6;
    state.counters["requests"] = double(started);
    state.counters["frames_nothing_in_flight"] = double(frames_without_requests);
  }
};

// The title from its first frame, five seconds of it, as the game starts.
void BM_FirstSecondsWhileAnswersAreHeldBack(benchmark::State& state) {
  SlowServer slow;
  for (auto _ : state) {
    std::ostringstream out, err;
    App app(slow.Options(kFirstScene), out, err, NoEnv());
    if (!app.Init() || !app.StartScene()) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    KeepRequestsInFlight keep(app.engine(), slow);
    FrameTimes times;
    times.scene = app.engine().active_scene();
    for (int frame = 0; frame < 5 * 60; ++frame) {
      keep.Top();
      const double t0 = ThreadCpuSeconds();
      app.Step();
      times.Add(ThreadCpuSeconds() - t0, app.engine());
    }
    times.Report(state, keep.started());
  }
}
BENCHMARK(BM_FirstSecondsWhileAnswersAreHeldBack)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole walkthrough, every scripted frame measured from the end of the one before.
void BM_WalkthroughWhileAnswersAreHeldBack(benchmark::State& state, const char* scene,
                                           const char* script) {
  SlowServer slow;
  for (auto _ : state) {
    std::ostringstream out, err;
    AppOptions o = slow.Options(scene);
    o.script = fs::path(QM_WALKTHROUGH_DIR) / script;
    App app(o, out, err, NoEnv());
    std::unique_ptr<KeepRequestsInFlight> keep;
    FrameTimes times;
    double last = 0;
    app.frame_hook = [&] {
      const double now = ThreadCpuSeconds();
      if (!keep) {
        keep = std::make_unique<KeepRequestsInFlight>(app.engine(), slow);
        times.scene = app.engine().active_scene();
      } else {
        times.Add(now - last, app.engine());
      }
      keep->Top();
      last = ThreadCpuSeconds();
    };
    if (app.RunScript() != 0) {
      state.SkipWithError((out.str() + err.str()).c_str());
      return;
    }
    times.Report(state, keep ? keep->started() : 0);
  }
}
BENCHMARK_CAPTURE(BM_WalkthroughWhileAnswersAreHeldBack, title_to_stage01, "Title",
                  "title_to_stage01.txt")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkthroughWhileAnswersAreHeldBack, stage01, "Stage01", "stage01.txt")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
