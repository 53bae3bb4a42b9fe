// The window and the network: once nothing moves, the window sleeps until input (up to a quarter
// of a second a frame), but not while a request is in flight: the frames go on at their 60 Hz
// pace until the answer is there. Runs in a window of SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/windowed.h"
#include "platform/files.h"
#include "support/live_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(WindowAndNetwork, TheWindowDoesNotSleepWhileARequestIsInFlight) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::LiveServer server;
  constexpr int kHeldBackMs = 800;
  server.SetFaults({{"/app/quenmora/init.php", {{"delay_ms", kHeldBackMs}}}});
  const fs::path dir = fs::temp_directory_path() / "qm_windowed_network_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteText(dir / "servers.yaml", "app_host: " + server.host() + "\ncontent_host: " +
                                      server.host() + "\nfallback_host: " + server.host() +
                                      "\nca_file: " + server.ca_file().string() + "\n");
  AppOptions o;
  o.scene = "Demo";
  o.lang = "en";
  o.content_dir = QM_CONTENT_DIR;
  o.save_dir = dir / "save";
  o.servers_file = dir / "servers.yaml";
  std::ostringstream out, err;
  App app(o, out, err, [](const char*) -> std::optional<std::string> { return std::nullopt; });

  // Waits until the scene has been idle long enough for the window to sleep, then asks and counts
  // the frames until the answer.
  int idle_frames = 0, frames = 0, waited_frames = -1;
  std::unique_ptr<HttpRequest> request;
  auto quit = [] {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
  };
  WindowedHooks hooks;
  hooks.after_frame = [&](Engine& e) {
    ++frames;
    if (!request) {
      idle_frames = e.Idle() ? idle_frames + 1 : 0;
      if (idle_frames >= 16) {  // the window sleeps after 12 still frames
        request = e.platform().http->Get("https://" + server.host() + "/app/quenmora/init.php");
        frames = 0;
      } else if (frames > 1200) {
        quit();  // the scene never came to rest
      }
      return;
    }
    if (waited_frames < 0 && request->Done()) {
      waited_frames = frames;
      quit();
    }
  };
  ASSERT_EQ(RunWindowed(app, out, err, hooks), 0) << err.str();
  ASSERT_NE(request, nullptr) << "the demo scene never came to rest";
  ASSERT_GE(waited_frames, 0);
  EXPECT_TRUE(request->Done() && !request->Failed()) << request->Error();
  // Sleeping until input, the window would step about four frames in that time.
  EXPECT_GE(waited_frames, 60 * kHeldBackMs / 1000 / 3) << waited_frames << " frames";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
