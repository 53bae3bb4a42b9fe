// Durability. The file runs in write-ahead-log mode with synchronous=NORMAL.
//
// - A killed process (SIGKILL, a crash, the OS reaping us in the background) loses nothing that was
//   committed and never leaves a damaged file: a commit returns only after its pages have been
//   written to the log with write(), and the kernel keeps them whatever happens to our process.
//   At the next open SQLite replays the log up to the last complete transaction; a transaction
//   cut short by the kill has no commit record and is dropped whole.
// - A power loss or kernel crash can drop the last commits that were made since the last sync,
//   but cannot damage the file (the log is synced before every checkpoint, the database after).
//   Save() (called when the app is paused, and before quitting) checkpoints, which syncs the log
//   and the database, so what was written up to a pause also survives a power loss.
// - synchronous=FULL would sync the log at every commit: one fsync per changed frame, up to several
//   milliseconds of stall on phone flash and needless wear, to protect against a power loss in the
//   few frames between a change and the next pause. We take NORMAL and the sync at Save().
//
// Format. Table prefs(key TEXT PRIMARY KEY, kind INTEGER, value). kind 1: value is the 32-bit
// integer; kind 2: value is the float's 32-bit pattern as an unsigned integer (bit-exact, NaN
// payloads included; SQLite itself would turn a NaN REAL into NULL); kind 3: value is the text.
// The file is marked ours by PRAGMA application_id and its format by PRAGMA user_version.
#include "backends/sqlite/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kAppId = 0x514D5046;  // "QMPF"
constexpr int64_t kFormatVersion = 1;
enum Kind : int64_t { kInt = 1, kFloat = 2, kText = 3 };

constexpr const char* kSchema =
    "BEGIN;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)"
    " WITHOUT ROWID;"
    "PRAGMA application_id=1364021318;"  // kAppId
    "PRAGMA user_version=1;"             // kFormatVersion
    "COMMIT;"
    "PRAGMA journal_mode=WAL;";
static_assert(kAppId == 1364021318 && kFormatVersion == 1, "keep kSchema in step");

// Codes that mean the file's contents are bad, as opposed to the file being out of reach.
bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Runs a statement that yields one integer. Returns the SQLite result code.
int QueryInt(sqlite3* db, const char* sql, int64_t* out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      *out = sqlite3_column_int64(s, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      out->assign(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
  fs::path r = p;
  r += std::string(suffix);
  return r;
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: check, then rename (we are the only writer here).
  std::error_code ec;
  if (fs::exists(to, ec) || ec) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A "file:" name that opens the file as one that nothing changes (no log, no locks).
std::string ImmutableUri(const fs::path& p) {
  std::string uri = "file:";
  for (unsigned char c : p.string()) {
    if (std::isalnum(c) || std::strchr("/-_.~", c))
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  return uri + "?immutable=1";
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool SameValue(const SqlitePrefs::Value& a, const SqlitePrefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

void SqlitePrefs::StmtDeleter::operator()(sqlite3_stmt* s) const {
  sqlite3_finalize(s);
}

SqlitePrefs::SqlitePrefs(const fs::path& save_dir, std::string_view file_name, Log log)
    : path_(save_dir / fs::path(std::string(file_name))), log_(log) {
  std::error_code ec;
  fs::create_directories(save_dir, ec);
  if (ec) {
    Warn(
        "Preferences: cannot create the save folder {} ({}); this session's preferences are kept "
        "in memory only",
        save_dir.string(), ec.message());
    return;
  }
  Open();
}

SqlitePrefs::~SqlitePrefs() {
  Close();
}

// --- Reads and writes (memory) ---

int32_t SqlitePrefs::GetInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return def;
}

float SqlitePrefs::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}

std::string SqlitePrefs::GetString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(def);
}

void SqlitePrefs::Set(std::string_view key, Value v) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (SameValue(it->second, v)) return;
    it->second = std::move(v);
  } else {
    values_.emplace(std::string(key), std::move(v));
  }
  if (!dirty_.contains(key)) dirty_.emplace(key);
}

void SqlitePrefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  if (!dirty_.contains(key)) dirty_.emplace(key);
}

void SqlitePrefs::DeleteAll() {
  if (values_.empty()) return;  // memory mirrors the file: nothing left there either (or pending)
  values_.clear();
  dirty_.clear();
  clear_all_ = true;
}

std::string SqlitePrefs::Describe(std::string_view key, bool* found) const {
  auto it = values_.find(key);
  *found = it != values_.end();
  if (!*found) return {};
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  if (auto* f = std::get_if<float>(&it->second)) return fmt::format("{}", *f);
  return fmt::format("{}", std::get<int32_t>(it->second));
}

// --- Commits ---

void SqlitePrefs::EndFrame() {
  if (pending()) Commit();
}

