// What the reference server receives, kept in SQLite under its state folder: one row per
// request and one per form field, always written through bound parameters.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace qm::server {

using Form = std::vector<std::pair<std::string, std::string>>;

class Store {
 public:
  explicit Store(const std::filesystem::path& db_path);  // throws naming the file
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void Record(const std::string& method, const std::string& path, const std::string& query,
              const Form& form);
  // The forms received on `path`, oldest first, each with its fields in the order sent.
  std::vector<Form> FormsFor(const std::string& path);

 private:
  void Exec(const char* sql);
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace qm::server
