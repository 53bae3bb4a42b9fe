// An engine for the start-up tests: the reference server's configuration and client, memory
// preferences, a host whose network can be switched off, recording web views (or ones whose
// pages fail or never settle) and a small ad SDK that records its calls. The start-up scene is
// built in code with the pieces the scene file gives: UIRoot/UI, the cover and the view
// templates (bg, WebObject, bg/Button wired to WebViewClose).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adstart/ad_manager.h"
#include "adstart/jisha_ads_view.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/scene.h"
#include "engine/tap_area.h"
#include "support/live_server.h"

namespace qm::test {

// Web views whose pages end as asked: "finish" (the recording ones), "error" or "never".
class PageWebViews : public WebViews {
 public:
  explicit PageWebViews(std::string how) : how_(std::move(how)) {}
  std::unique_ptr<WebView> Create() override {
    auto view = std::make_unique<ScriptedView>(how_);
    made.push_back(view.get());
    return view;
  }
  struct ScriptedView : public WebView {
    explicit ScriptedView(std::string h) : how(std::move(h)) {}
    void Attach(const ScreenRect& r) override { rect = r; }
    void Load(const std::string& u) override {
      address = u;
      page_started.Raise(u);
      if (how == "finish") page_finished.Raise(200, u);
      if (how == "error") page_error.Raise(-2, "net::ERR_NAME_NOT_RESOLVED");
    }
    void StopLoading() override { ++stops; }
    void Show(float) override { shown = true; }
    void Hide() override { shown = false; }
    bool Shown() const override { return shown; }
    const std::string& url() const override { return address; }
    std::string how, address;
    ScreenRect rect;
    bool shown = false;
    int stops = 0;
  };
  std::vector<ScriptedView*> made;  // owned by the views' holders

 private:
  std::string how_;
};

class RecordingAdSdk : public AdMediation {
 public:
  void SetSdkKey(const std::string& key) override { calls.push_back("key " + key); }
  void Initialize() override {
    calls.push_back("initialize");
    initialized.Raise();
  }
  void LoadRewarded(const std::string&) override {}
  bool IsRewardedReady(const std::string&) const override { return false; }
  void ShowRewarded(const std::string&) override {}
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) const override { return false; }
  void ShowInterstitial(const std::string&) override {}
  void CreateBanner(const std::string&, AdViewPosition) override {}
  void SetBannerExtraParameter(const std::string&, const std::string&,
                               const std::string&) override {}
  void ShowBanner(const std::string&) override {}
  void HideBanner(const std::string&) override {}
  void CreateMRec(const std::string&, AdViewPosition) override {}
  void ShowMRec(const std::string&) override {}
  void HideMRec(const std::string&) override {}
  std::vector<std::string> calls;
};

class RecordingAttribution : public Attribution {
 public:
  void Connect(const std::string& key) override { keys.push_back(key); }
  std::vector<std::string> keys;
};

struct StartUpRig {
  LiveServer server;
  ServiceConfig config;
  std::unique_ptr<CurlHttp> http;
  OfflineHttp offline;
  MemoryPrefs prefs;
  HeadlessHost host;
  PageWebViews webviews;
  RecordingAdSdk sdk;
  RecordingAttribution attribution;
  std::unique_ptr<Engine> engine;

  // `boot_answer`: the boot request's answer file (empty: the shipped one).
  explicit StartUpRig(const std::string& boot_answer = {}, std::string pages = "finish")
      : server(), webviews(std::move(pages)) {
    if (!boot_answer.empty()) {
      server.CopyData();
      server.WriteAnswer("app/quenmora/init.php", boot_answer);
    }
    config = server.Config();
    config.ad_sdk_key = "sdk-key-from-configuration";
    config.attribution_sdk_key = "ATTRIBUTIONKEY0123456789ABCDEFGH";
    http = server.Client();
  }
  ~StartUpRig() { engine.reset(); }

  // Builds the scene `scene_name` with the start-up's pieces and an AdManager, and wakes it.
  AdManager& Start(bool online = true, const std::string& scene_name = "ServerCheck") {
    host.MutableFacts().network_reachable = online;
    engine = std::make_unique<Engine>(
        Platform{.prefs = &prefs,
                 .host = &host,
                 .http = online ? static_cast<Http*>(http.get()) : static_cast<Http*>(&offline),
                 .ad_mediation = &sdk,
                 .attribution = &attribution,
                 .webviews = &webviews,
                 .services = &config});
    auto scene = std::make_unique<Scene>(*engine, scene_name);
    Object& root = scene->Create("UIRoot", Space::UI);
    root.Add<UIPanel>().depth = 200;
    root.CreateChild("UI");
    Object& cover = scene->Create("AppInitBg", Space::UI);
    cover.SetActive(false);
    cover.Add<Sprite>().size = {1080, 1920};

    Object& view = scene->Create("JishaAdsView", Space::UI);
    view.SetActive(false);
    auto& v = view.Add<JishaAdsView>();
    Object& bg = view.CreateChild("bg");
    Object& shade = bg.CreateChild("Shade");
    auto& shade_tap = shade.Add<TapArea2D>();
    shade_tap.size = {1180, 1920};
    shade_tap.depth = 300;
    Object& web = bg.CreateChild("WebObject");
    web.local_position = {39, -50, 0};
    web.Add<Sprite>().size = {900, 1300};
    v.webobject = &web;
    Object& button = bg.CreateChild("Button");
    button.local_position = {479, 700, 0};
    auto& tap = button.Add<TapArea2D>();
    tap.size = {130, 130};
    tap.depth = 310;
    button.Add<Button>().on_click.Add(
        EventCall{"JishaAdsView", "WebViewClose", "", [&v] { v.WebViewClose(); }, "test"});

    scene->Create("AdManager").Add<AdManager>();
    engine->AdoptScene(std::move(scene));
    start_time = engine->time();
    return *AdManager::Recorded();
  }

  double Since() const { return engine->time() - start_time; }
  bool Pump(const std::function<bool()>& done, double max_seconds) {
    return PumpUntil(*engine, done, max_seconds);
  }
  // A tap: down for a frame, then up, at a reference-screen point.
  void Tap(Vec2 at) {
    engine->SetPointer(true, at);
    engine->Step(1.0 / 60);
    engine->SetPointer(false, at);
    engine->Step(1.0 / 60);
  }

  double start_time = 0;
};

// A boot answer with the two switches given.
inline std::string BootAnswer(const std::string& apply, const std::string& jisha,
                              const std::string& attribution = "0") {
  return R"({"apply":")" + apply + R"(","attribution":")" + attribution + R"(","jisha_webview":")" +
         jisha +
         R"(","pause_limit_secound":"12","menu_limit_secound":"31","menu_limit_count":"4","ads_kidou":"1"})";
}

}  // namespace qm::test
