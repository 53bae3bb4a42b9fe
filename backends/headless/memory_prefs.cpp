/*
 * Keeps int, float and string values in one ordered map and reads, replaces, deletes and prints
 * them. A getter gives the caller's default both for a missing key and for a value stored as
 * another type, with no conversion between types.
 */
#include "backends/headless/memory_prefs.h"

#include <fmt/format.h>

namespace qm {

int32_t MemoryPrefs::GetInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return def;
}
float MemoryPrefs::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}
std::string MemoryPrefs::GetString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(def);
}
void MemoryPrefs::Set(std::string_view key, Value v) {
  // Replaces an earlier value whatever its type: once a float is set over an int, GetInt gives its
  // default for that key.
  values_[std::string(key)] = std::move(v);
}
void MemoryPrefs::DeleteKey(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}
void MemoryPrefs::DeleteAll() {
  values_.clear();
}

// The found pointer must not be null, as it is written in every case; a missing key gives an empty
// text.
std::string MemoryPrefs::Describe(std::string_view key, bool* found) const {
  auto it = values_.find(key);
  *found = it != values_.end();
  if (!*found) return {};
  return std::visit(
      [](const auto& v) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
          return v;
        else
          return fmt::format("{}", v);
      },
      it->second);
}

}  // namespace qm
