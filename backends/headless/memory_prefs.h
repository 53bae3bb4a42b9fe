// A preference store kept in memory only: what tests and a run without a save folder use.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/prefs.h"

namespace qm {

class MemoryPrefs : public PreferenceStore {
 public:
  using Value = std::variant<int32_t, float, std::string>;

  int32_t GetInt(std::string_view key, int32_t def = 0) const override;
  float GetFloat(std::string_view key, float def = 0) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  void SetInt(std::string_view key, int32_t v) override { Set(key, v); }
  void SetFloat(std::string_view key, float v) override { Set(key, v); }
  // The text is copied into the store, so the caller's buffer may go afterwards.
  void SetString(std::string_view key, std::string_view v) override { Set(key, std::string(v)); }
  bool HasKey(std::string_view key) const override { return values_.contains(key); }
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override {}
  std::string Describe(std::string_view key, bool* found) const override;

  // A reference to the live map, in key order: later sets and deletes show through it.
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

 protected:
  // The three setters all come through here, so a subclass can watch or change each write by
  // overriding this alone.
  virtual void Set(std::string_view key, Value v);
  // std::less<> lets find and contains take a string_view without building a string first.
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace qm
