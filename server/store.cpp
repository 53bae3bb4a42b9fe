/*
 * Keeps requests in SQLite: a row in requests for each, and a row in form_fields for each of its
 * fields, tied by request id. Record writes both in one transaction; ReceivedOn joins them and
 * folds the rows back into one entry per request, which FormsFor narrows to POST forms. Record and
 * ReceivedOn hold mutex_ throughout, so their statements on the shared connection do not
 * interleave.
 */
#include "server/store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qm::server {
namespace {

// Finalizes the statement on every way out of a scope, throws included. A throwing constructor
// skips the destructor, but a failed prepare leaves stmt null, so nothing leaks.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(file.string() + ": " + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt); }
  void Bind(int index, const std::string& text) {
    // Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away
    // before the step.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
};

// A NULL column becomes an empty string. The byte count is asked for after the text, since
// fetching the text may convert the value.
std::string Column(sqlite3_stmt* stmt, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index)))
              : std::string();
}

}  // namespace

Store::Store(const std::filesystem::path& db_path) : path_(db_path) {
  if (sqlite3_open(db_path.c_str(), &db_) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open usually still yields a handle to close, and the message must be copied out
    // before that. The destructor does not run when the constructor throws.
    sqlite3_close(db_);
    throw std::runtime_error(db_path.string() + ": " + message);
  }
  // A lock held by another connection is retried for up to two seconds before it becomes an error.
  sqlite3_busy_timeout(db_, 2000);
  // Every answered request is a write: a write-ahead log without a sync per request keeps a
  // busy benchmark from waiting on the disk, and a crash still leaves the file whole.
  Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  Exec(
      "CREATE TABLE IF NOT EXISTS requests (id INTEGER PRIMARY KEY, method TEXT NOT NULL, "
      "path TEXT NOT NULL, query TEXT NOT NULL, received TEXT NOT NULL DEFAULT "
      "(strftime('%Y-%m-%dT%H:%M:%fZ','now')));"
      "CREATE TABLE IF NOT EXISTS form_fields (request_id INTEGER NOT NULL REFERENCES "
      "requests(id), position INTEGER NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL);");
}

Store::~Store() {
  sqlite3_close(db_);
}

void Store::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(path_.string() + ": " + message);
  }
}

void Store::Record(const std::string& method, const std::string& path, const std::string& query,
                   const Form& form) {
  std::lock_guard lock(mutex_);
  Exec("BEGIN");
  try {
    Statement request(db_, "INSERT INTO requests (method, path, query) VALUES (?, ?, ?)", path_);
    request.Bind(1, method);
    request.Bind(2, path);
    request.Bind(3, query);
    if (sqlite3_step(request.stmt) != SQLITE_DONE) {
      throw std::runtime_error(path_.string() + ": " + sqlite3_errmsg(db_));
    }
    // Read before the field inserts, which would change the last row id.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
    for (size_t i = 0; i < form.size(); ++i) {
      Statement field(db_,
                      "INSERT INTO form_fields (request_id, position, key, value) "
                      "VALUES (?, ?, ?, ?)",
                      path_);
      sqlite3_bind_int64(field.stmt, 1, id);
      // The position keeps the sent order, also among repeated keys.
      sqlite3_bind_int64(field.stmt, 2, static_cast<sqlite3_int64>(i));
      field.Bind(3, form[i].first);
      field.Bind(4, form[i].second);
      if (sqlite3_step(field.stmt) != SQLITE_DONE) {
        throw std::runtime_error(path_.string() + ": " + sqlite3_errmsg(db_));
      }
    }
    Exec("COMMIT");
  } catch (...) {
    // Unwinding has already finalized the statements. The rollback removes the request row along
    // with any fields written, so no request is stored with part of its form.
    Exec("ROLLBACK");
    throw;
  }
}

std::vector<Received> Store::ReceivedOn(const std::string& path) {
  std::lock_guard lock(mutex_);
  Statement query(db_,
                  "SELECT r.id, r.method, r.query, r.received, f.key, f.value FROM requests r "
                  "LEFT JOIN form_fields f ON f.request_id = r.id WHERE r.path = ? "
                  "ORDER BY r.id, f.position",
                  path_);
  query.Bind(1, path);
  std::vector<Received> received;
  // SQLite assigns these ids from 1 up, so -1 matches no row and the first one opens an entry.
  // Sorting by id keeps a request's rows together: with a=1 and b=2 the first row adds the entry
  // and its field, the second only a field.
  sqlite3_int64 last = -1;
  int step;
  while ((step = sqlite3_step(query.stmt)) == SQLITE_ROW) {
    const sqlite3_int64 id = sqlite3_column_int64(query.stmt, 0);
    if (id != last) {
      received.push_back(
          {Column(query.stmt, 1), path, Column(query.stmt, 2), Column(query.stmt, 3), {}});
      last = id;
    }
    // The LEFT JOIN gives a request without fields one row with a NULL key; it keeps its entry,
    // with an empty form.
    if (sqlite3_column_type(query.stmt, 4) != SQLITE_NULL) {
      received.back().form.emplace_back(Column(query.stmt, 4), Column(query.stmt, 5));
    }
  }
  // The loop also ends on an error, which must not pass for a complete result.
  if (step != SQLITE_DONE) throw std::runtime_error(path_.string() + ": " + sqlite3_errmsg(db_));
  return received;
}

// Takes no lock of its own, as ReceivedOn does. A POST without fields adds an empty form, so the
// count matches the POSTs.
std::vector<Form> Store::FormsFor(const std::string& path) {
  std::vector<Form> forms;
  for (auto& request : ReceivedOn(path)) {
    if (request.method == "POST") forms.push_back(std::move(request.form));
  }
  return forms;
}

}  // namespace qm::server
