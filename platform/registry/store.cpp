#include "platform/registry/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace cvd::reg::detail {
namespace {

using namespace cvd::win32;

// Marks the file as ours, so that a foreign SQLite file is not taken for a registry store.
constexpr int kApplicationId = 0x43564452;
constexpr int kSchemaVersion = 1;
// How long a writer waits for another process's write transaction to end.
constexpr int kBusyTimeoutMs = 30000;

constexpr const char* kSchema = R"sql(
CREATE TABLE keys (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name TEXT NOT NULL COLLATE NOCASE,
  UNIQUE (parent, name)
);
CREATE TABLE vals (
  key INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (key, name)
);
INSERT INTO keys (id, parent, name) VALUES (1, NULL, 'HKEY_LOCAL_MACHINE'), (2, NULL, 'HKEY_USERS');
)sql";

long Win32FromSqlite(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kErrorSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorBusy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kErrorAccessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return kErrorBadDb;
    case SQLITE_NOMEM:
      return kErrorOutOfMemory;
    default:
      return kErrorRegistryIoFailed;
  }
}

// The store's file as a URI that opens it to read alone, every byte but letters, digits and
// "/-._~" escaped. Where no process has the store open (it has no write-ahead log beside it),
// it is read as a file that does not change: a reader would otherwise make the log and its
// index beside it.
std::string ReadOnlyUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  uri += "?mode=ro";
  std::filesystem::path log = file;
  log += "-wal";
  if (!std::filesystem::exists(log)) uri += "&immutable=1";
  return uri;
}

}  // namespace

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, number);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bind(int index, const std::vector<std::uint8_t>& bytes) {
  // A zero-length blob must still be a blob, not NULL: give SQLite a valid pointer.
  static const std::uint8_t kEmpty = 0;
  if (stmt_)
    sqlite3_bind_blob(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), int(bytes.size()),
                      SQLITE_TRANSIENT);
  return *this;
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : prepareResult_; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::vector<std::uint8_t> Statement::blob(int column) const {
  auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, column))
           : std::vector<std::uint8_t>();
}

std::shared_ptr<Store> Store::Open(const std::filesystem::path& root, const std::string& user,
                                   bool toRead) {
  std::shared_ptr<Store> store(new Store());
  store->user_ = user;
  store->file_ = root / Registry::kFileName;
  std::error_code ec;
  if (!toRead) std::filesystem::create_directories(root, ec);
  if (ec) {
    store->status_ =
        ec == std::errc::permission_denied ? kErrorAccessDenied : kErrorRegistryIoFailed;
    store->statusText_ = "Cannot create the registry folder " + root.string() + ": " + ec.message();
    return store;
  }
  store->status_ = store->openFile(store->file_, toRead);
  return store;
}

Store::~Store() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  if (db_) sqlite3_close(db_);
}

long Store::openFile(const std::filesystem::path& given, bool toRead) {
  // The store's folder may be given through a link; the store itself is no link and has no
  // other name: the group that writes the folder could otherwise make this process write a
  // store into any file (SQLite follows a link at the main file, never at its journal's).
  std::error_code ec;
  const std::filesystem::path file =
      std::filesystem::weakly_canonical(given.parent_path(), ec) / given.filename();
  struct stat entry {};
  if (lstat(file.c_str(), &entry) == 0 && (!S_ISREG(entry.st_mode) || entry.st_nlink != 1)) {
    statusText_ = "The registry store " + given.string() +
                  " is no file of one name (a link, a hard link or no file); it is left as it is.";
    return kErrorAccessDenied;
  }
  constexpr int kNoLink = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  int rc;
  if (toRead &&
      (std::filesystem::file_size(file, ec) == 0 || ec == std::errc::no_such_file_or_directory)) {
    // No store yet: read as an empty one, which is made in memory alone.
    rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  } else if (toRead) {
    rc = sqlite3_open_v2(ReadOnlyUri(file).c_str(), &db_,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kNoLink, nullptr);
  } else {
    rc = sqlite3_open_v2(file.c_str(), &db_,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kNoLink, nullptr);
    if (rc == SQLITE_CANTOPEN && ::access(file.c_str(), R_OK) == 0) {
      // Readable but not writable: reads work, every write answers access denied.
      sqlite3_close(db_);
      db_ = nullptr;
      rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | kNoLink, nullptr);
    }
  }
  if (rc != SQLITE_OK) {
    statusText_ = "Cannot open the registry store " + given.string() + ": " + sqlite3_errstr(rc);
    return rc == SQLITE_CANTOPEN && errno == EACCES ? kErrorAccessDenied : Win32FromSqlite(rc);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  bool empty = false;
  if (long result = checkSchema(empty)) return result;
  if (empty) {
    if (long result = createSchema()) return result;
  }
  long result = ensureUserBranch();
  // A store made in memory to be read, too, answers every change with access denied.
  if (result == kErrorSuccess && toRead) result = Win32FromSqlite(exec("PRAGMA query_only=1"));
  return result;
}

