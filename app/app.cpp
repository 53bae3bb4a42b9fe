#include "app/app.h"
#include "app/content_catalog.h"

#include <fmt/format.h>

#include <ostream>
#include <system_error>
#include <thread>

#include "app/cipher_keys.h"
#include "app/registrations.h"
#include "app/sdl_audio_factory.h"
#include "app/service_config_file.h"
#include "app/stage_probe.h"
#include "app/windowed.h"
#include "automation/script.h"
#include "automation/script_runner.h"
#include "backends/sdl/frame_capture.h"
#include "backends/simads_view/sim_ad_view.h"
#include "backends/sqlite/sqlite_prefs.h"
#include "core/game_manager.h"
#include "engine/debug.h"
#include "flow/app_links.h"
#include "flow/scene_merge.h"
#include "persistence/crypt.h"
#include "persistence/data_file.h"
#include "persistence/my_prefs.h"
#include "persistence/vorn_data.h"
#include "pictures/picture.h"

namespace qm {

namespace {
// The simulated ad network's settings, in the content folder.
constexpr const char* kAdsFile = "config/ads.yaml";
}  // namespace

std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& save_dir) {
  // Opened (and created) before play begins, so that a damaged save is moved aside at once.
  return std::make_unique<SqlitePrefs>(save_dir);
}

App::App(AppOptions options, std::ostream& out, std::ostream& err, EnvLookup env)
    : options_(std::move(options)), out_(out), err_(err), env_(std::move(env)) {}

App::~App() {
  if (prefs_) prefs_->Save();
  if (audio_opening_.valid()) audio_opening_.wait();
  engine_.reset();
  audio_.SetOutput(nullptr);
  // The static services must not outlive the store and folders they were given.
  MyPrefs::Attach(nullptr);
  Crypt::Attach(nullptr);
  DataFile::Attach(nullptr, nullptr);
}

bool App::Configure() {
  Problems problems;
  LoadServiceConfig(options_.content_dir, env_, options_.servers_file, &services_, &problems);
  std::optional<CipherKeys> keys;
  if (FindConfiguredCipherKeys(env_, options_.content_dir, &keys, &problems) && !keys)
    ReadInstallCipherKeys(options_.save_dir, &keys, &problems);
  auto print = [&] {
    for (const Problem& p : problems) err_ << p.ToString() << "\n";
    err_ << "quenmora: not started: the configuration has " << problems.size()
         << " problem(s) (docs/configuration.md)\n";
    return false;
  };
  if (!problems.empty()) return print();

  std::error_code ec;
  std::filesystem::create_directories(options_.save_dir, ec);
  if (ec) {
    err_ << fmt::format("cannot create the save folder {}: {}\n", options_.save_dir.string(),
                        ec.message());
    return false;
  }
  const bool servers = !services_.app_host.empty() || !services_.content_host.empty();
  if (!keys) {
    CipherKeys made;
    if (!MakeInstallCipherKeys(options_.save_dir, &made, &problems)) return print();
    keys = std::move(made);
  }
  // Said once a run, and only when there is a server to say it about: with no hosts configured
  // nothing is sent, so an install's own key changes nothing.
  if (keys->source == CipherKeys::Source::Install && servers)
    err_ << fmt::format(
        "quenmora: no cipher key is configured (QUENMORA_CRYPT_KEY and QUENMORA_CRYPT_IV, or a "
        "secrets file), so this install uses its own ({}): the server will not be able to read "
        "the install cookie\n",
        keys->file.string());
  if (!keys->warning.empty()) err_ << "warning: " << keys->warning << "\n";
  try {
    Crypt::Configure(keys->key, keys->iv);
  } catch (const CryptError& e) {
    err_ << e.what() << "\n";
    return false;
  }
  http_.SetCaFile(services_.ca_file);
  host_.MutableFacts().network_reachable = !options_.offline;
  if (servers)
    Debug::LogFormat("services: app server {}, content server {}, fallback {}", services_.app_host,
                     services_.content_host, services_.fallback_host);
  return true;
}

