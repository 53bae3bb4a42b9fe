// A fixture for the faders: an engine on headless services at 60 Hz whose scenes are built in
// code by name, and an ad service whose interstitial answers when the test says so.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "platform/ads.h"

namespace qm::test {

// Interstitials stay on screen until Answer(); the banner state is recorded.
class HeldAds : public Ads {
 public:
  bool RewardedReady() const override { return false; }
  bool InterstitialReady() const override { return interstitial_ready; }
  void ShowRewarded(std::function<void(AdResult)> done) override { done(AdResult::Failed); }
  void ShowInterstitial(std::function<void(AdResult)> done) override {
    ++interstitials_shown;
    pending_ = std::move(done);
  }
  void ShowBanner(bool shown) override { banner_ = shown; }
  void ShowRectangle(bool) override {}
  bool BannerShown() const override { return banner_; }

  bool showing() const { return static_cast<bool>(pending_); }
  void Answer(AdResult r) {
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(r);
  }

  bool interstitial_ready = false;
  int interstitials_shown = 0;

 private:
  std::function<void(AdResult)> pending_;
  bool banner_ = true;
};

struct FadeWorld {
  static constexpr double kDt = 1.0 / 60;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeldAds ads;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs, .ads = &ads}};
  // How each scene name is filled when it is loaded; a name not here cannot be built.
  std::map<std::string, std::function<void(Scene&)>> scenes;

  explicit FadeWorld(const std::string& first = "Test") {
    scenes[first] = [](Scene&) {};
    engine.SetSceneBuilder([this](Engine& e, const std::string& name) -> std::unique_ptr<Scene> {
      auto it = scenes.find(name);
      if (it == scenes.end()) return nullptr;
      auto s = std::make_unique<Scene>(e, name);
      it->second(*s);
      return s;
    });
    engine.LoadSceneNow(first);
  }
  Scene& scene() { return *engine.active_scene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  // Steps until `done` holds (at most `limit` frames); the number of frames stepped, or -1.
  int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      engine.Step(kDt);
    }
    return done() ? limit : -1;
  }
};

}  // namespace qm::test
