// What the reference server receives, kept in SQLite under its state folder: one row per
// answered request (its method, path, raw query and time) and one per form field, always written
// through bound parameters. It does not decide which requests are kept (the server does).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace qm::server {

using Form = std::vector<std::pair<std::string, std::string>>;

// One stored request.
struct Received {
  std::string method;
  std::string path;
  std::string query;  // as sent, still percent-encoded
  std::string time;   // when it was stored, UTC, "2026-12-25T11:40:19.123Z"
  Form form;          // the POST form's fields in the order sent; empty for a GET
};

class Store {
 public:
  explicit Store(const std::filesystem::path& db_path);  // throws naming the file
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void Record(const std::string& method, const std::string& path, const std::string& query,
              const Form& form);
  // The requests received on `path` (GETs and POSTs), oldest first.
  std::vector<Received> ReceivedOn(const std::string& path);
  // The forms POSTed to `path`, oldest first, each with its fields in the order sent.
  std::vector<Form> FormsFor(const std::string& path);

 private:
  void Exec(const char* sql);
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace qm::server
