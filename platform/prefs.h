// The persistent key-value preference store: integer, float and text values under plain keys.
// Reads of a missing key give the caller's default. What "persistent" means is the
// implementation's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual int32_t GetInt(std::string_view key, int32_t def = 0) const = 0;
  virtual float GetFloat(std::string_view key, float def = 0) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
  virtual void SetInt(std::string_view key, int32_t v) = 0;
  virtual void SetFloat(std::string_view key, float v) = 0;
  virtual void SetString(std::string_view key, std::string_view v) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Writes everything out now.
  virtual void Save() = 0;
  // Called at the end of every frame; a store may commit what changed during it.
  virtual void EndFrame() {}
  // The value as text (for scripts and dumps), or empty with found = false.
  virtual std::string Describe(std::string_view key, bool* found) const = 0;
};

}  // namespace qm
