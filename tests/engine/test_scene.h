// A tiny fixture for engine tests: an engine with headless services and an empty scene, stepped
// frame by frame at 60 Hz.
#pragma once

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"

namespace qm::test {

struct EngineFixture {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  Scene* scene = nullptr;
  static constexpr double kDt = 1.0 / 60;

  EngineFixture() { scene = &engine.AdoptScene(std::make_unique<Scene>(engine, "Test")); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  Object& Make(std::string name, Space space = Space::World) {
    return scene->Create(std::move(name), space);
  }
};

}  // namespace qm::test
