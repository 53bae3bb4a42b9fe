// Real input in a real window: under its own Xvfb, xdotool clicks town things and toolbar buttons
// at window coordinates computed from the letterbox, and presses Space, Escape (over a close-up,
// the menu and the hint window) and the arrows; the test watches the stage after every frame and
// reads the save once the game has quit.
// Skipped, saying why, when Xvfb or xdotool is not on the PATH.
#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/stage_probe.h"
#include "app/windowed.h"
#include "automation/script_runner.h"
#include "backends/sdl/letterbox.h"
#include "core/game_manager.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "engine/tap_area.h"
#include "persistence/save_keys.h"

extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The command's standard output (trailing newline dropped); `ok` false on a non-zero status.
std::string Shell(const std::string& cmd, bool* ok = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    if (ok) *ok = false;
    return out;
  }
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  if (ok) *ok = status == 0;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool OnPath(const char* program) {
  bool ok = false;
  Shell(std::string("command -v ") + program + " >/dev/null 2>&1", &ok);
  return ok;
}

// An X server of our own on the first free display from :90.
class Xvfb {
 public:
  bool Start() {
    for (int n = 90; n < 130; ++n) {
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(sock) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string disp = ":" + std::to_string(n);
      const char* argv[] = {"Xvfb",         disp.c_str(), "-screen", "0",
                            "1280x1024x24", "-nolisten",  "tcp",     nullptr};
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
      const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&fa);
      if (rc != 0) return false;
      for (int i = 0; i < 250 && !fs::exists(sock); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // lost the race for the display
        std::this_thread::sleep_for(20ms);
      }
      if (fs::exists(sock) && kill(pid_, 0) == 0) {
        display = disp;
        return true;
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~Xvfb() { Stop(); }
  std::string display;

 private:
  pid_t pid_ = -1;
};

// What the driver thread may read of the stage: copied on the main thread after every frame.
struct Snapshot {
  bool started = false;
  int location = -1;
  std::string closeup;
  std::string busy = "not started";
  size_t taps = 0;                  // "btn_tap" sounds played (the Tap button's press)
  bool cleared = false;             // the store holds the test stage's clear
  bool menu = false, hint = false;  // the menu panel / the hint window is shown
  std::map<std::string, Vec2> at;   // reference-screen centres of shown targets
};

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
      GTEST_SKIP() << "needs Xvfb and xdotool on the PATH (apt-get install xvfb xdotool); the "
                      "manual check is in docs/front-end-input.md";
    ASSERT_TRUE(x_.Start()) << "could not start Xvfb";
    setenv("DISPLAY", x_.display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
  }

  Snapshot Now() {
    std::lock_guard<std::mutex> lock(m_);
    return snap_;
  }
  // Polls the snapshot until `pred` holds or `seconds` pass.
  bool WaitFor(const std::function<bool(const Snapshot&)>& pred, double seconds = 6) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred(Now())) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  Xvfb x_;
  std::mutex m_;
  Snapshot snap_;
};

