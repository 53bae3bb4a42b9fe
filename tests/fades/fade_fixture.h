// A fixture for the faders: an engine on headless services at 60 Hz whose scenes are built in
// code by name, and the simulated ad network (loads answered on the next frame, interstitials
// shown until the test closes them).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/video_ads.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "backends/simads/sim_ad_network.h"
#include "engine/engine.h"

namespace qm::test {

struct FadeWorld {
  static constexpr double kDt = 1.0 / 60;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  SimAdNetwork ads{[] {
    SimAdsConfig c;
    c.load_delay = 0;
    return c;
  }()};
  Engine engine{Platform{.audio = &audio, .prefs = &prefs, .ad_mediation = &ads}};
  int interstitials_shown = 0;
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
    ads.interstitial.displayed.Subscribe([this](const std::string&) { ++interstitials_shown; });
  }
  // The video wrapper made, with an interstitial loaded by the given fill.
  void Videos(SimFill interstitial = SimFill::Ready) {
    ads.SetFill(SimAdKind::Interstitial, interstitial);
    VideoAds::Instance(engine);
    Frames(2);
  }
  bool showing() const { return ads.playing() == SimAdNetwork::Playing::Interstitial; }
  Scene& scene() { return *engine.active_scene(); }
  void Frame() {
    ads.Update(kDt);
    engine.Step(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps until `done` holds (at most `limit` frames); the number of frames stepped, or -1.
  int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      Frame();
    }
    return done() ? limit : -1;
  }
};

}  // namespace qm::test
