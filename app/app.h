// One run of the game: the platform services (headless ones, the curl HTTP client and the service
// configuration), the Engine on its fixed 60 Hz clock, the component registry, the content library
// and the scene builder that joins them, and the run the command line asks for (a script, a number
// of frames, or a content check). It draws nothing and holds no game rules.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/app_audio.h"
#include "app/options.h"
#include "backends/curl/curl_http.h"
#include "backends/ffmpeg/ffmpeg_video.h"
#include "backends/headless/headless_services.h"
#include "backends/litehtml/litehtml_webviews.h"
#include "backends/simads/sim_ad_network.h"
#include "engine/engine.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"

namespace qm {

// The scene a run starts in when --scene is not given.
inline constexpr const char* kFirstScene = "ServerCheck";

// Frames a headless run without a script plays when --frames is not given.
inline constexpr int kDefaultHeadlessFrames = 600;

// The preference store of a save folder (the folder must exist). Every run opens its store here.
std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& save_dir);

class App {
 public:
  static constexpr double kFrame = 1.0 / 60;

  // `out` gets script output and reports, `err` problems and errors. Both must outlive the App.
  // `env` is where the configuration files and the cipher's key are looked up.
  App(AppOptions options, std::ostream& out, std::ostream& err, EnvLookup env = ProcessEnv());
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // Reads the service configuration and the cipher's key (a problem in either stops the run before
  // anything is written), creates the save folder, opens the store, fills the services and the
  // registry, and reads the content index and texts. False (with the problems printed) when any of
  // that fails.
  bool Init();
  // Loads the start scene (--scene or kFirstScene) now. False when it was refused.
  bool StartScene();
  // Runs `n` frames of exactly kFrame seconds each. Headless frames run as fast as they can, but
  // while a request is in flight a frame does not end before kFrame of real time has passed since
  // the previous one (scripted frames too): game time never runs ahead of the network.
  void Step(int n = 1);
  // The whole run the options ask for; returns the process exit status.
  int Run();

  // Plays the --script the options name (Init and StartScene included); the exit status.
  int RunScript();
  // Set by a front end before RunScript: how `screenshot FILE` draws (unset: the headless
  // off-screen renderer) and what runs after every scripted frame (unset: nothing).
  std::function<bool(const std::string& file, std::string* error)> screenshot_hook;
  std::function<void()> frame_hook;
  // Set by a front end before Init (or RunScript): how the game reads its own frame back for a
  // screenshot (unset: the current frame drawn off-screen, as a headless run does).
  FrameCapture* frame_capture = nullptr;

  // The engine's scene builder: builds from the content, prints every problem as file:line and
  // refuses the scene (null) when there is any.
  std::unique_ptr<Scene> BuildScene(Engine& engine, const std::string& name);

  const AppOptions& options() const { return options_; }
  Engine& engine() { return *engine_; }
  ComponentRegistry& registry() { return registry_; }
  // Valid after Init.
  ContentLibrary& content() { return *content_; }
  HeadlessAudio& audio() { return audio_; }
  // Windowed: hands the sound card to the recording service once it has opened (the first frame
  // does not wait for it; this runs at the end of every frame); with `wait`, waits for it.
  void AttachAudioWhenOpen(bool wait);
  HeadlessHost& host() { return host_; }
  // Where text fields type: scripts feed it headless; a window hooks SDL's text input in.
  TextInput& text_input() { return text_input_; }
  LitehtmlWebViews& webviews() { return webviews_; }
  PreferenceStore& prefs() { return *prefs_; }
  // Valid after Init: the simulated ad network (the ad mediation, attribution and consent).
  SimAdNetwork& ad_network() { return *ad_network_; }
  // Valid after Init: the hosts, pages and ids the run was configured with.
  const ServiceConfig& services() const { return services_; }

 private:
  int CheckContent();
  // Reads the configuration and the cipher's key and sets the cipher up; false with the problems
  // printed. Writes only the install's own key when none is configured.
  bool Configure();
  // The end of every headless frame: holds it to real time while a request is in flight.
  void PaceFrame();

  AppOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  EnvLookup env_;
  ServiceConfig services_;
  std::chrono::steady_clock::time_point last_frame_end_{};
  AppAudio audio_;                     // records every call; in a window it also feeds real_audio_
  std::unique_ptr<Audio> real_audio_;  // the sound card, windowed runs only
  std::future<std::unique_ptr<Audio>> audio_opening_;
  HeadlessHost host_;
  TextInput text_input_;
  CurlHttp http_;
  LitehtmlWebViews webviews_{&http_, &host_};  // pages through http_, links to host_
  std::unique_ptr<SimAdNetwork> ad_network_;   // settings from content/config/ads.yaml
  FfmpegVideoDecoder video_;                   // headless and windowed runs decode the same clips
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<DiskFiles> files_;
  std::unique_ptr<FrameCapture> offscreen_capture_;  // when no front end set frame_capture
  ComponentRegistry registry_;
  std::unique_ptr<ContentLibrary> content_;
  std::unique_ptr<Engine> engine_;  // last: it goes first, before the services its scenes use
};

// main(): parses the arguments after the program name and runs; `packaged_content` is the content
// folder used without --content. Returns the exit status: 0 done (or passed); 1 a script step,
// the content check or the start failed; 2 a bad command line or a malformed or unreadable script.
int RunMain(const std::vector<std::string>& args, const std::filesystem::path& packaged_content,
            std::ostream& out, std::ostream& err);

}  // namespace qm