void SqlitePrefs::Save() {
  if (pending() && !Commit()) return;
  if (!db_) return;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK)
    log_.info(fmt::format("Preferences file {}: checkpoint deferred ({})", path_.string(),
                          sqlite3_errstr(rc)));
}

void SqlitePrefs::Close() {
  if (!db_) return;
  if (pending()) Commit();
  CloseDb();
}

bool SqlitePrefs::Commit() {
  if (!db_) return false;  // memory only: the open already said so
  const int64_t changes_before = sqlite3_total_changes64(db_);
  auto step = [](sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  int rc = step(begin_.get());
  if (rc == SQLITE_OK && clear_all_) rc = step(clear_.get());
  for (auto d = dirty_.begin(); rc == SQLITE_OK && d != dirty_.end(); ++d) {
    const std::string& key = *d;
    auto it = values_.find(key);
    sqlite3_stmt* s = it == values_.end() ? erase_.get() : upsert_.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (it != values_.end()) {
      const Value& v = it->second;
      if (auto* i = std::get_if<int32_t>(&v)) {
        sqlite3_bind_int64(s, 2, kInt);
        sqlite3_bind_int64(s, 3, *i);
      } else if (auto* f = std::get_if<float>(&v)) {
        sqlite3_bind_int64(s, 2, kFloat);
        sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
      } else {
        const std::string& t = std::get<std::string>(v);
        sqlite3_bind_int64(s, 2, kText);
        sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      }
    }
    rc = step(s);
    sqlite3_clear_bindings(s);
  }
  if (rc == SQLITE_OK) rc = step(commit_.get());
  if (rc != SQLITE_OK) {
    std::string what = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) step(rollback_.get());
    if (!failing_)
      Warn(
          "Preferences file {}: cannot write ({}); play goes on from memory and writing is "
          "retried at every change",
          path_.string(), what);
    failing_ = true;
    return false;
  }
  if (failing_) log_.info(fmt::format("Preferences file {}: writing works again", path_.string()));
  failing_ = false;
  dirty_.clear();
  clear_all_ = false;
  ++commits_;
  rows_last_ = sqlite3_total_changes64(db_) - changes_before;
  return true;
}

void SqlitePrefs::FreezeSizeForTest(bool frozen) {
  if (!db_) return;
  int64_t pages = 0;
  if (frozen)
    QueryInt(db_, "PRAGMA page_count", &pages);
  else
    pages = 1073741823;  // SQLite's own default ceiling
  QueryInt(db_, fmt::format("PRAGMA max_page_count={}", pages).c_str(), &pages);
}

// --- Opening, checking and moving aside ---

void SqlitePrefs::Open() {
  // Three rounds at most: a damaged file is moved aside and a fresh one made in its place.
  for (int round = 0; round < 3; ++round) {
    std::error_code ec;
    fs::file_status st = fs::status(path_, ec);
    if (ec && st.type() != fs::file_type::not_found) {
      Warn(
          "Preferences file {}: cannot be looked at ({}); this session's preferences are kept "
          "in memory only",
          path_.string(), ec.message());
      return;
    }
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      if (!MoveAside("is not a regular file")) return;
      continue;
    }
    if (!fs::exists(st) && !CreateFresh()) return;
    std::string why;
    OpenResult r = CheckHeader(&why);
    if (r == OpenResult::kOk) r = CheckAndLoad(&why);
    if (r == OpenResult::kOk && !read_only_why_.empty()) {
      Warn(
          "Preferences file {} {}; its saved progress is loaded read-only and this session's "
          "changes are kept in memory only",
          path_.string(), read_only_why_);
      return;
    }
    if (r == OpenResult::kOk) r = OpenForWriting(&why);
    switch (r) {
      case OpenResult::kOk:
        return;
      case OpenResult::kUnusable:  // out of reach, not damaged: whatever could be read is kept
        CloseDb();
        Warn(
            "Preferences file {} {}; it is left as it is and this session's changes are kept in "
            "memory only",
            path_.string(), why);
        return;
      case OpenResult::kDamaged:
        CloseDb();
        values_.clear();
        if (!MoveAside(why)) return;
        break;
    }
  }
}

// Builds an empty store under a temporary name and renames it into place, so that a kill during
// creation never leaves a half-made file under the real name.
bool SqlitePrefs::CreateFresh() {
  fs::path tmp = WithSuffix(path_, ".new");
  std::error_code ec;
  for (const char* s : {"", "-journal", "-wal", "-shm"}) fs::remove(WithSuffix(tmp, s), ec);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close(db);  // the last connection: checkpoints and removes the log
  int err = rc == SQLITE_OK ? RenameNoReplace(tmp, path_) : 0;
  if (rc != SQLITE_OK || (err != 0 && err != EEXIST)) {
    if (err != 0) what = std::strerror(err);
    for (const char* s : {"", "-journal", "-wal", "-shm"}) fs::remove(WithSuffix(tmp, s), ec);
    Warn(
        "Preferences file {}: cannot be created ({}); this session's preferences are kept in "
        "memory only",
        path_.string(), what);
    return false;
  }
  if (err == EEXIST) fs::remove(tmp, ec);  // someone made one meanwhile: open theirs
  SyncDirectory(path_.parent_path());
  return true;
}

