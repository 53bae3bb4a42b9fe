// Session: a process-wide table of named values for one run of the app; never stored anywhere.
// Integers set through SetInt are held disguised (plus a fixed constant, wrapping), so the table
// never holds the plain number. It does not own or touch the preference store.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "persistence/typed_value.h"

namespace qm {

class Session {
 public:
  using Value = TypedValue;
  // Added to every integer by SetInt and taken off by GetInt, modulo 2^32.
  static constexpr uint32_t kDisguise = 0x5A3C96E1u;

  // Generic access, with no disguise: an integer stored through Set and read through GetInt (or
  // the other way round) comes back offset by kDisguise. T is int32_t, float, bool or std::string.
  template <class T>
  static void Set(std::string_view key, T value);
  // The value as T, or T's zero value (0, 0.0, false, empty text) if missing. Another type throws
  // InvalidCastError.
  template <class T>
  static T Get(std::string_view key);

  static void SetInt(std::string_view key, int32_t value);
  // The plain integer, or 0 if missing. Throws InvalidCastError for another type.
  static int32_t GetInt(std::string_view key);
  // A missing key first gets SetInt(key, value).
  static int32_t GetInt(std::string_view key, int32_t value);

  static void SetFloat(std::string_view key, float value) { Set<float>(key, value); }
  static void SetString(std::string_view key, std::string_view value) {
    Set<std::string>(key, std::string(value));
  }
  static void SetBoolean(std::string_view key, bool value) { Set<bool>(key, value); }
  static float GetFloat(std::string_view key) { return Get<float>(key); }
  // No text (nullopt) if missing; nothing is added.
  static std::optional<std::string> GetString(std::string_view key);
  static bool GetBoolean(std::string_view key) { return Get<bool>(key); }
  // A missing key first gets `value` stored; then the stored value is returned.
  static float GetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view value);
  static bool GetBoolean(std::string_view key, bool value);

  static bool HasKey(std::string_view key);
  static void Delete(std::string_view key);  // a missing key is ignored
  static void AllDelete();
  // Logs one message: "ShowTable Session\n" then "\n" + key + " -> " + value text per entry
  // (integers set through SetInt show in their disguised form). Returns the message.
  static std::string ShowTable();

 private:
  using Table = std::map<std::string, Value, std::less<>>;
  static Table& d();
  static void Put(std::string_view key, Value v);
  static const Value* Find(std::string_view key);
  [[noreturn]] static void BadCast(std::string_view key, const Value& held, std::string_view want);
};

template <class T>
void Session::Set(std::string_view key, T value) {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                    std::is_same_v<T, std::string>,
                "Session holds int32_t, float, bool or std::string");
  Put(key, Value(std::move(value)));
}

template <class T>
T Session::Get(std::string_view key) {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                    std::is_same_v<T, std::string>,
                "Session holds int32_t, float, bool or std::string");
  const Value* v = Find(key);
  if (!v) return T{};
  if (const T* p = std::get_if<T>(v)) return *p;
  BadCast(key, *v,
          std::is_same_v<T, int32_t> ? "int"
          : std::is_same_v<T, float> ? "float"
          : std::is_same_v<T, bool>  ? "bool"
                                     : "string");
}

}  // namespace qm
