// The reference server started in the test's own process on a free port, with a fresh state
// folder, and a curl client that trusts its CA: what the network tests talk to. The server's
// answers are the data folder's (a copy can be edited per test); faults are set per path.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/curl_http.h"
#include "engine/engine.h"
#include "platform/service_config.h"
#include "server/server.h"

namespace qm::test {

class LiveServer {
 public:
  // `data_dir`: the answers (default: the repository's server/data, read-only: copy it with
  // CopyData() first to edit answers).
  explicit LiveServer(std::filesystem::path data_dir = QM_SERVER_DATA_DIR) {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("qm_live_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "state");
    data_ = std::move(data_dir);
    Boot();
  }
  ~LiveServer() {
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  server::Server& server() { return *server_; }
  const std::filesystem::path& ca_file() const { return server_->certs().ca_cert; }

  // Copies the data folder into the test's own folder and restarts the server on it (same
  // port is not kept: call before building the config). Returns the copy to edit.
  std::filesystem::path CopyData() {
    const std::filesystem::path copy = root_ / "data";
    std::filesystem::remove_all(copy);
    std::filesystem::copy(data_, copy, std::filesystem::copy_options::recursive);
    data_ = copy;
    server_.reset();
    Boot();
    return copy;
  }
  // Replaces one answer file (after CopyData).
  void WriteAnswer(const std::string& path, const std::string& body) {
    const std::filesystem::path file = data_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << body;
  }

  // All three hosts on this server, and its CA trusted.
  ServiceConfig Config() const {
    ServiceConfig c;
    c.app_host = c.content_host = c.fallback_host = host();
    c.ca_file = ca_file().string();
    c.bundle = "com.example.quenmora";
    c.and_aid = "12345";
    return c;
  }
  // A curl client that trusts this server's CA.
  std::unique_ptr<CurlHttp> Client() const {
    auto http = std::make_unique<CurlHttp>();
    http->SetCaFile(ca_file().string());
    return http;
  }

  // Faults by path, as the admin path takes them: {"/path": {"status": 500}, ...}.
  void SetFaults(const nlohmann::json& faults) {
    httplib::SSLClient client("127.0.0.1", port_);
    client.set_ca_cert_path(ca_file().c_str());
    client.enable_server_certificate_verification(true);
    auto res = client.Post(server::kFaultsAdminPath, faults.dump(), "application/json");
    if (!res || res->status != 200) throw std::runtime_error("could not set the server's faults");
  }

  // Every request received so far, one JSON object each (method, path, query, headers, form).
  std::vector<nlohmann::json> Requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(root_ / "requests.jsonl");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  // The requests whose path is `path`.
  std::vector<nlohmann::json> RequestsTo(const std::string& path) const {
    std::vector<nlohmann::json> out;
    for (auto& r : Requests())
      if (r.value("path", "") == path) out.push_back(r);
    return out;
  }

 private:
  void Boot() {
    server_ = std::make_unique<server::Server>(
        server::Options{data_, root_ / "state", root_ / "requests.jsonl", {}, 0});
    port_ = server_->Start();
  }

  std::filesystem::path root_, data_;
  std::unique_ptr<server::Server> server_;
  int port_ = 0;
};

// Steps the engine one 60 Hz frame at a time, in real time (each frame takes at least its
// 1/60 s), until `done` answers true or `max_seconds` of game time have passed. True if done.
inline bool PumpUntil(Engine& engine, const std::function<bool()>& done, double max_seconds) {
  constexpr double kDt = 1.0 / 60;
  const double until = engine.time() + max_seconds;
  auto next = std::chrono::steady_clock::now();
  while (!done()) {
    if (engine.time() >= until) return false;
    next += std::chrono::microseconds(16667);
    engine.Step(kDt);
    std::this_thread::sleep_until(next);
  }
  return true;
}

}  // namespace qm::test