// Reads the header ourselves before SQLite sees the file: on some files that are not ours (an
// empty one, say) SQLite would delete a log lying beside them, and we delete nothing.
SqlitePrefs::OpenResult SqlitePrefs::CheckHeader(std::string* why) {
  std::FILE* f = std::fopen(path_.c_str(), "rb");
  if (!f) {
    *why = fmt::format("cannot be opened ({})", std::strerror(errno));
    return OpenResult::kUnusable;
  }
  unsigned char h[100];
  size_t got = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (got < sizeof h) {
    *why = fmt::format("is too short to be a preference file ({} bytes)", got);
    return OpenResult::kDamaged;
  }
  if (std::memcmp(h, "SQLite format 3", 16) != 0) {
    *why = "is not a preference file of this game (not a database)";
    return OpenResult::kDamaged;
  }
  const int64_t app_id = int64_t{h[68]} << 24 | h[69] << 16 | h[70] << 8 | h[71];
  if (app_id != kAppId) {
    *why = app_id == 0 ? std::string("is a database but not a preference file of this game")
                       : fmt::format("belongs to another program (application id {:#x})", app_id);
    return OpenResult::kDamaged;
  }
  return OpenResult::kOk;
}

// Checks the file on a read-only connection, so that nothing is written to it (a damaged file
// would otherwise get a checkpoint on close), and loads every value.
//
// In a folder we may not write to, or on a full disk, SQLite cannot make the log's index beside
// the file and the open fails ("unable to open", "disk I/O error") although the save is intact.
// The save is then read without writing anything beside it: from the file alone when its log is
// empty, or else from a copy of file and log in the temporary folder (SQLite replays the log
// there). The session then runs read-only: the player keeps the saved progress, and changes stay
// in memory.
SqlitePrefs::OpenResult SqlitePrefs::CheckAndLoad(std::string* why) {
  int rc = SQLITE_OK;
  OpenResult r = CheckAndLoadFrom(path_.string(), SQLITE_OPEN_READONLY, why, &rc);
  const int primary = rc & 0xff;
  if (r != OpenResult::kUnusable || !(primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
                                      primary == SQLITE_IOERR || primary == SQLITE_FULL))
    return r;
  const std::string in_place = *why;
  std::error_code ec;
  const fs::path wal = WithSuffix(path_, "-wal");
  const bool has_log = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
  std::string note;
  if (has_log) {
    std::string copy_why;
    r = CheckAndLoadCopy(wal, &copy_why, &rc);
    if (r == OpenResult::kDamaged) {
      *why = copy_why;
      return r;
    }
    if (r != OpenResult::kOk)
      note = fmt::format(
          "; its log could not be read ({}), so the changes of the last session since its last "
          "pause are missing",
          copy_why);
  }
  if (!has_log || r != OpenResult::kOk)
    r = CheckAndLoadFrom(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, why, &rc);
  if (r == OpenResult::kOk) read_only_why_ = in_place + note;
  return r;
}

SqlitePrefs::OpenResult SqlitePrefs::CheckAndLoadCopy(const fs::path& wal, std::string* why,
                                                      int* rc_out) {
  std::error_code ec;
  std::string templ = (fs::temp_directory_path(ec) / "qm_prefs_read_XXXXXX").string();
  if (ec || !mkdtemp(templ.data())) {
    *why = fmt::format("no temporary folder ({})", ec ? ec.message() : std::strerror(errno));
    return OpenResult::kUnusable;
  }
  const fs::path tmp = templ;
  const fs::path copy = tmp / path_.filename();
  OpenResult r = OpenResult::kUnusable;
  if (fs::copy_file(path_, copy, ec) && fs::copy_file(wal, WithSuffix(copy, "-wal"), ec))
    r = CheckAndLoadFrom(copy.string(), SQLITE_OPEN_READWRITE, why, rc_out);
  else
    *why = fmt::format("cannot copy it to {} ({})", tmp.string(), ec.message());
  fs::remove_all(tmp, ec);
  return r;
}

