// An engine wired to the reference server for the ad configuration tests: its own data folder
// (a copy of the packaged ad files, editable), cache and private folders, memory preferences
// and the server's curl client. MakeEngine starts the app again on the same folders and save.
#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "addata/ad_data_utility.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "support/live_server.h"

namespace qm::test {

struct AdRig {
  static constexpr const char* kList = "/velmarisk/json/jsoncheck.php";
  static constexpr const char* kVersion = "/velmarisk/json/adcheck.php";
  static std::string FilePath(const std::string& name) {
    return "/velmarisk/json/" + name + ".json";
  }

  LiveServer server;
  std::filesystem::path root;
  ServiceConfig config;
  std::unique_ptr<CurlHttp> http;
  MemoryPrefs prefs;
  std::unique_ptr<DiskFiles> files;
  std::unique_ptr<Engine> engine;

  AdRig() {
    server.CopyData();
    std::random_device rd;
    root = std::filesystem::temp_directory_path() /
           ("qm_addata_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root / "save");
    std::filesystem::create_directories(root / "data");
    std::filesystem::copy(std::filesystem::path(QM_CONTENT_DIR) / "json", root / "data" / "json",
                          std::filesystem::copy_options::recursive);
    files = std::make_unique<DiskFiles>(root / "save", root / "save" / "cache", root / "data");
    config = server.Config();
    http = server.Client();
    MakeEngine();
  }
  ~AdRig() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  AdRig(const AdRig&) = delete;
  AdRig& operator=(const AdRig&) = delete;

  void MakeEngine() {
    engine.reset();
    engine = std::make_unique<Engine>(
        Platform{.prefs = &prefs, .files = files.get(), .http = http.get(), .services = &config});
    engine->AdoptScene(std::make_unique<Scene>(*engine, "AdTestRig"));
  }
  AdDataUtility& utility() { return AdDataUtility::Instance(*engine); }

  // One whole refresh (no wait at its end), pumped in real time; false if it did not end.
  bool Refresh(double max_seconds = 20) {
    AdDataUtility& u = utility();
    SequenceHandle h = u.owner().StartSequence(u.IDataDeserialize());
    return PumpUntil(
        *engine, [&] { return !h.Running(); }, max_seconds);
  }

  std::filesystem::path Cache(const std::string& name) const {
    return root / "save" / "cache" / (name + ".json");
  }
  std::filesystem::path Packaged(const std::string& name) const {
    return root / "data" / "json" / (name + ".json");
  }
  std::string ServerFile(const std::string& name) const {
    return "velmarisk/json/" + name + ".json";
  }
  size_t Asked(const std::string& path) const { return server.RequestsTo(path).size(); }
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace qm::test
