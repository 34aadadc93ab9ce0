/*
 * Implements keys and values as rows of a SQLite store. Registry turns a path into a row id and
 * hands it out in a Key with the rights asked for; the Key then works by id and shares ownership
 * of the store, so it stays usable after the Registry object is gone. Reads of rows by a Key hold
 * the store's mutex, and changes run inside the store's write transaction. Because another process
 * may delete a key at any time, Key methods check that the row still exists instead of relying on
 * the earlier open. Results are Win32 numbers with 0 for success, hence the pattern of returning
 * any nonzero result at once.
 */
#include "platform/registry/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry/store.h"

namespace cvd::reg {
namespace {

using namespace cvd::win32;
using detail::Statement;
using detail::Store;

// The length is counted in bytes. An empty name passes, as it stands for the default value.
long CheckValueName(std::string_view name) {
  if (name.size() > kMaxValueNameLength || name.find('\0') != std::string_view::npos)
    return kErrorInvalidParameter;
  return kErrorSuccess;
}

std::string FullName(Hive hive, std::string_view path) {
  std::string name(HiveName(hive));
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (!path.empty()) name.append("\\").append(path);
  return name;
}

}  // namespace

// ---- Key ----

void Key::close() {
  // Gives up this key's share only; the store lives on while a Registry or another Key holds it. A
  // closed key answers kErrorInvalidHandle.
  store_.reset();
  id_ = 0;
  access_ = 0;
  name_.clear();
}

long Key::check(std::uint32_t rights) const {
  if (!store_) return kErrorInvalidHandle;
  // All requested bits must be present, not just one of them. A key opened with kRead (0x20019)
  // passes for kQueryValue (0x0001) but not for kSetValue (0x0002).
  if ((access_ & rights) != rights) return kErrorAccessDenied;
  return store_->status();
}

long Key::query(std::string_view valueName, Value& out, std::size_t maxBytes) const {
  // Cleared before any check, so a failed call never leaves an old value in out.
  out = Value{};
  if (long result = check(access::kQueryValue)) return result;
  if (long result = CheckValueName(valueName)) return result;
  std::lock_guard lock(store_->mutex());
  Statement find = store_->prepare("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
  int rc = find.bind(1, id_).bind(2, valueName).step();
  if (rc == SQLITE_DONE) {
    // No row can mean a missing value or a deleted key; only this second look tells
    // kErrorFileNotFound from the key's own error.
    long exists = store_->keyExists(id_);
    return exists == kErrorSuccess ? kErrorFileNotFound : exists;
  }
  if (rc != SQLITE_ROW) return store_->fail(rc, "Cannot read the registry");
  // Set before the size check, so that a caller who gets kErrorMoreData still learns the type.
  out.type = ValueType(find.integer(0));
  std::vector<std::uint8_t> data = find.blob(1);
  if (data.size() > maxBytes) return kErrorMoreData;
  out.data = std::move(data);
  return kErrorSuccess;
}

long Key::set(std::string_view valueName, const Value& value) const {
  if (long result = check(access::kSetValue)) return result;
  if (long result = CheckValueName(valueName)) return result;
  return store_->write([&]() -> long {
    // Checked inside the transaction, so the key cannot be deleted by another process between this
    // test and the insert.
    if (long result = store_->keyExists(id_)) return result;
    // Updating on conflict keeps the row and its rowid, and values() sorts by rowid. Replacing the
    // row instead could move a rewritten value to the end of the listing.
    Statement upsert = store_->prepare(
        "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    int rc = upsert.bind(1, id_)
                 .bind(2, valueName)
                 .bind(3, std::int64_t(value.type))
                 .bind(4, value.data)
                 .step();
    return rc == SQLITE_DONE ? kErrorSuccess : store_->fail(rc, "Cannot write the registry");
  });
}

long Key::deleteValue(std::string_view valueName) const {
  if (long result = check(access::kSetValue)) return result;
  if (long result = CheckValueName(valueName)) return result;
  return store_->write([&]() -> long {
    if (long result = store_->keyExists(id_)) return result;
    Statement erase = store_->prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2");
    int rc = erase.bind(1, id_).bind(2, valueName).step();
    if (rc != SQLITE_DONE) return store_->fail(rc, "Cannot write the registry");
    // The DELETE succeeds even when it matches nothing, so the number of changed rows decides
    // whether the value was there.
    return store_->changes() > 0 ? kErrorSuccess : kErrorFileNotFound;
  });
}

long Key::subkeys(std::vector<std::string>& names) const {
  names.clear();
  if (long result = check(access::kEnumerateSubKeys)) return result;
  std::lock_guard lock(store_->mutex());
  // Without this test a deleted key would look like one that has no subkeys.
  if (long result = store_->keyExists(id_)) return result;
  Statement list = store_->prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY name");
  list.bind(1, id_);
  int rc;
  while ((rc = list.step()) == SQLITE_ROW) names.push_back(list.text(0));
  return rc == SQLITE_DONE ? kErrorSuccess : store_->fail(rc, "Cannot read the registry");
}

long Key::values(std::vector<NamedValue>& values) const {
  values.clear();
  if (long result = check(access::kQueryValue)) return result;
  std::lock_guard lock(store_->mutex());
  if (long result = store_->keyExists(id_)) return result;
  // Ordering by rowid gives the order of first writing that the header promises.
  Statement list =
      store_->prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
  list.bind(1, id_);
  int rc;
  while ((rc = list.step()) == SQLITE_ROW)
    values.push_back({list.text(0), Value{ValueType(list.integer(1)), list.blob(2)}});
  return rc == SQLITE_DONE ? kErrorSuccess : store_->fail(rc, "Cannot read the registry");
}

// ---- Registry ----

Registry Registry::Open(const std::filesystem::path& root, const std::string& user) {
  return Registry(Store::Open(root, user));
}

Registry Registry::OpenToRead(const std::filesystem::path& root, const std::string& user) {
  // The third argument selects the read-only way of opening.
  return Registry(Store::Open(root, user, true));
}

Registry& Registry::Machine() {
  // A function-local static is initialised once even when threads race here. CVD_ROOT is read at
  // that moment, so setting it later has no effect on this object.
  static Registry machine = Open(DefaultRoot());
  return machine;
}

std::filesystem::path Registry::DefaultRoot() {
  const char* root = std::getenv(kRootVariable);
  // A variable that is set but empty counts as not set.
  return root && *root ? std::filesystem::path(root) : std::filesystem::path(kDefaultRoot);
}

std::string Registry::CurrentUserName() {
  uid_t uid = geteuid();
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // getpwuid_r returns 0 with found left null when the user has no entry, so both are tested. The
  // name lies in buffer and is copied into the returned string before buffer goes.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name[0])
    return found->pw_name;
  return std::to_string(uid);
}

long Registry::status() const {
  std::lock_guard lock(store_->mutex());
  return store_->status();
}

std::string Registry::statusText() const {
  std::lock_guard lock(store_->mutex());
  return store_->statusText();
}

long Registry::openKey(Hive hive, std::string_view path, std::uint32_t rights, Key& out) const {
  // Closed first, so after any failure out is a closed key and not the one it held before.
  out.close();
  std::int64_t id = 0;
  if (long result = store_->resolve(hive, path, false, id, nullptr)) return result;
  out.store_ = store_;
  out.id_ = id;
  // The rights are only recorded here; Key::check compares them on each later call.
  out.access_ = rights;
  out.name_ = FullName(hive, path);
  return kErrorSuccess;
}

long Registry::createKey(Hive hive, std::string_view path, std::uint32_t rights, Key& out,
                         bool* created) const {
  if (created) *created = false;
  // Tries a plain open first, so an existing key costs no write transaction. Any result but not
  // found is final, errors included.
  long result = openKey(hive, path, rights, out);
  if (result != kErrorFileNotFound) return result;
  std::int64_t id = 0;
  // Another process may have created the key since the attempt above, so the path is resolved
  // again under the transaction.
  result = store_->write([&] { return store_->resolve(hive, path, true, id, created); });
  if (result != kErrorSuccess) {
    // The write can still fail after resolve has set the flag, and then nothing was created.
    if (created) *created = false;
    return result;
  }
  out.store_ = store_;
  out.id_ = id;
  out.access_ = rights;
  out.name_ = FullName(hive, path);
  return kErrorSuccess;
}

long Registry::deleteKey(Hive hive, std::string_view path, bool recursive) const {
  return store_->write([&]() -> long {
    std::int64_t id = 0;
    if (long result = store_->resolve(hive, path, false, id, nullptr)) return result;
    std::vector<std::string_view> names;
    detail::SplitKeyPath(path, names);
    // A path without names is the hive itself, which is refused even when recursive is set.
    if (names.empty()) return kErrorAccessDenied;
    bool has = false;
    if (long result = store_->hasSubkeys(id, has)) return result;
    if (has && !recursive) return kErrorAccessDenied;
    // Collects the key and all its descendants by following parent links. Values must go first:
    // once the key rows are gone, the links that lead to the deeper values are gone too.
    Statement values = store_->prepare(
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON "
        "keys.parent = tree.id) "
        "DELETE FROM vals WHERE key IN (SELECT id FROM tree)");
    int rc = values.bind(1, id).step();
    if (rc != SQLITE_DONE) return store_->fail(rc, "Cannot write the registry");
    Statement keys = store_->prepare(
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON "
        "keys.parent = tree.id) "
        "DELETE FROM keys WHERE id IN (SELECT id FROM tree)");
    rc = keys.bind(1, id).step();
    // A failure here makes the transaction return an error, so the values deleted above are kept
    // as well.
    return rc == SQLITE_DONE ? kErrorSuccess : store_->fail(rc, "Cannot write the registry");
  });
}

// A Key::set or deleteKey called in body enters write again, so this relies on the store accepting
// nested calls.
long Registry::update(const std::function<long()>& body) const { return store_->write(body); }

std::uint64_t Registry::changeCount() const { return store_->changeCount(); }

}  // namespace cvd::reg
