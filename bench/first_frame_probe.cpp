// Time to the first frame with content, measured from outside the game as a player sees it: the
// probe starts the game on the X display it runs on and reads the screen's pixels back until the
// game's window shows a picture (many colours, not one colour nearly everywhere), then stops the
// game. It does this several times, with the picture cache emptied before each start (cold: the
// first start after installing) or kept (warm: every later start), and prints every run and the
// medians. Run it under a virtual display with a black root window
// (scripts/measure-first-frame.sh).
//
//   first_frame_probe [--runs N] [--timeout-ms T] [--shot FILE.ppm] -- GAME [ARGS...]
// (--shot keeps the first screen with content of the last start, to look at; with
// --shot-after-ms M, the screen M ms after it.)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Whether the screen shows a picture: of a sparse grid of samples, at least 12 colours and no
// colour on more than 85% of them (a black frame, a cleared one, a cover fading are not).
// With `shot`, the screen that has content is written there as a binary PPM.
bool HasContent(Display* d, Window root, int w, int h, const char* shot = nullptr) {
  XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  std::unordered_map<unsigned long, int> counts;
  int samples = 0;
  for (int y = 4; y < h; y += 12)
    for (int x = 4; x < w; x += 12) {
      ++counts[XGetPixel(img, x, y) & 0xFFFFFF];
      ++samples;
    }
  int most = 0;
  for (const auto& [c, n] : counts) most = std::max(most, n);
  const bool content = counts.size() >= 12 && most < samples * 85 / 100;
  if (content && shot) {
    if (FILE* f = std::fopen(shot, "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const unsigned long p = XGetPixel(img, x, y);
          const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                        static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p)};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
  }
  XDestroyImage(img);
  return content;
}

// One start: ms from the spawn to the first screen with content, or < 0 when none came in time.
double OneRun(Display* d, Window root, int w, int h, std::vector<char*>& argv, int timeout_ms,
              const char* shot, int shot_after_ms) {
  // Wait for the screen to be black again (the last run's window gone).
  for (int i = 0; i < 200 && HasContent(d, root, w, h); ++i) usleep(5000);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    std::fprintf(stderr, "first_frame_probe: cannot start %s: %s\n", argv[0], std::strerror(rc));
    return -1;
  }
  double ms = -1;
  while (true) {
    const double now = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (now > timeout_ms) break;
    if (HasContent(d, root, w, h, shot_after_ms > 0 ? nullptr : shot)) {
      ms = now;
      if (shot && shot_after_ms > 0) {
        usleep(static_cast<useconds_t>(shot_after_ms) * 1000);
        HasContent(d, root, w, h, shot);
      }
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
  }
  if (pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7, timeout_ms = 10000;
  const char* shot = nullptr;
  int shot_after_ms = 0;
  int i = 1;
  for (; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--timeout-ms") && i + 1 < argc)
      timeout_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc)
      shot = argv[++i];
    else if (!std::strcmp(argv[i], "--shot-after-ms") && i + 1 < argc)
      shot_after_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--"))
      break;
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: first_frame_probe [--runs N] [--timeout-ms T] [--shot FILE.ppm "
                 "[--shot-after-ms M]] -- GAME [ARGS...]\n");
    return 2;
  }
  std::vector<char*> game(argv + i + 1, argv + argc);
  game.push_back(nullptr);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "first_frame_probe: no X display (run it under Xvfb)\n");
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attr;
  XGetWindowAttributes(d, root, &attr);
  if (HasContent(d, root, attr.width, attr.height)) {
    std::fprintf(stderr,
                 "first_frame_probe: the screen shows a picture before the game starts "
                 "(start the display with a black root window: Xvfb -br)\n");
    return 2;
  }
  // The game's picture cache lives under XDG_CACHE_HOME: a folder of the probe's own.
  const fs::path cache = fs::temp_directory_path() / "qm_first_frame_cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::error_code ec;
  fs::remove_all(cache, ec);
  int failed = 0;
  for (const bool cold : {true, false}) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
      if (cold) fs::remove_all(cache, ec);
      const double t =
          OneRun(d, root, attr.width, attr.height, game, timeout_ms, shot, shot_after_ms);
      std::printf(
          "%s run %d: %s\n", cold ? "cold" : "warm", r + 1,
          t < 0 ? "no content" : (std::to_string(static_cast<int>(t + 0.5)) + " ms").c_str());
      std::fflush(stdout);
      if (t < 0)
        ++failed;
      else
        ms.push_back(t);
    }
    std::printf("%s cache: median %.0f ms, best %.0f ms, worst %.0f ms over %zu runs\n",
                cold ? "cold" : "warm", Median(ms),
                ms.empty() ? -1 : *std::min_element(ms.begin(), ms.end()),
                ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()), ms.size());
  }
  fs::remove_all(cache, ec);
  XCloseDisplay(d);
  return failed ? 1 : 0;
}