bool App::Init() {
  Debug::SetVerbose(options_.verbose);
  if (!Configure()) return false;
  std::error_code ec;
  prefs_ = OpenPreferenceStore(options_.save_dir);
  files_ = std::make_unique<DiskFiles>(options_.save_dir, options_.save_dir / "cache",
                                       options_.content_dir);
  std::filesystem::create_directories(files_->CacheFolder(), ec);
  host_.MutableFacts().system_language = options_.lang;
  if (!options_.headless) {
    // The device opens beside the start-up; what the game asks of the sound before then is
    // replayed to it.
    audio_opening_ = OpenSdlAudioAside(options_.content_dir);
    audio_.card = [this] {
      AttachAudioWhenOpen(true);
      return dynamic_cast<SoundBackendProvider*>(real_audio_.get());
    };
  }

  // The static services of the save and the settings.
  MyPrefs::Attach(prefs_.get());
  DataFile::Attach(files_.get(), &http_);
  VornData::Configure(options_.content_dir);
  Crypt::Attach(prefs_.get());

  RegisterAllComponents(registry_);
  content_ = std::make_unique<ContentLibrary>(registry_, options_.content_dir, options_.lang);
  Problems problems;
  const bool loaded = content_->Load(problems);
  for (const Problem& p : problems) err_ << p.ToString() << "\n";
  if (!loaded) {
    err_ << fmt::format("cannot read the content in {}\n", options_.content_dir.string());
    return false;
  }

  // The simulated ad network: its loads wait on the game clock in a window and answer on the next
  // frame headless.
  std::string ads_error;
  auto ads = LoadSimAdsConfig((options_.content_dir / kAdsFile).string(), &ads_error);
  if (!ads) {
    err_ << ads_error << "\n";
    return false;
  }
  if (options_.headless) ads->load_delay = 0;
  ad_network_ = std::make_unique<SimAdNetwork>(*ads);

  // Headless runs draw the frame off-screen when the game asks for its pixels (a screenshot).
  FrameCapture* capture = frame_capture;
  if (!capture) {
    offscreen_capture_ = std::make_unique<OffscreenFrameCapture>(
        options_.content_dir, [this] { return engine_->BuildDrawList(); });
    capture = offscreen_capture_.get();
  }
  engine_ = std::make_unique<Engine>(Platform{.audio = &audio_,
                                              .sound_backend = &audio_,
                                              .prefs = prefs_.get(),
                                              .files = files_.get(),
                                              .host = &host_,
                                              .http = &http_,
                                              .ad_mediation = ad_network_.get(),
                                              .attribution = ad_network_.get(),
                                              .tracking = ad_network_.get(),
                                              .webviews = &webviews_,
                                              .video = &video_,
                                              .renderer = nullptr,
                                              .frame_capture = capture,
                                              .text_input = &text_input_,
                                              .services = &services_});
  engine_->SetSceneBuilder(
      [this](Engine& e, const std::string& name) { return BuildScene(e, name); });
  engine_->platform_updates.push_back([this](double dt) { ad_network_->Update(dt); });
  SimAdTexts ad_texts;
  for (const auto& [key, text] : content_->strings())
    if (key.starts_with("ads.")) ad_texts.emplace(key, text);
  SimAdView::Install(*engine_, *ad_network_, std::move(ad_texts));
  if (audio_opening_.valid())
    engine_->on_end_of_frame.push_back([this] { AttachAudioWhenOpen(false); });
  // A window paces every frame to the screen; headless frames, and a script's frames in a window
  // (which run as fast as they can), only while the network is used.
  if (options_.headless || !options_.script.empty())
    engine_->on_end_of_frame.push_back([this] { PaceFrame(); });
  return true;
}

void App::PaceFrame() {
  using Clock = std::chrono::steady_clock;
  if (http_.InFlight() > 0) {
    const auto due = last_frame_end_ + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(kFrame));
    if (Clock::now() < due) std::this_thread::sleep_until(due);
  }
  last_frame_end_ = Clock::now();
}

