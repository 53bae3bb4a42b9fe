/*
 * Keeps a table of typed values in memory in front of a text-only store. The table is filled on
 * first use from an index text whose items are a key plus a two-character type suffix, joined by
 * commas. Reads and writes pass through one loading step, then work on the table alone; a read
 * with a default adds the missing key. New values reach the store only when the table is flushed,
 * while deletions go to it at once. One static state is shared by all callers, and a store must be
 * attached before any access to the table.
 */
#include "persistence/my_prefs.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "engine/debug.h"
#include "persistence/save_keys.h"

namespace qm {
namespace {

// The case numbers follow the order of the alternatives in Value, so reordering them there would
// write wrong suffixes into the index.
std::string_view SuffixOf(const MyPrefs::Value& v) {
  switch (v.index()) {
    case 0:
      return MyPrefs::Integer;
    case 1:
      return MyPrefs::Float;
    case 2:
      return MyPrefs::Boolean;
    default:
      return MyPrefs::String;
  }
}

// Whole-text parses; nullopt when anything is left over or the value does not fit.
template <class N>
std::optional<N> Parse(std::string_view text) {
  N n{};
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n);
  // "12abc" stops before the end and "3000000000" is out of range for int32_t, so both give
  // nullopt. from_chars skips no leading space and takes no plus sign, so " 5" and "+5" fail too.
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return n;
}

// "True" and "False" as written, and any other letter case of them (a store edited by hand or by
// another tool); nullopt for any other text.
std::optional<bool> ParseBoolean(std::string_view text) {
  // `word` must be lower case, as only the text's letters are folded. The cast to unsigned char is
  // needed because tolower is undefined for negative char values.
  auto is = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
  };
  if (is("true")) return true;
  if (is("false")) return false;
  return std::nullopt;
}

}  // namespace

MyPrefs::State& MyPrefs::S() {
  static State state;
  return state;
}

// Changes not yet flushed to the previous store are dropped with the table. A null store is
// accepted here, but the next access to the table throws std::logic_error.
void MyPrefs::Attach(PreferenceStore* store) {
  State& s = S();
  s.store = store;
  s.loaded = false;
  s.prefsHashtable.clear();
  s.hashTableChanged = false;
}