SqlitePrefs::OpenResult SqlitePrefs::CheckAndLoadFrom(const std::string& name, int open_flags,
                                                      std::string* why, int* rc_out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db,
                           open_flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, &sqlite3_close);
  auto fail = [&](int code, std::string_view doing) {
    *rc_out = code;
    values_.clear();
    *why = fmt::format("{} ({})", doing, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return IsDamage(code) ? OpenResult::kDamaged : OpenResult::kUnusable;
  };
  if (rc != SQLITE_OK) return fail(rc, "cannot be opened");

  int64_t app_id = 0, version = 0;
  if ((rc = QueryInt(db, "PRAGMA application_id", &app_id)) != SQLITE_OK)
    return fail(rc, "cannot be read");
  if (app_id != kAppId) {
    *why = fmt::format("belongs to another program (application id {:#x})", app_id);
    return OpenResult::kDamaged;
  }
  if ((rc = QueryInt(db, "PRAGMA user_version", &version)) != SQLITE_OK)
    return fail(rc, "cannot be read");
  if (version != kFormatVersion) {
    *why = fmt::format("has save format {} (this build reads format {})", version, kFormatVersion);
    return OpenResult::kDamaged;
  }
  std::string check;
  if ((rc = QueryText(db, "PRAGMA quick_check(1)", &check)) != SQLITE_OK)
    return fail(rc, "fails its integrity check");
  if (check != "ok") {
    *why = fmt::format("fails its integrity check ({})", check);
    return OpenResult::kDamaged;
  }

  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
  Stmt select(raw);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) != SQLITE_ERROR) return fail(rc, "cannot be read");
    *why = fmt::format("has the marker of this game but not its table ({})", sqlite3_errmsg(db));
    return OpenResult::kDamaged;
  }
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(raw, 0)));
    int64_t kind = sqlite3_column_int64(raw, 1);
    int type = sqlite3_column_type(raw, 2);
    int64_t n = sqlite3_column_int64(raw, 2);
    if (kind == kInt && type == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) {
      values_.insert_or_assign(std::move(key), static_cast<int32_t>(n));
    } else if (kind == kFloat && type == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX) {
      values_.insert_or_assign(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(n)));
    } else if (kind == kText && type == SQLITE_TEXT) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
      values_.insert_or_assign(
          std::move(key),
          std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(raw, 2))));
    } else {
      Warn("Preferences file {}: key \"{}\" has a value of unknown form; ignored", path_.string(),
           key);
    }
  }
  if (rc != SQLITE_DONE) return fail(rc, "cannot be read");
  return OpenResult::kOk;
}

// The connection the store keeps: write-ahead log, prepared statements.
SqlitePrefs::OpenResult SqlitePrefs::OpenForWriting(std::string* why) {
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  auto fail = [&](int code) {
    *why = fmt::format("cannot be opened for writing ({})",
                       db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    return OpenResult::kUnusable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 200);
  std::string mode;
  if ((rc = QueryText(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc);
  if (mode != "wal")
    Warn("Preferences file {}: runs in journal mode {} instead of wal", path_.string(), mode);
  if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc);

  struct {
    Stmt* stmt;
    const char* sql;
  } const statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
       " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&erase_, "DELETE FROM prefs WHERE key = ?1"},
      {&clear_, "DELETE FROM prefs"},
  };
  for (const auto& [stmt, sql] : statements) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    stmt->reset(s);
    if (rc != SQLITE_OK) return fail(rc);
  }
  return OpenResult::kOk;
}

bool SqlitePrefs::MoveAside(std::string_view why) {
  const std::string stamp = LocalStamp();
  fs::path target;
  int err = EEXIST;
  for (int n = 0; n < 1000 && err == EEXIST; ++n) {
    target = WithSuffix(path_, n == 0 ? fmt::format(".damaged-{}", stamp)
                                      : fmt::format(".damaged-{}-{}", stamp, n));
    err = RenameNoReplace(path_, target);
  }
  if (err != 0) {
    Warn(
        "Preferences file {} {}, and it cannot be moved aside ({}); it is left as it is and this "
        "session's preferences are kept in memory only",
        path_.string(), why, std::strerror(err));
    return false;
  }
  // The log and its index belong to the moved file: keep them beside it under its new name, so
  // they are never replayed into the fresh file and the moved pair still opens together.
  std::error_code ec;
  for (const char* s : {"-wal", "-shm", "-journal"}) {
    fs::path side = WithSuffix(path_, s);
    if (!fs::exists(side, ec)) continue;
    if (int e = RenameNoReplace(side, WithSuffix(target, s)); e != 0) {
      // A log left in place would be replayed into the fresh file: do not make one.
      Warn(
          "Preferences file {} {}; moved it aside to {}, but not {} ({}); this session's "
          "preferences are kept in memory only",
          path_.string(), why, target.string(), side.string(), std::strerror(e));
      return false;
    }
  }
  Warn("Preferences file {} {}; moved it aside to {} and starting with empty preferences",
       path_.string(), why, target.string());
  SyncDirectory(path_.parent_path());
  return true;
}

void SqlitePrefs::CloseDb() {
  for (Stmt* s : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &clear_}) s->reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace qm