void App::AttachAudioWhenOpen(bool wait) {
  if (!audio_opening_.valid()) return;
  if (!wait && audio_opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  real_audio_ = audio_opening_.get();
  audio_.SetOutput(real_audio_.get());
}

std::unique_ptr<Scene> App::BuildScene(Engine& engine, const std::string& name) {
  if (!content_->HasScene(name)) {
    err_ << fmt::format("no scene named \"{}\" in {}\n", name, content_->dir().string());
    return nullptr;
  }
  Problems problems;
  std::unique_ptr<Scene> s = content_->Build(engine, name, problems);
  for (const Problem& p : problems) err_ << p.ToString() << "\n";
  if (!s || !problems.empty()) {
    err_ << fmt::format("scene \"{}\" refused: {} problem(s)\n", name, problems.size());
    return nullptr;
  }
  return s;
}

bool App::StartScene() {
  const std::string name = options_.scene.empty() ? kFirstScene : options_.scene;
  return engine_->LoadSceneNow(name);
}

void App::Step(int n) {
  for (int i = 0; i < n; ++i) engine_->Step(kFrame);
}

int App::CheckContent() {
  Debug::SetVerbose(options_.verbose);
  RegisterAllComponents(registry_);
  content_ = std::make_unique<ContentLibrary>(registry_, options_.content_dir, options_.lang);
  Problems problems;
  content_->Load(problems);
  // Sound entries, music and pictures named by controllers and rows are checked too.
  ContentCatalog catalog(options_.content_dir, problems);
  content_->SetCatalog(&catalog);
  for (Problem& p : content_->CheckAll()) problems.push_back(std::move(p));
  for (Problem& p : CheckHintEntries(options_.content_dir, content_->SceneNames()))
    problems.push_back(std::move(p));
  // The addresses the game opens that are configuration.
  AppLinks links;
  if (Problem p; !LoadAppLinks(options_.content_dir, &links, &p)) problems.push_back(std::move(p));
  // The service configuration in git (placeholders), and the packaged cipher pair (empty in git).
  ServiceConfig committed;
  MergeServicesFile(options_.content_dir / kServicesFile, kServicesFile, &committed, &problems);
  CheckPackagedCipherFile(options_.content_dir, &problems);
  // The simulated ad network's settings.
  if (std::string why; !LoadSimAdsConfig((options_.content_dir / kAdsFile).string(), &why)) {
    // "PATH:LINE: what" (or "PATH: what") back into the file, the line and the message.
    Problem p{kAdsFile, 0, why};
    const std::string prefix = (options_.content_dir / kAdsFile).string() + ":";
    if (why.starts_with(prefix)) {
      p.message = why.substr(prefix.size());
      size_t used = 0;
      try {
        p.line = std::stoi(p.message, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      p.message = p.message.substr(used ? used + 1 : 0);
      while (!p.message.empty() && p.message.front() == ' ') p.message.erase(0, 1);
    }
    problems.push_back(std::move(p));
  }
  // The additive scene loader's scene list.
  SceneData::Load(options_.content_dir / "Data/SceneData.yaml", "Data/SceneData.yaml", problems);
  // Every sprite a scene file names must have a picture to be drawn with.
  // (The catalog above has read the pictures and reported the problems of their files.)
  const PictureBook& book = catalog.pictures();
  for (const std::string& name : MissingPictures(book, options_.content_dir))
    problems.push_back({"pictures", 0, fmt::format("no picture for sprite \"{}\"", name)});
  // A picture no scene file names may still be named by a stage's code (or be drawn for items
  // to come): reported, not counted as a problem.
  for (const std::string& name : UnusedPictures(book, options_.content_dir))
    if (const Picture* p = book.Find(name))
      err_ << fmt::format("warning: {}: no scene file uses the picture \"{}\"\n", p->file, name);
  for (const Problem& p : problems) err_ << p.ToString() << "\n";
  if (!problems.empty()) {
    err_ << fmt::format("content has {} problem(s)\n", problems.size());
    return 1;
  }
  out_ << fmt::format("content ok: {} scenes\n", content_->SceneNames().size());
  return 0;
}

int App::RunScript() {
  const std::string file = options_.script.string();
  const std::optional<std::string> text = ReadText(options_.script);
  if (!text) {
    err_ << fmt::format("{}: cannot read the script\n", file);
    return 2;
  }
  Script script;
  script.file = file;
  const std::vector<ScriptError> errors = ParseScript(*text, script);
  if (!errors.empty()) {
    for (const ScriptError& e : errors) err_ << fmt::format("{}:{}: {}\n", file, e.line, e.message);
    return 2;
  }
  if (!Init()) return 1;
  ScriptRunner runner(*engine_, out_);
  // The save is seeded before the start scene is built: its creation and start read the values.
  if (const std::string seeded = runner.SeedSave(script); !seeded.empty()) {
    err_ << fmt::format("{}: {}\n", file, seeded);
    return 1;
  }
  if (!StartScene()) return 1;
  // Stage-controller scenes answer through the running controller; others through their own probe.
  StageProbe stage_probe;
  runner.SetProbeFinder([&stage_probe](Engine& e) -> ScriptProbe* {
    if (GameManager* gm = GameManager::Current()) {
      stage_probe.Attach(gm);
      return &stage_probe;
    }
    return FindScriptProbe(e);
  });
  runner.SetScreenshotHook(screenshot_hook ? screenshot_hook : HeadlessScreenshotHook(*this));
  if (frame_hook) runner.SetFrameHook(frame_hook);
  const ScriptResult r = runner.Run(script);
  if (r.exit_code != 0) err_ << r.failure << "\n";
  return r.exit_code;
}

int App::Run() {
  if (options_.help) {
    out_ << UsageText();
    return 0;
  }
  if (options_.check_content) return CheckContent();
  if (!options_.headless) return RunWindowed(*this, out_, err_);
  if (!options_.script.empty()) return RunScript();
  if (!Init() || !StartScene()) return 1;
  Step(options_.frames.value_or(kDefaultHeadlessFrames));
  return 0;
}

int RunMain(const std::vector<std::string>& args, const std::filesystem::path& packaged,
            std::ostream& out, std::ostream& err) {
  ParsedOptions parsed = ParseOptions(args, ProcessEnv(), packaged);
  if (!parsed.error.empty()) {
    err << "quenmora: " << parsed.error << "\n";
    return 2;
  }
  App app(std::move(parsed.options), out, err);
  return app.Run();
}

}  // namespace qm