MyPrefs::State& MyPrefs::Loaded() {
  State& s = S();
  if (!s.store) throw std::logic_error("MyPrefs used before a preference store was attached");
  if (s.loaded) return s;
  s.loaded = true;
  s.prefsHashtable.clear();
  s.hashTableChanged = false;

  const std::string index = keys::Read(*s.store, keys::kKeysInfo);
  if (index.empty()) return s;
  std::string_view rest = index;
  while (true) {
    const size_t comma = rest.find(',');
    // For the last item `comma` is npos and substr takes all that remains. A trailing comma leaves
    // an empty last item, which is logged as too short.
    const std::string_view item = rest.substr(0, comma);
    if (item.size() < 2) {
      Debug::LogWarning(fmt::format("MyPrefs: skipped index item \"{}\" of {}: too short", item,
                                    keys::kKeysInfo.name));
    } else if (item.substr(0, item.size() - 2) == keys::kKeysInfo.name) {
      // The index cannot hold a value of its own: taking it in would write the index text over
      // itself as a value at the next Flush.
      Debug::LogWarning(fmt::format("MyPrefs: skipped index item \"{}\" of {}: it names the index",
                                    item, keys::kKeysInfo.name));
    } else {
      // The cut counts from the end, so underscores within a key do no harm: "best_score_i" gives
      // key "best_score" and suffix "_i".
      const std::string_view suffix = item.substr(item.size() - 2);
      const std::string key(item.substr(0, item.size() - 2));
      auto unreadable = [&](std::string_view text, std::string_view type) {
        // Keep the stored text so the next Flush writes it back unchanged.
        Debug::LogError(
            fmt::format("MyPrefs: {} item \"{}\": stored text \"{}\" is not a {}; kept as text",
                        keys::kKeysInfo.name, item, text, type));
        // The entry now holds a text, so GetInt, GetFloat and GetBoolean throw InvalidCastError
        // for it, and the next written index lists it with "_s".
        s.prefsHashtable[key] = std::string(text);
      };
      // The fallback texts "0", "0.0" and "False" parse as their types, so a key that is indexed
      // but absent from the store loads as zero or false.
      if (suffix == Integer) {
        const std::string text = s.store->GetString(key, "0");
        if (auto n = Parse<int32_t>(text))
          s.prefsHashtable[key] = *n;
        else
          unreadable(text, "32-bit integer");
      } else if (suffix == Float) {
        const std::string text = s.store->GetString(key, "0.0");
        if (auto f = Parse<float>(text))
          s.prefsHashtable[key] = *f;
        else
          unreadable(text, "float");
      } else if (suffix == Boolean) {
        const std::string text = s.store->GetString(key, "False");
        if (auto b = ParseBoolean(text))
          s.prefsHashtable[key] = *b;
        else
          unreadable(text, "boolean (True or False)");
      } else if (suffix == String) {
        s.prefsHashtable[key] = s.store->GetString(key, "");
      } else {
        Debug::LogWarning(fmt::format("MyPrefs: skipped index item \"{}\" of {}: unknown suffix",
                                      item, keys::kKeysInfo.name));
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return s;
}

void MyPrefs::Put(std::string_view key, Value v) {
  if (key.find(',') != std::string_view::npos)
    throw std::invalid_argument(
        fmt::format("MyPrefs: key \"{}\" contains \",\", which splits its index item", key));
  if (key == keys::kKeysInfo.name)
    throw std::invalid_argument(
        fmt::format("MyPrefs: \"{}\" is the index itself and cannot hold a value", key));
  State& s = Loaded();
  auto it = s.prefsHashtable.find(key);
  if (it == s.prefsHashtable.end())
    s.prefsHashtable.emplace(std::string(key), std::move(v));
  else
    it->second = std::move(v);
  s.hashTableChanged = true;
}

// The pointer refers into the map. It stays valid while other keys are added, but not after this
// key is erased or the table is cleared.
const MyPrefs::Value* MyPrefs::Find(std::string_view key) {
  State& s = Loaded();
  auto it = s.prefsHashtable.find(key);
  return it == s.prefsHashtable.end() ? nullptr : &it->second;
}

bool MyPrefs::HasKey(std::string_view key) {
  return Find(key) != nullptr;
}

void MyPrefs::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}
void MyPrefs::SetInt(std::string_view key, int32_t value) {
  Put(key, value);
}
void MyPrefs::SetFloat(std::string_view key, float value) {
  Put(key, value);
}
void MyPrefs::SetBoolean(std::string_view key, bool value) {
  Put(key, value);
}

std::string MyPrefs::TextOf(const Value& v) {
  // The qualifier is required: an unqualified TextOf would find this member first and call itself
  // without end.
  return qm::TextOf(v);
}

std::optional<std::string> MyPrefs::GetString(std::string_view key) {
  const Value* v = Find(key);
  if (!v) return std::nullopt;
  return TextOf(*v);
}

std::string MyPrefs::GetString(std::string_view key, std::string_view def) {
  if (const Value* v = Find(key)) return TextOf(*v);
  // Adding the default marks the table changed, so the next Flush stores it. A key that Put
  // rejects therefore throws from this read as well.
  Put(key, std::string(def));
  return std::string(def);
}

namespace {
// Gives the value only if it is held as exactly T, without conversion: an entry set as int 3
// throws when read as float.
template <class T>
T As(std::string_view key, const MyPrefs::Value& v, std::string_view wanted) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw InvalidCastError("MyPrefs", key, TypeNameOf(v), wanted);
}
}  // namespace

int32_t MyPrefs::GetInt(std::string_view key) {
  const Value* v = Find(key);
  return v ? As<int32_t>(key, *v, "int") : 0;
}
float MyPrefs::GetFloat(std::string_view key) {
  const Value* v = Find(key);
  return v ? As<float>(key, *v, "float") : 0.0f;
}
bool MyPrefs::GetBoolean(std::string_view key) {
  const Value* v = Find(key);
  return v ? As<bool>(key, *v, "bool") : false;
}

int32_t MyPrefs::GetInt(std::string_view key, int32_t def) {
  if (const Value* v = Find(key)) return As<int32_t>(key, *v, "int");
  Put(key, def);
  return def;
}
float MyPrefs::GetFloat(std::string_view key, float def) {
  if (const Value* v = Find(key)) return As<float>(key, *v, "float");
  Put(key, def);
  return def;
}
bool MyPrefs::GetBoolean(std::string_view key, bool def) {
  if (const Value* v = Find(key)) return As<bool>(key, *v, "bool");
  Put(key, def);
  return def;
}

void MyPrefs::DeleteKey(std::string_view key) {
  State& s = Loaded();
  if (auto it = s.prefsHashtable.find(key); it != s.prefsHashtable.end())
    s.prefsHashtable.erase(it);
  // The store is asked even when the table lacks the key, since it can hold keys the index doesn't
  // name.
  s.store->DeleteKey(key);
  // Makes the next Flush rewrite the index. A leftover item such as "lives_i" would otherwise
  // bring the key back as 0 at the next load.
  s.hashTableChanged = true;
}

void MyPrefs::DeleteAll() {
  State& s = Loaded();
  Debug::LogWarning("MyPrefs: DeleteAll deletes every key of the preference store");
  s.prefsHashtable.clear();
  s.store->DeleteAll();
  s.hashTableChanged = true;
}

// Entries are written in key order, so gold = 5 and name = "Al" give the index "gold_i,name_s".
// Commas within values are harmless because only keys enter the index. Save runs even when nothing
// changed, and the changed flag stays set afterwards.
void MyPrefs::Flush() {
  State& s = Loaded();
  if (s.hashTableChanged) {
    std::string index;
    for (const auto& [key, value] : s.prefsHashtable) {
      s.store->SetString(key, TextOf(value));
      if (!index.empty()) index += ',';
      index += key;
      index += SuffixOf(value);
    }
    keys::Write(*s.store, keys::kKeysInfo, index);
  }
  s.store->Save();
}

std::string MyPrefs::ShowTable() {
  State& s = Loaded();
  std::string all;
  for (const auto& [key, value] : s.prefsHashtable) {
    std::string line = fmt::format("{} -> {}", key, TextOf(value));
    Debug::Log(line);
    if (!all.empty()) all += '\n';
    all += line;
  }
  return all;
}

}  // namespace qm
