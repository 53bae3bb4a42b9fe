// Faults the reference server plays on chosen paths, or on every path (an error status, a delay,
// a garbage body, a connection dropped after the headers), read from a JSON file or set through
// its admin path.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qm::server {

struct Fault {
  int status = 0;    // 0: answer normally
  int delay_ms = 0;  // wait this long before answering
  bool garbage = false;
  bool drop = false;
};

// The fault entry that applies to every path without an entry of its own.
inline constexpr const char* kAnyPath = "*";

class Faults {
 public:
  // Replaces all faults with those of a JSON object {"/path": {"status": 503, "delay_ms": 200,
  // "garbage": true, "drop": true}}; throws std::runtime_error naming `source` and the member.
  void Replace(const std::string& json_text, const std::string& source);
  void LoadFile(const std::filesystem::path& file);
  // The entry of `path`, else the "*" entry, else none.
  std::optional<Fault> Find(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

}  // namespace qm::server
