// MyPrefs: a process-wide typed write-back cache over the preference store. Values live in memory;
// Flush writes every entry as text plus the "KeysInfo" index of keys and type suffixes. It does not
// own the store (the app attaches it) and does not touch the game's direct save keys.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "persistence/typed_value.h"
#include "platform/prefs.h"

namespace qm {

class MyPrefs {
 public:
  // A value of the table. Any other type given to SetValue is kept as its text form (the form it
  // would read back as after a restart).
  using Value = TypedValue;

  static constexpr std::string_view Integer = "_i";
  static constexpr std::string_view Float = "_f";
  static constexpr std::string_view Boolean = "_b";
  static constexpr std::string_view String = "_s";

  // Uses `store` from now on and forgets the table: the next operation loads it from "KeysInfo"
  // again, as at the start of a run. The store is not owned and must outlive its use here.
  static void Attach(PreferenceStore* store);

  static bool HasKey(std::string_view key);

  // Put the value into the table, replacing any value of any type, and mark the table changed.
  // A key containing "," (the index separator) or equal to "KeysInfo" throws
  // std::invalid_argument: it could not be read back.
  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetBoolean(std::string_view key, bool value);
  template <class T>
  static void SetValue(std::string_view key, const T& value);

  // The text form of the stored value of any type, or nullopt if missing. Adds nothing.
  static std::optional<std::string> GetString(std::string_view key);
  // The text form; a missing key gets `def` added (as a text) and returned.
  static std::string GetString(std::string_view key, std::string_view def);
  // The stored value, or 0 / 0.0 / false when missing (nothing added). A value of another type
  // throws InvalidCastError.
  static int32_t GetInt(std::string_view key);
  static float GetFloat(std::string_view key);
  static bool GetBoolean(std::string_view key);
  // As above; a missing key gets `def` added and returned.
  static int32_t GetInt(std::string_view key, int32_t def);
  static float GetFloat(std::string_view key, float def);
  static bool GetBoolean(std::string_view key, bool def);
  // T is one of int32_t, float, bool, std::string. For std::string the text form of any value.
  template <class T>
  static T GetValue(std::string_view key);
  template <class T>
  static T GetValue(std::string_view key, const T& def);

  // Removes the key from the table and from the store; marks the table changed.
  static void DeleteKey(std::string_view key);
  // Logs a warning, empties the table and deletes every key of the store (the whole save).
  static void DeleteAll();
  // Once anything changed this run, writes every entry and the index; then asks the store to save.
  static void Flush();
  // One line per entry, "key -> value", each written to the debug log. Returns the lines joined
  // with "\n". Changes nothing (apart from the first-use load).
  static std::string ShowTable();

  // The text form a value is stored as: decimal, shortest round-trip float, "True"/"False", text.
  static std::string TextOf(const Value& v);

 private:
  struct State {
    PreferenceStore* store = nullptr;
    bool loaded = false;
    std::map<std::string, Value, std::less<>> prefsHashtable;
    bool hashTableChanged = false;
  };
  static State& S();
  static State& Loaded();  // the state, after the first-use load
  static void Put(std::string_view key, Value v);
  static const Value* Find(std::string_view key);
};

template <class T>
void MyPrefs::SetValue(std::string_view key, const T& value) {
  if constexpr (std::is_same_v<T, int32_t>) {
    SetInt(key, value);
  } else if constexpr (std::is_same_v<T, float>) {
    SetFloat(key, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    SetBoolean(key, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    SetString(key, std::string_view(value));
  } else {
    static_assert(fmt::is_formattable<T>::value, "SetValue needs a value with a text form");
    SetString(key, fmt::format("{}", value));
  }
}

template <class T>
T MyPrefs::GetValue(std::string_view key) {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                    std::is_same_v<T, std::string>,
                "GetValue reads int32_t, float, bool or std::string");
  if constexpr (std::is_same_v<T, int32_t>) {
    return GetInt(key);
  } else if constexpr (std::is_same_v<T, float>) {
    return GetFloat(key);
  } else if constexpr (std::is_same_v<T, bool>) {
    return GetBoolean(key);
  } else {
    return GetString(key).value_or(std::string());
  }
}

template <class T>
T MyPrefs::GetValue(std::string_view key, const T& def) {
  if constexpr (std::is_same_v<T, int32_t>) {
    return GetInt(key, def);
  } else if constexpr (std::is_same_v<T, float>) {
    return GetFloat(key, def);
  } else if constexpr (std::is_same_v<T, bool>) {
    return GetBoolean(key, def);
  } else {
    static_assert(std::is_same_v<T, std::string>,
                  "GetValue reads int32_t, float, bool or std::string");
    return GetString(key, def);
  }
}

}  // namespace qm
