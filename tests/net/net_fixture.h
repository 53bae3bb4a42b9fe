// Engines wired to the reference server for the network tests. NetRig owns its server and gives
// headless audio, memory preferences, a host with overridable facts, the server's curl client and
// its service configuration (all three hosts on the server); NetWorld wires an engine to a server
// the test owns, with the fallback content server by another name of the same machine, so a
// switch can be seen in the URL. Engines step at 60 Hz in real time.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "support/live_server.h"

namespace qm::test {

struct NetRig {
  LiveServer server;
  ServiceConfig config;
  std::unique_ptr<CurlHttp> http;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;

  // `copy_data`: the test edits answers (the server restarts on a copy of its data first).
  explicit NetRig(bool copy_data = false) {
    if (copy_data) server.CopyData();
    config = server.Config();
    http = server.Client();
    MakeEngine();
  }
  ~NetRig() { engine.reset(); }

  // A fresh engine on the same server, preferences and host (a next start of the app).
  void MakeEngine() {
    engine.reset();
    engine = std::make_unique<Engine>(Platform{
        .audio = &audio, .prefs = &prefs, .host = &host, .http = http.get(), .services = &config});
    scene = &engine->AdoptScene(std::make_unique<Scene>(*engine, "NetTest"));
  }
  Object& Make(std::string name) { return scene->Create(std::move(name)); }

  bool Pump(const std::function<bool()>& done, double max_seconds = 10) {
    return PumpUntil(*engine, done, max_seconds);
  }
  void PumpFor(double seconds) {
    PumpUntil(
        *engine, [] { return false; }, seconds);
  }
  // "https://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const { return "https://" + server.host() + path; }
};

// The decoded pairs of a raw query ("a=1&b=x%20y").
inline std::vector<std::pair<std::string, std::string>> DecodeQuery(const std::string& raw) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('&', start);
    if (end == std::string::npos) end = raw.size();
    const std::string pair = raw.substr(start, end - start);
    const size_t eq = pair.find('=');
    out.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                     eq == std::string::npos
                         ? std::string()
                         : httplib::detail::decode_url(pair.substr(eq + 1), true));
    start = end + 1;
  }
  return out;
}

// The logged form of a request as pairs.
inline std::vector<std::pair<std::string, std::string>> FormOf(const nlohmann::json& request) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& field : request.at("form"))
    out.emplace_back(field.at(0).get<std::string>(), field.at(1).get<std::string>());
  return out;
}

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