TEST_F(SdlInput, ClicksAndKeysDriveTheStageAndTheClearReachesTheSave) {
  const fs::path save = fs::temp_directory_path() / ("qm_sdl_input_" + std::to_string(getpid()));
  fs::remove_all(save);
  std::vector<std::string> log;  // what the driver did, for failure messages
  {
    AppOptions o;
    o.headless = false;
    o.scene = "Stage00";
    o.lang = "en";
    o.content_dir = QM_CONTENT_DIR;
    o.save_dir = save;
    std::ostringstream out, err;
    App app(o, out, err);

    WindowedHooks hooks;
    hooks.after_frame = [&](Engine& e) {
      StageProbe probe;
      probe.Attach(GameManager::Current());
      Snapshot s;
      s.started = GameManager::Current() != nullptr;
      if (s.started) {
        s.location = probe.Location();
        s.closeup = probe.Closeup();
        s.busy = probe.Busy();
      }
      // As a script's `tap` picks it: the first shown object of the name with a tap area.
      for (Object* obj : ShownObjects(e)) {
        const std::string& n = obj->name();
        if ((n == "Sc00_Poster" || n == "Sc01_Move" || n == "Sc00_Clear") && !s.at.count(n) &&
            (obj->Get<TapArea2D>() || obj->Get<TapArea3D>()))
          s.at[n] = e.ScreenCenterOf(*obj);
      }
      for (const char* h : {"BtnMoveRight", "BtnMenuShow", "BtnHintMenuShow"})
        for (Object* b : ShownButtons(e, h)) {
          s.at[h] = e.ScreenCenterOf(*b);
          break;
        }
      if (GameManager* gm = GameManager::Current(); gm && gm->ui) {
        s.menu = gm->ui->menu && gm->ui->menu->obj && gm->ui->menu->obj->ActiveInHierarchy();
        s.hint = gm->ui->hint && gm->ui->hint->obj && gm->ui->hint->obj->ActiveInHierarchy();
      }
      for (const std::string& p : app.audio().played()) s.taps += p == "btn_tap";
      s.cleared = app.prefs().GetString(keys::ClearStage(0).name) == keys::kClearValue;
      std::lock_guard<std::mutex> lock(m_);
      snap_ = std::move(s);
    };

    std::atomic<bool> done{false};
    std::thread driver([&] {
      auto quit = [&] {
        done = true;
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
      };
      auto ready = [](const Snapshot& s) { return s.started && s.busy.empty(); };
      if (!WaitFor([&](const Snapshot& s) { return ready(s) && s.location == 0; }, 20)) {
        ADD_FAILURE() << "the stage never took input; busy: " << Now().busy;
        return quit();
      }
      bool ok = false;
      const std::string wid = Shell(
          "xdotool search --sync --onlyvisible --name '^Quenmora$' 2>/dev/null | head -1", &ok);
      if (wid.empty()) {
        ADD_FAILURE() << "xdotool found no window named Quenmora";
        return quit();
      }
      int ww = 0, wh = 0;
      std::istringstream geo(Shell("xdotool getwindowgeometry --shell " + wid));
      for (std::string line; std::getline(geo, line);) {
        if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
      }
      const Letterbox lb = FitLetterbox(ww, wh, {1080, 1920});
      Shell("xdotool windowfocus --sync " + wid);
      auto click = [&](const std::string& name) {
        auto on_screen = [&](const Snapshot& s) {
          auto it = s.at.find(name);
          return it != s.at.end() && it->second.x >= 0 && it->second.x <= 1080 &&
                 it->second.y >= 0 && it->second.y <= 1920;
        };
        // On the screen and still (a location that fades in may still be moving).
        Vec2 last{-1, -1};
        const bool still = WaitFor([&](const Snapshot& s) {
          if (!on_screen(s)) return false;
          const Vec2 p = s.at.at(name);
          const bool same = p.x == last.x && p.y == last.y;
          last = p;
          if (!same) std::this_thread::sleep_for(300ms);
          return same;
        });
        if (!still) {
          ADD_FAILURE() << name << " is not shown still on the screen";
          return;
        }
        const Snapshot s = Now();
        auto it = s.at.find(name);
        const int x = static_cast<int>(lb.x + it->second.x * lb.scale);
        const int y = static_cast<int>(lb.y + it->second.y * lb.scale);
        log.push_back("click " + name + " at " + std::to_string(x) + "," + std::to_string(y));
        Shell("xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
              std::to_string(y) + " click 1");
      };
      auto key = [&](const std::string& k) {
        log.push_back("key " + k);
        Shell("xdotool key --clearmodifiers " + k);
      };
      // Ready for a second on end: a passage fades out, moves and fades in, with moments
      // between its steps where nothing is busy.
      auto settle = [&] {
        auto since = std::chrono::steady_clock::now();
        WaitFor(
            [&](const Snapshot& s) {
              const auto now = std::chrono::steady_clock::now();
              if (!ready(s)) since = now;
              return now - since >= 1000ms;
            },
            10);
      };

      // A town thing: the poster on the cafe wall opens its close-up (not the test item: with an
      // item selected, a tap on the bell would use the item on it).
      click("Sc00_Poster");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.closeup == "Sc00_Poster"; }))
          << "closeup " << Now().closeup;
      // Space presses the Tap button (its sound plays).
      const size_t taps = Now().taps;
      key("space");
      EXPECT_TRUE(WaitFor([&](const Snapshot& s) { return s.taps > taps; })) << "no tap";
      settle();
      // Escape presses Back: the close-up closes.
      key("Escape");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) {
        return s.closeup.empty() || s.closeup == "none";
      })) << "closeup "
          << Now().closeup;
      settle();
      // Up presses the centre move: the cafe front (1).
      key("Up");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.location == 1 && s.busy.empty(); }))
          << "location " << Now().location;
      settle();
      // A toolbar button by the mouse: right to the town square (4).
      click("BtnMoveRight");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.location == 4; }))
          << "location " << Now().location;
      settle();
      // Left arrow: back to the cafe front.
      key("Left");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.location == 1; }))
          << "location " << Now().location;
      settle();
      // Escape closes the menu and the hint window, as their close buttons do.
      click("BtnMenuShow");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.menu; })) << "the menu did not open";
      settle();
      key("Escape");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return !s.menu; })) << "Escape left the menu";
      EXPECT_EQ(Now().location, 1) << "Escape went past the menu";
      settle();
      click("BtnHintMenuShow");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.hint; })) << "the hints did not open";
      settle();
      key("Escape");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return !s.hint; }))
          << "Escape left the hint window";
      settle();
      // The cafe door into the cafe, and the counter bell: the stage clear.
      click("Sc01_Move");
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.location == 0 && s.busy.empty(); }))
          << "location " << Now().location;
      settle();
      click("Sc00_Clear");
      // The clear sequence writes the clear after its effects (the walkthrough waits 8 s).
      EXPECT_TRUE(WaitFor([](const Snapshot& s) { return s.cleared; }, 15)) << "no clear";
      quit();
    });
    const int rc = RunWindowed(app, out, err, hooks);
    if (!done) {  // the window ended first
      done = true;
    }
    driver.join();
    EXPECT_EQ(rc, 0) << err.str();
  }
  std::string steps;
  for (const std::string& l : log) steps += l + "\n";
  // Read back from disk by a fresh store: the bell's clear was committed.
  auto prefs = OpenPreferenceStore(save);
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->GetString(keys::ClearStage(0).name), keys::kClearValue) << steps;
  fs::remove_all(save);
}

}  // namespace
}  // namespace qm