long Store::checkSchema(bool& empty) {
  std::string verdict;
  int rc = SQLITE_OK;
  {
    Statement check = prepare("PRAGMA quick_check");
    while ((rc = check.step()) == SQLITE_ROW) verdict += check.text(0);
  }
  if (rc != SQLITE_DONE && Win32FromSqlite(rc) != kErrorBadDb) {
    statusText_ = "Cannot read the registry store " + file_.string() + ": " + sqlite3_errmsg(db_);
    return Win32FromSqlite(rc);
  }
  if (rc != SQLITE_DONE || verdict != "ok") {
    statusText_ = "The registry store " + file_.string() + " is damaged (" +
                  (rc != SQLITE_DONE ? std::string(sqlite3_errmsg(db_)) : verdict) +
                  "); it is left as it is for inspection.";
    return kErrorBadDb;
  }
  std::int64_t appId = 0, version = 0, objects = 0;
  {
    Statement st = prepare("PRAGMA application_id");
    if (st.step() == SQLITE_ROW) appId = st.integer(0);
  }
  {
    Statement st = prepare("PRAGMA user_version");
    if (st.step() == SQLITE_ROW) version = st.integer(0);
  }
  {
    Statement st = prepare("SELECT count(*) FROM sqlite_master");
    if (st.step() == SQLITE_ROW) objects = st.integer(0);
  }
  empty = appId == 0 && version == 0 && objects == 0;
  if (empty || (appId == kApplicationId && version == kSchemaVersion)) return kErrorSuccess;
  statusText_ = "The file " + file_.string() +
                " is not a registry store of this version; it is left as it is for inspection.";
  return kErrorBadDb;
}

long Store::createSchema() {
  // WAL lets readers go on while one process writes; it cannot change inside a transaction.
  if (int rc = exec("PRAGMA journal_mode=WAL")) return fail(rc, "Cannot set up the registry store");
  return write([&]() -> long {
    // Another process may have created the store since we looked.
    Statement st = prepare("PRAGMA application_id");
    if (st.step() == SQLITE_ROW && st.integer(0) == kApplicationId) return kErrorSuccess;
    // The marks go in with the tables, so a store is never left half made.
    const std::string marks = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (int rc = exec(kSchema)) return fail(rc, "Cannot create the registry store");
    if (int rc = exec(marks.c_str())) return fail(rc, "Cannot create the registry store");
    return kErrorSuccess;
  });
}

long Store::ensureUserBranch() {
  std::int64_t id = 0;
  long result = child(kUsersRoot, user_, false, id, nullptr);
  if (result != kErrorFileNotFound) return result;
  // A store this process may only read simply has no HKCU branch for this user yet.
  if (sqlite3_db_readonly(db_, "main") == 1) return kErrorSuccess;
  return write([&] { return child(kUsersRoot, user_, true, id, nullptr); });
}

int Store::exec(const char* sql) {
  std::lock_guard lock(mutex_);
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

Statement Store::prepare(const char* sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return Statement(it->second, SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return Statement(nullptr, rc);
  cache_.emplace(sql, stmt);
  return Statement(stmt, SQLITE_OK);
}

long Store::fail(int sqliteResult, std::string_view what) {
  long result = Win32FromSqlite(sqliteResult);
  if (result == kErrorSuccess) return result;
  statusText_ =
      std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteResult));
  if (result == kErrorBadDb) {
    status_ = kErrorBadDb;
    statusText_ = "The registry store " + file_.string() + " is damaged (" + statusText_ +
                  "); it is left as it is for inspection.";
  }
  return result;
}

