// A world for the ad wrappers: the simulated ad network (loads answered on the next update) in an
// engine on headless services, stepped at 60 Hz with the network updated before each frame, as
// the app does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "backends/simads/sim_ad_network.h"
#include "engine/engine.h"
#include "platform/service_config.h"

namespace qm::test {

inline SimAdsConfig QuickAds() {
  SimAdsConfig c;
  c.load_delay = 0;
  return c;
}

inline ServiceConfig AdUnits() {
  ServiceConfig s;
  s.android_units = {"0123456789abcdef", "fedcba9876543210", "00112233445566aa",
                     "ffeeddccbbaa9988"};
  return s;
}

struct AdWorld {
  static constexpr double kDt = 1.0 / 60;
  ServiceConfig services = AdUnits();
  SimAdNetwork sim;  // outlives the engine, as the app's does
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  Engine engine;

  explicit AdWorld(SimAdsConfig config = QuickAds())
      : sim(std::move(config)),
        engine(Platform{.audio = &audio,
                        .prefs = &prefs,
                        .host = &host,
                        .ad_mediation = &sim,
                        .services = &services}) {
    engine.AdoptScene(std::make_unique<Scene>(engine, "Test"));
  }

  void Frame() {
    sim.Update(kDt);
    engine.Step(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }
};

}  // namespace qm::test
