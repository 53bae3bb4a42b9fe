// The desktop preference store: every value in memory, mirrored into one SQLite file in the save
// folder. Owns the database connection and its prepared statements; commits only what changed, once
// per frame that changed something. Does not encrypt, index or interpret the values it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/debug.h"
#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

// Where the preference store's messages go: the game's log unless a caller says otherwise. (Taken
// at the call site, so the store's library needs nothing of the engine at link time.)
struct SqlitePrefsLog {
  void (*warning)(std::string_view) = &Debug::LogWarning;
  void (*info)(std::string_view) = &Debug::Log;
};

class SqlitePrefs : public PreferenceStore {
 public:
  using Value = std::variant<int32_t, float, std::string>;
  using Log = SqlitePrefsLog;

  // Opens (creating it if needed) save_dir/file_name and loads every value. A file that is damaged
  // or not a preference file of ours is renamed to "<file>.damaged-<date>-<time>[-n]" with a
  // warning and the store starts empty; a file that cannot be opened at all is left alone and the
  // store runs from memory only. An intact file that cannot be read in place (a read-only folder, a
  // full disk) is loaded read-only: the session keeps its values, changes stay in memory, and one
  // warning says so. Never throws for a bad save.
  explicit SqlitePrefs(const std::filesystem::path& save_dir,
                       std::string_view file_name = "prefs.sqlite3", Log log = {});
  // Commits what is pending, then closes.
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  // Typed reads are served from memory. A typed read of a key that holds another type gives the
  // default (GetInt on a text, say), as the other platform stores do; HasKey is still true.
  int32_t GetInt(std::string_view key, int32_t def = 0) const override;
  float GetFloat(std::string_view key, float def = 0) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  // Writes replace any value of any type under the key. Writing the value a key already holds
  // (same type, same bits) is not a change.
  void SetInt(std::string_view key, int32_t v) override { Set(key, v); }
  void SetFloat(std::string_view key, float v) override { Set(key, v); }
  void SetString(std::string_view key, std::string_view v) override { Set(key, std::string(v)); }
  bool HasKey(std::string_view key) const override { return values_.contains(key); }
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  // Commits what is pending and checkpoints the log into the database file, syncing both: after
  // Save() the values also survive a power loss. Called on pause; costs a few milliseconds.
  void Save() override;
  // Commits the changes of this frame in one transaction; does nothing if nothing changed.
  void EndFrame() override;
  // Int as decimal, float as its shortest text that reads back to the same value, text as is.
  std::string Describe(std::string_view key, bool* found) const override;

  // Commits what is pending and closes the file. Later writes stay in memory only. Idempotent.
  void Close();

  const std::filesystem::path& file() const { return path_; }
  // Whether a database is open (false after Close() or when the file could not be opened).
  bool on_disk() const { return db_ != nullptr; }
  // Whether the file's values were loaded but the file is not written this session.
  bool read_only() const { return !read_only_why_.empty(); }
  // Whether changes are waiting for a commit (they keep waiting while commits fail).
  bool pending() const { return clear_all_ || !dirty_.empty(); }
  // Whether the last commit failed (read-only or full disk); later commits retry.
  bool commit_failing() const { return failing_; }
  // Successful commits so far, and the rows the last one wrote or deleted.
  int64_t commits() const { return commits_; }
  int64_t rows_in_last_commit() const { return rows_last_; }

  // Caps the database at its present size (or lifts the cap): a commit that needs more room then
  // fails exactly as on a full disk. For tests of the full-disk path; the game never calls it.
  void FreezeSizeForTest(bool frozen);

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  template <class V>
  using KeyMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;
  struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const;
  };
  using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
  enum class OpenResult { kOk, kDamaged, kUnusable };

  void Set(std::string_view key, Value v);
  bool Commit();
  void Open();
  bool CreateFresh();
  OpenResult CheckHeader(std::string* why);
  OpenResult CheckAndLoad(std::string* why);
  OpenResult CheckAndLoadFrom(const std::string& name, int open_flags, std::string* why,
                              int* rc_out);
  OpenResult CheckAndLoadCopy(const std::filesystem::path& wal, std::string* why, int* rc_out);
  OpenResult OpenForWriting(std::string* why);
  bool MoveAside(std::string_view why);
  void CloseDb();
  template <class... A>
  void Warn(fmt::format_string<A...> f, A&&... a) {
    log_.warning(fmt::format(f, std::forward<A>(a)...));
  }

  std::filesystem::path path_;
  Log log_;
  KeyMap<Value> values_;
  KeySet dirty_;            // keys set or deleted since the last commit
  bool clear_all_ = false;  // DeleteAll since the last commit: the table is emptied first
  bool failing_ = false;
  std::string read_only_why_;  // why the file was loaded read-only; empty when it is writable
  int64_t commits_ = 0;
  int64_t rows_last_ = 0;

  sqlite3* db_ = nullptr;
  Stmt begin_, commit_, rollback_, upsert_, erase_, clear_;
};

}  // namespace qm
