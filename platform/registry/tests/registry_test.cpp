/*
 * Checks the registry through its public interface, against real store files in temporary folders.
 * The RegistryTest fixture opens a store as the user alice; its tests then look at the results
 * through the same handle, a second handle, another connection or another process. Two
 * parameterised suites put a damaged, foreign or linked file where the store belongs, and check
 * that it is refused and that its bytes stay the same. Child processes come from fork, open a
 * Registry of their own and report back through their exit code alone.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace cvd::reg;
using namespace cvd::win32;
using cvd::testing::TempDir;
using ::testing::ElementsAre;

constexpr const char* kManager = "SOFTWARE\\Halcyra\\Marlowen\\Manager";

std::string ReadBytes(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are stored; a file that cannot be opened reads as the
  // empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child process and returns its exit code.
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  // _exit ends the child without running destructors, so its copies of the parent's objects, the
  // fixture's SQLite connection among them, are not torn down there.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no normal exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RegistryTest : public ::testing::Test {
 protected:
  // Declared before the registry: members are built in this order and destroyed in reverse, so the
  // folder is there before the store opens and until it has closed.
  TempDir root;
  Registry registry = Registry::Open(root.path(), "alice");

  Key Create(std::string_view path, Hive hive = Hive::LocalMachine) {
    Key key;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failure the key goes back to the test as createKey left it.
    EXPECT_EQ(registry.createKey(hive, path, access::kAllAccess, key), kErrorSuccess);
    return key;
  }
};

// Writes through the fixture's connection and reads through a second one, so the values have to
// come from the store file. The cases include an empty string, the highest DWORD, binary data with
// zero bytes at both ends, and a value whose name is empty.
TEST_F(RegistryTest, EveryValueTypeReadsBackThroughAnotherConnection) {
  const std::vector<std::pair<std::string, Value>> cases = {
      {"InstallPath", Value::String("/opt/halcyra/kx")},
      {"Empty", Value::String("")},
      {"Path", Value::ExpandString("%CVD_ROOT%\\mibs")},
      {"KxAckFreqHours", Value::Dword(12)},
      {"Top", Value::Dword(0xFFFFFFFFu)},
      {"Servers", Value::MultiString({"alpha", "béta", "gamma"})},
      {"Blob", Value::Binary({0x00, 0xFF, 0x10, 0x00})},
      {"", Value::String("default value")},
  };
  Key key = Create(kManager);
  for (const auto& [name, value] : cases) ASSERT_EQ(key.set(name, value), kErrorSuccess) << name;

  Registry other = Registry::Open(root.path(), "alice");
  Key reread;
  ASSERT_EQ(other.openKey(Hive::LocalMachine, kManager, access::kRead, reread), kErrorSuccess);
  for (const auto& [name, value] : cases) {
    Value got;
    ASSERT_EQ(reread.query(name, got), kErrorSuccess) << name;
    EXPECT_EQ(got, value) << name;
  }
  Value v;
  reread.query("KxAckFreqHours", v);
  EXPECT_EQ(v.dword(), 12u);
  reread.query("Servers", v);
  EXPECT_THAT(*v.strings(), ElementsAre("alpha", "béta", "gamma"));
  // An expandable string comes back with its variable still unexpanded, and asking a text value
  // for a number gives nothing.
  reread.query("Path", v);
  EXPECT_EQ(v.text(), "%CVD_ROOT%\\mibs");
  EXPECT_EQ(v.dword(), std::nullopt);
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirOrder) {
  bool created = false;
  Key key;
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, "Software\\Halcyra\\Corvida", access::kAllAccess,
                               key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  // Differs from the first path only in case, so it must find the key made above. created still
  // holds true from that call, so createKey has to set it to false.
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, "SOFTWARE\\HALCYRA\\corvida", access::kAllAccess,
                               key, &created),
            kErrorSuccess);
  EXPECT_FALSE(created);

  key.set("Version", Value::String("3.0"));
  key.set("DBPath", Value::String("/var/db"));
  key.set("version", Value::String("3.1"));  // the same value, rewritten in place
  std::vector<NamedValue> values;
  ASSERT_EQ(key.values(values), kErrorSuccess);
  ASSERT_EQ(values.size(), 2u);
  // The value keeps its first spelling and its place ahead of DBPath; only the data is new.
  EXPECT_EQ(values[0].name, "Version");
  EXPECT_EQ(values[0].value.text(), "3.1");
  EXPECT_EQ(values[1].name, "DBPath");

  // Made out of order to show that subkeys come back sorted without regard to case. Plain byte
  // order would put "Corvida" before "beta".
  for (const char* name : {"zeta", "Alpha", "beta"})
    Create(std::string("Software\\Halcyra\\") + name);
  Key parent;
  // SplitKeyPath drops one trailing backslash. The key's name further down follows the spelling of
  // this call, not the "Software\Halcyra" it was created with.
  ASSERT_EQ(registry.openKey(Hive::LocalMachine, "software\\halcyra\\", access::kRead, parent),
            kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(parent.subkeys(names), kErrorSuccess);
  EXPECT_THAT(names, ElementsAre("Alpha", "beta", "Corvida", "zeta"));
  EXPECT_EQ(parent.name(), "HKEY_LOCAL_MACHINE\\software\\halcyra");
}

TEST_F(RegistryTest, MissingKeysValuesAndBadNamesGiveClearResults) {
  Key key = Create(kManager);
  Key missing;
  Value value;
  // The failed open leaves the handle closed, and the query through it below must answer with an
  // invalid handle.
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, "SOFTWARE\\Nobody", access::kRead, missing),
            kErrorFileNotFound);
  EXPECT_FALSE(missing.isOpen());
  EXPECT_EQ(key.query("NoSuchValue", value), kErrorFileNotFound);
  EXPECT_EQ(key.deleteValue("NoSuchValue"), kErrorFileNotFound);
  EXPECT_EQ(missing.query("x", value), kErrorInvalidHandle);
  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "SOFTWARE\\Nobody"), kErrorFileNotFound);

  // An empty name, in the middle or at the start, is a bad path name. A name of 256 characters,
  // one more than is accepted below, or one with a NUL in it is an invalid parameter. The text
  // with the NUL is given its length of 3, as it would otherwise end after "a".
  const struct {
    std::string path;
    long result;
  } paths[] = {
      {"SOFTWARE\\\\Halcyra", kErrorBadPathname},
      {"\\SOFTWARE", kErrorBadPathname},
      {std::string(256, 'k'), kErrorInvalidParameter},
      {std::string("a\0b", 3), kErrorInvalidParameter},
  };
  for (const auto& c : paths)
    EXPECT_EQ(registry.createKey(Hive::LocalMachine, c.path, access::kAllAccess, missing),
              c.result);
  EXPECT_EQ(
      registry.createKey(Hive::LocalMachine, std::string(255, 'k'), access::kAllAccess, missing),
      kErrorSuccess);
  EXPECT_EQ(key.set(std::string(kMaxValueNameLength + 1, 'v'), Value::Dword(1)),
            kErrorInvalidParameter);
}

// Two handles to the same key, each held to the rights it was opened with. The writer may not
// query, yet its change from 1000 to 2000 is seen by the reader, which was opened before it.
TEST_F(RegistryTest, HandlesOnlyDoWhatTheirAccessAllows) {
  Create(kManager).set("MaxViewTraps", Value::Dword(1000));
  Key reader, writer;
  ASSERT_EQ(registry.openKey(Hive::LocalMachine, kManager, access::kRead, reader), kErrorSuccess);
  ASSERT_EQ(registry.openKey(Hive::LocalMachine, kManager, access::kSetValue, writer),
            kErrorSuccess);
  Value value;
  std::vector<std::string> names;
  EXPECT_EQ(reader.set("MaxViewTraps", Value::Dword(5)), kErrorAccessDenied);
  EXPECT_EQ(reader.deleteValue("MaxViewTraps"), kErrorAccessDenied);
  EXPECT_EQ(writer.query("MaxViewTraps", value), kErrorAccessDenied);
  EXPECT_EQ(writer.subkeys(names), kErrorAccessDenied);
  EXPECT_EQ(writer.set("MaxViewTraps", Value::Dword(2000)), kErrorSuccess);
  EXPECT_EQ(reader.query("MaxViewTraps", value), kErrorSuccess);
  EXPECT_EQ(value.dword(), 2000u);
}

TEST_F(RegistryTest, QueryRefusesAValueLargerThanTheCallersBuffer) {
  Key key = Create(kManager);
  key.set("Fits", Value::String(std::string(1023, 'x')));     // 1024 bytes with its NUL
  key.set("TooLong", Value::String(std::string(1024, 'x')));  // 1025 bytes
  Value value;
  EXPECT_EQ(key.query("Fits", value, 1024), kErrorSuccess);
  EXPECT_EQ(value.data.size(), 1024u);
  // One byte over the limit. The type is still reported, but the data is emptied and not cut
  // short: value held the 1024 bytes of the query before, and none of them may remain.
  EXPECT_EQ(key.query("TooLong", value, 1024), kErrorMoreData);
  EXPECT_EQ(value.type, ValueType::String);
  EXPECT_TRUE(value.data.empty());
}

TEST_F(RegistryTest, KeyWithSubkeysIsDeletedOnlyRecursively) {
  Create("SOFTWARE\\Halcyra\\Corvida").set("DBPath", Value::String("/db"));
  Key manager = Create(kManager);
  manager.set("KxVersion", Value::String("3"));

  // Refused because Corvida and Marlowen lie below the key; the query that follows shows that the
  // refusal left the manager's value in place.
  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "SOFTWARE\\Halcyra"), kErrorAccessDenied);
  Value value;
  EXPECT_EQ(manager.query("KxVersion", value), kErrorSuccess);

  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "SOFTWARE\\Halcyra", true), kErrorSuccess);
  Key gone;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", access::kRead, gone),
            kErrorFileNotFound);
  // A handle to a deleted key says so, and writing through it does not bring the key back.
  EXPECT_EQ(manager.query("KxVersion", value), kErrorKeyDeleted);
  EXPECT_EQ(manager.set("KxVersion", Value::String("4")), kErrorKeyDeleted);
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, kManager, access::kRead, gone),
            kErrorFileNotFound);
  // A key made again under the same name starts empty.
  Key again = Create(kManager);
  // The new key has a new id, since AUTOINCREMENT does not hand out an old one again, so values
  // filed under the deleted key's id cannot appear here.
  EXPECT_EQ(again.query("KxVersion", value), kErrorFileNotFound);

  Create("SOFTWARE\\Leaf");
  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "SOFTWARE\\Leaf"), kErrorSuccess);
  // The empty path names the root of a hive. Neither root may be deleted: the first call is
  // refused without the recursive flag, the second in spite of it.
  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, ""), kErrorAccessDenied);
  EXPECT_EQ(registry.deleteKey(Hive::CurrentUser, "", true), kErrorAccessDenied);
}

// Both users work in one store file. A user's HKEY_CURRENT_USER is a child of HKEY_USERS that
// bears the user's name and is made when the store is opened to write. That is why bob can open
// his own root at once but does not find the key alice made.
TEST_F(RegistryTest, CurrentUserIsPerUserAndLocalMachineIsShared) {
  Create("Software\\Kestrion", Hive::CurrentUser).set("Left", Value::Dword(10));
  Create("SOFTWARE\\Halcyra", Hive::LocalMachine).set("Shared", Value::Dword(1));

  Registry bob = Registry::Open(root.path(), "bob");
  Key key;
  EXPECT_EQ(bob.openKey(Hive::CurrentUser, "Software\\Kestrion", access::kRead, key),
            kErrorFileNotFound);
  EXPECT_EQ(bob.openKey(Hive::CurrentUser, "", access::kRead, key), kErrorSuccess);
  EXPECT_EQ(bob.openKey(Hive::LocalMachine, "SOFTWARE\\Halcyra", access::kRead, key),
            kErrorSuccess);
  EXPECT_EQ(registry.openKey(Hive::CurrentUser, "Software\\Kestrion", access::kRead, key),
            kErrorSuccess);
  EXPECT_EQ(key.name(), "HKEY_CURRENT_USER\\Software\\Kestrion");
}

TEST_F(RegistryTest, UpdateKeepsChangesOnlyWhenTheBodySucceeds) {
  Key key = Create(kManager);
  key.set("RefCount", Value::Dword(1));
  // Makes one change through a handle opened earlier and one by creating a key, then returns an
  // error. Both changes must be undone, and the caller must get the body's own error back.
  long result = registry.update([&]() -> long {
    key.set("RefCount", Value::Dword(2));
    Create("SOFTWARE\\Partial");
    return kErrorAccessDenied;
  });
  EXPECT_EQ(result, kErrorAccessDenied);
  Value value;
  key.query("RefCount", value);
  EXPECT_EQ(value.dword(), 1u);
  Key partial;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, "SOFTWARE\\Partial", access::kRead, partial),
            kErrorFileNotFound);

  // Here the result of set is the result of the body, so success keeps the change.
  EXPECT_EQ(registry.update([&] { return key.set("RefCount", Value::Dword(3)); }), kErrorSuccess);
  key.query("RefCount", value);
  EXPECT_EQ(value.dword(), 3u);
}

// Two processes each add 1 to the same REG_DWORD 500 times; no increment may be lost.
TEST_F(RegistryTest, IncrementsFromTwoProcessesAreNeverLost) {
  Create(kManager).set("RefCount", Value::Dword(0));
  auto incrementer = [&] {
    // Opened after the fork, because an SQLite connection must not be carried from a parent into
    // its child.
    Registry mine = Registry::Open(root.path(), "alice");
    for (int i = 0; i < 500; ++i) {
      // The read and the write must share one update. As separate calls, both processes could read
      // 7 and both write 8, and one increment would be gone. Store::write starts with BEGIN
      // IMMEDIATE, so a transaction holds the write lock before its body reads anything.
      long result = mine.update([&]() -> long {
        Key key;
        Value value;
        if (long r = mine.openKey(Hive::LocalMachine, kManager, access::kAllAccess, key)) return r;
        if (long r = key.query("RefCount", value)) return r;
        return key.set("RefCount", Value::Dword(*value.dword() + 1));
      });
      // Any error, a lock waited for too long included, ends the child with 1, which the parent
      // checks for.
      if (result != kErrorSuccess) return 1;
    }
    return 0;
  };
  // InChild would wait for the first child before the second could start. Forking both first lets
  // the two loops overlap.
  pid_t first = fork();
  if (first == 0) _exit(incrementer());
  pid_t second = fork();
  if (second == 0) _exit(incrementer());
  for (pid_t pid : {first, second}) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Key key;
  Value value;
  ASSERT_EQ(registry.openKey(Hive::LocalMachine, kManager, access::kRead, key), kErrorSuccess);
  ASSERT_EQ(key.query("RefCount", value), kErrorSuccess);
  EXPECT_EQ(value.dword(), 1000u);
}

TEST_F(RegistryTest, ChangeCountMovesWhenAnyProcessCommits) {
  Key key = Create(kManager);
  key.set("KxActionUpdate", Value::Dword(0));
  Value value;
  // With no commit in between, two calls must give the same count; a caller can then compare
  // counts to see whether to read again.
  const std::uint64_t before = registry.changeCount();
  EXPECT_EQ(registry.changeCount(), before);
  key.query("KxActionUpdate", value);
  EXPECT_EQ(registry.changeCount(), before) << "a read is no change";

  // This commit comes from another connection, so it is SQLite's data_version that moves in
  // Store::changeCount, not the count of local commits.
  int child = InChild([&] {
    Registry other = Registry::Open(root.path(), "alice");
    Key k;
    if (other.openKey(Hive::LocalMachine, kManager, access::kSetValue, k)) return 1;
    return k.set("KxActionUpdate", Value::Dword(1)) == kErrorSuccess ? 0 : 1;
  });
  ASSERT_EQ(child, 0);
  const std::uint64_t afterOther = registry.changeCount();
  EXPECT_GT(afterOther, before);
  ASSERT_EQ(key.query("KxActionUpdate", value), kErrorSuccess);
  EXPECT_EQ(value.dword(), 1u) << "the other process's write is seen by the next read";

  // A connection's own commit does not move its data_version; localCommits_ makes the sum grow
  // instead.
  key.set("KxActionUpdate", Value::Dword(0));
  EXPECT_GT(registry.changeCount(), afterOther);
}

// The parameter names what lies in the store's place: "garbage" is a file that is no database,
// "damaged-page" a store with part of its content overwritten, and "foreign" a sound SQLite file
// with a table of its own.
class DamagedStoreTest : public ::testing::TestWithParam<std::string> {};

// A store file that is not ours or is damaged is reported and left exactly as it was.
TEST_P(DamagedStoreTest, IsReportedAndLeftForInspection) {
  TempDir root;
  const auto file = root / Registry::kFileName;
  const std::string& setup = GetParam();
  if (setup == "garbage") {
    std::ofstream(file, std::ios::binary) << std::string(8192, '\x5a');
  } else {
    // A healthy store whose first table page is then overwritten, or another program's file.
    {
      // The block closes the store before its file is touched. When the last connection closes,
      // SQLite moves the write-ahead log into the main file, so the pages to be damaged are really
      // there.
      Registry healthy = Registry::Open(root.path(), "alice");
      Key key;
      healthy.createKey(Hive::LocalMachine, kManager, access::kAllAccess, key);
      // About 20 KB of values, so that the bytes overwritten below lie well inside the file.
      for (int i = 0; i < 200; ++i)
        key.set("Value" + std::to_string(i), Value::String(std::string(100, 'v')));
    }
    if (setup == "foreign") {
      std::filesystem::remove(file);
      // The log and its index belong to the store just removed and must not be left beside the new
      // database of the same name.
      std::filesystem::remove(root / "registry.db-wal");
      std::filesystem::remove(root / "registry.db-shm");
      // The new file holds a table but has an application_id of 0, so checkSchema takes it neither
      // for an empty file nor for a store, and answers kErrorBadDb although nothing in it is
      // damaged.
      ASSERT_EQ(std::system(("sqlite3 " + cvd::testing::ShellQuote(file.string()) +
                             " 'CREATE TABLE t(x); INSERT INTO t VALUES(1);'")
                                .c_str()),
                0);
    } else {
      std::fstream damage(file, std::ios::binary | std::ios::in | std::ios::out);
      // The first 4096 bytes stay whole, the SQLite header among them. The file is still taken for
      // a database, and the damage has to be found by the check of its pages.
      damage.seekp(4096 + 0);
      damage << std::string(4096, '\x5a');
    }
  }
  // Read before the store is opened and compared at the very end, so a write by Open or by one of
  // the refused calls would show.
  const std::string before = ReadBytes(file);

  Registry registry = Registry::Open(root.path(), "alice");
  EXPECT_EQ(registry.status(), kErrorBadDb);
  EXPECT_THAT(registry.statusText(), ::testing::HasSubstr(file.string()));
  Key key;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, kManager, access::kRead, key), kErrorBadDb);
  EXPECT_EQ(registry.createKey(Hive::LocalMachine, "SOFTWARE\\New", access::kAllAccess, key),
            kErrorBadDb);
  EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "SOFTWARE", true), kErrorBadDb);
  EXPECT_EQ(ReadBytes(file), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, DamagedStoreTest,
                         ::testing::Values("garbage", "damaged-page", "foreign"));

// A store that is no file of one name, put in place by someone who may write its folder, is
// refused, to write and to read: nothing is written where it leads, nor made there.
class PlantedStoreTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PlantedStoreTest, IsRefusedAndWhatItLeadsToKeepsItsBytes) {
  TempDir root;
  // A folder of its own for the target, so that a journal or log made beside it can be told from
  // files in the store's folder.
  TempDir elsewhere;
  const auto file = root / Registry::kFileName;
  const auto target = elsewhere / "target";
  const std::string& planted = GetParam();
  // The dangling link gets no target at all. The plain link leads to an empty file, which SQLite
  // would accept as a new database and fill.
  if (planted != "dangling link") std::ofstream(target) << (planted == "hard link" ? "text" : "");
  if (planted == "hard link")
    std::filesystem::create_hard_link(target, file);
  else
    std::filesystem::create_symlink(target, file);

  // Store::openFile refuses both ways of opening before SQLite sees the file. lstat looks at the
  // entry itself: a symbolic link is no regular file, and a hard link brings the number of names
  // to 2.
  for (bool toRead : {false, true}) {
    Registry registry = toRead ? Registry::OpenToRead(root.path(), "alice")
                               : Registry::Open(root.path(), "alice");
    EXPECT_EQ(registry.status(), kErrorAccessDenied) << (toRead ? "to read" : "to write");
    EXPECT_THAT(registry.statusText(), ::testing::HasSubstr(file.string()));
    Key key;
    EXPECT_NE(registry.createKey(Hive::LocalMachine, kManager, access::kAllAccess, key),
              kErrorSuccess);
  }
  // Creating a store through a dangling link would make its target, so here the target must still
  // be missing.
  if (planted == "dangling link")
    EXPECT_FALSE(std::filesystem::exists(target));
  else
    EXPECT_TRUE(ReadBytes(target) == (planted == "hard link" ? "text" : ""))
        << "the file it leads to was written";
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere.path()))
    EXPECT_EQ(entry.path(), target) << "nothing is made beside what the store leads to";
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedStoreTest,
                         ::testing::Values("link", "dangling link", "hard link"),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a test's
                           // name, so "dangling link" becomes "dangling_link".
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(RegistryMachine, UsesTheFolderNamedByCvdRoot) {
  TempDir root;
  cvd::testing::ScopedEnv env(Registry::kRootVariable, root.path().string());
  EXPECT_EQ(Registry::DefaultRoot(), root.path());
  // An empty variable counts as naming no folder, so DefaultRoot falls back to kDefaultRoot.
  cvd::testing::ScopedEnv unset(Registry::kRootVariable, "");
  EXPECT_EQ(Registry::DefaultRoot(), Registry::kDefaultRoot);
}

}  // namespace
