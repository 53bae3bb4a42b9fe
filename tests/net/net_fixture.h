// An engine wired to the reference server run in the test's process: its curl client, the
// service configuration naming it (the fallback content server by another name of the same
// machine, so a switch can be seen in the URL), a preference store and a host.
#pragma once

#include <memory>

#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "support/live_server.h"

namespace qm::test {

struct NetWorld {
  explicit NetWorld(LiveServer& server) : client(server.Client()), config(server.Config()) {
    config.fallback_host = "localhost:" + std::to_string(server.port());
    engine = std::make_unique<Engine>(
        Platform{.prefs = &prefs, .host = &host, .http = client.get(), .services = &config});
    engine->AdoptScene(std::make_unique<Scene>(*engine, "Test"));
  }
  ~NetWorld() { engine.reset(); }
  NetWorld(const NetWorld&) = delete;
  NetWorld& operator=(const NetWorld&) = delete;

  // Starts `seq` on an object of the test scene and pumps the engine in real time until it ends
  // (false if it is still running after `max_seconds`).
  bool RunToEnd(Seq seq, double max_seconds) {
    SequenceHandle h = engine->active_scene()->Create("Runner").StartSequence(std::move(seq));
    return PumpUntil(
        *engine, [&] { return !h.Running(); }, max_seconds);
  }

  std::unique_ptr<CurlHttp> client;
  ServiceConfig config;
  MemoryPrefs prefs;
  HeadlessHost host;
  std::unique_ptr<Engine> engine;
};

}  // namespace qm::test
