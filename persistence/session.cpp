/*
 * Keeps named values of mixed types in one in-memory map and throws when a value is read as
 * another type. Writes end in Put and reads start at Find. The integer calls add and remove a
 * constant on the way, and getters that take a default store it first when the key is missing.
 */
#include "persistence/session.h"

#include <fmt/format.h>

#include "engine/debug.h"

namespace qm {
Session::Table& Session::d() {
  // Built on first use, so it is ready even for calls made while other static objects are being
  // initialized.
  static Table table;
  return table;
}

void Session::Put(std::string_view key, Value v) {
  Table& t = d();
  // The map's transparent comparator lets find take the view directly, so a std::string is built
  // for new keys only. An existing key takes the new value even when its type differs.
  if (auto it = t.find(key); it != t.end())
    it->second = std::move(v);
  else
    t.emplace(std::string(key), std::move(v));
}

const Session::Value* Session::Find(std::string_view key) {
  const Table& t = d();
  auto it = t.find(key);
  // The pointer stays valid while other keys are added, but not once this key is deleted or the
  // table is cleared.
  return it == t.end() ? nullptr : &it->second;
}

void Session::BadCast(std::string_view key, const Value& held, std::string_view want) {
  throw InvalidCastError("Session", key, TypeNameOf(held), want);
}

void Session::SetInt(std::string_view key, int32_t value) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular in C++20.
  Put(key, static_cast<int32_t>(static_cast<uint32_t>(value) + kDisguise));
}

int32_t Session::GetInt(std::string_view key) {
  const Value* v = Find(key);
  if (!v) return 0;
  const int32_t* held = std::get_if<int32_t>(v);
  if (!held) BadCast(key, *v, "int");
  // Undoes SetInt: 1 is held as 0x5A3C96E2, and taking kDisguise off gives 1 again.
  return static_cast<int32_t>(static_cast<uint32_t>(*held) - kDisguise);
}

int32_t Session::GetInt(std::string_view key, int32_t value) {
  // The default must go in through SetInt, because GetInt takes the constant off again. A key
  // holding another type is not replaced; GetInt then throws.
  if (!Find(key)) SetInt(key, value);
  return GetInt(key);
}

std::optional<std::string> Session::GetString(std::string_view key) {
  // Get returns empty text for a missing key, so this test is what tells missing from empty.
  if (!Find(key)) return std::nullopt;
  return Get<std::string>(key);
}

float Session::GetFloat(std::string_view key, float value) {
  if (!Find(key)) SetFloat(key, value);
  return Get<float>(key);
}

std::string Session::GetString(std::string_view key, std::string_view value) {
  if (!Find(key)) SetString(key, value);
  return Get<std::string>(key);
}

bool Session::GetBoolean(std::string_view key, bool value) {
  if (!Find(key)) SetBoolean(key, value);
  return Get<bool>(key);
}

bool Session::HasKey(std::string_view key) {
  return Find(key) != nullptr;
}

void Session::Delete(std::string_view key) {
  Table& t = d();
  if (auto it = t.find(key); it != t.end()) t.erase(it);
}

void Session::AllDelete() {
  d().clear();
}

std::string Session::ShowTable() {
  std::string text = "ShowTable Session\n";
  // The map iterates in key order, so the entries come out sorted by name.
  for (const auto& [key, value] : d()) text += fmt::format("\n{} -> {}", key, TextOf(value));
  Debug::Log(text);
  return text;
}

}  // namespace qm
