/*
 * Holds a table from request path to fault, replaced as a whole from JSON and looked up for each
 * request. Replace checks the entire text into a local map before it takes the lock, so a bad
 * document throws and leaves the former faults in force. Find returns a copy, which a later
 * Replace cannot change.
 */
#include "server/faults.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace qm::server {

void Faults::Replace(const std::string& json_text, const std::string& source) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(source + ": not JSON: " + e.what());
  }
  if (!doc.is_object()) throw std::runtime_error(source + ": expected an object of paths");
  std::map<std::string, Fault> parsed;
  for (const auto& [path, entry] : doc.items()) {
    const std::string where = source + ": \"" + path + "\"";
    if (!entry.is_object()) throw std::runtime_error(where + ": expected an object");
    Fault fault;
    for (const auto& [key, value] : entry.items()) {
      // The type test comes first, so get is not called on a non-number. A known key with a bad
      // value, such as "status": 600, falls through to the last branch and is rejected like an
      // unknown key.
      if (key == "status" && value.is_number_integer() && value.get<int>() >= 100 &&
          value.get<int>() <= 599) {
        fault.status = value.get<int>();
      } else if (key == "delay_ms" && value.is_number_integer() && value.get<int>() >= 0) {
        fault.delay_ms = value.get<int>();
      } else if (key == "garbage" && value.is_boolean()) {
        fault.garbage = value.get<bool>();
      } else if (key == "drop" && value.is_boolean()) {
        fault.drop = value.get<bool>();
      } else {
        throw std::runtime_error(where + ": bad member \"" + key + "\": " + value.dump());
      }
    }
    parsed[path] = fault;
  }
  std::lock_guard lock(mutex_);
  faults_ = std::move(parsed);
}

void Faults::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot read");
  std::stringstream text;
  text << in.rdbuf();
  Replace(text.str(), file.string());
}

std::optional<Fault> Faults::Find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(path);
  // Entries are not merged: with a delay on "*" and only a status on "/a", a request for "/a" is
  // not delayed.
  if (it == faults_.end()) it = faults_.find(kAnyPath);
  if (it == faults_.end()) return std::nullopt;
  return it->second;
}

}  // namespace qm::server
