// The game's reference app and content server over HTTPS: answers GETs and POSTs from files
// under a data folder (answers.h picks the file), stores the requests it answers, logs each
// request as a JSON line and plays faults. It does not know what the answers mean.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/certs.h"
#include "server/faults.h"
#include "server/store.h"

namespace httplib {
class SSLServer;
}

namespace qm::server {

struct Options {
  std::filesystem::path data_dir;
  std::filesystem::path state_dir;
  std::filesystem::path log_file;     // empty: no request log
  std::filesystem::path faults_file;  // empty: no faults at start
  int port = 0;                       // 0: a free port
};

// The admin path that replaces the faults with the JSON body of a POST.
inline constexpr const char* kFaultsAdminPath = "/_admin/faults";

class Server {
 public:
  // Makes the certificates, checks the data folder (CheckAnswers) and opens the store; throws
  // std::runtime_error naming the file at fault.
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; returns the port.
  int Start();
  void Stop();

  const CertPaths& certs() const { return certs_; }
  Store& store() { return store_; }
  Faults& faults() { return faults_; }

 private:
  void LogLine(const std::string& line);

  Options options_;
  CertPaths certs_;
  Store store_;
  Faults faults_;
  std::unique_ptr<httplib::SSLServer> http_;
  std::thread thread_;
  std::atomic<bool> listen_ended_{false};
  std::mutex log_mutex_;
  // Delayed answers wait on this, so that a stop does not wait for them.
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::ofstream log_;
};

}  // namespace qm::server