long Store::write(const std::function<long()>& body) {
  std::lock_guard lock(mutex_);
  if (status_ != kErrorSuccess) return status_;
  const bool outer = depth_ == 0;
  if (int rc = exec(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT nested"))
    return fail(rc, "Cannot start a registry change");
  ++depth_;
  long result = kErrorSuccess;
  try {
    result = body();
  } catch (...) {
    --depth_;
    exec(outer ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested");
    throw;
  }
  --depth_;
  if (result != kErrorSuccess) {
    exec(outer ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested");
    return result;
  }
  if (int rc = exec(outer ? "COMMIT" : "RELEASE nested")) {
    if (outer) exec("ROLLBACK");
    return fail(rc, "Cannot save a registry change");
  }
  if (outer) ++localCommits_;
  return kErrorSuccess;
}

long Store::child(std::int64_t parent, std::string_view name, bool create, std::int64_t& id,
                  bool* created) {
  Statement find = prepare("SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  int rc = find.bind(1, parent).bind(2, name).step();
  if (rc == SQLITE_ROW) {
    id = find.integer(0);
    return kErrorSuccess;
  }
  if (rc != SQLITE_DONE) return fail(rc, "Cannot read the registry");
  if (!create) return kErrorFileNotFound;
  Statement insert = prepare("INSERT INTO keys (parent, name) VALUES (?1, ?2)");
  rc = insert.bind(1, parent).bind(2, name).step();
  if (rc != SQLITE_DONE) return fail(rc, "Cannot write the registry");
  id = sqlite3_last_insert_rowid(db_);
  if (created) *created = true;
  return kErrorSuccess;
}

long Store::resolve(Hive hive, std::string_view path, bool create, std::int64_t& id,
                    bool* created) {
  std::lock_guard lock(mutex_);
  if (status_ != kErrorSuccess) return status_;
  std::vector<std::string_view> names;
  if (long result = SplitKeyPath(path, names)) return result;
  if (hive == Hive::LocalMachine) {
    id = kMachineRoot;
  } else if (long result = child(kUsersRoot, user_, create, id, created)) {
    return result;
  }
  for (std::string_view name : names)
    if (long result = child(id, name, create, id, created)) return result;
  return kErrorSuccess;
}

long Store::keyExists(std::int64_t id) {
  Statement find = prepare("SELECT 1 FROM keys WHERE id = ?1");
  int rc = find.bind(1, id).step();
  if (rc == SQLITE_ROW) return kErrorSuccess;
  if (rc == SQLITE_DONE) return kErrorKeyDeleted;
  return fail(rc, "Cannot read the registry");
}

long Store::hasSubkeys(std::int64_t id, bool& has) {
  Statement find = prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  int rc = find.bind(1, id).step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "Cannot read the registry");
  has = rc == SQLITE_ROW;
  return kErrorSuccess;
}

std::uint64_t Store::changeCount() {
  std::lock_guard lock(mutex_);
  if (status_ != kErrorSuccess) return 0;
  // data_version moves when another connection commits; our own commits are counted here.
  Statement st = prepare("PRAGMA data_version");
  std::uint64_t version = st.step() == SQLITE_ROW ? std::uint64_t(st.integer(0)) : 0;
  return version + localCommits_;
}

long SplitKeyPath(std::string_view path, std::vector<std::string_view>& names) {
  names.clear();
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return kErrorSuccess;
  while (true) {
    std::size_t end = path.find('\\');
    std::string_view name = path.substr(0, end);
    if (name.empty()) return kErrorBadPathname;
    if (name.size() > kMaxKeyNameLength || name.find('\0') != std::string_view::npos)
      return kErrorInvalidParameter;
    names.push_back(name);
    if (names.size() > kMaxKeyDepth) return kErrorInvalidParameter;
    if (end == std::string_view::npos) return kErrorSuccess;
    path.remove_prefix(end + 1);
  }
}

}  // namespace cvd::reg::detail
