#include "mib/store/store_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"
#include "mib/store/tests/store_fixture.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using cvd::testing::TempDir;
using testing::StatusOf;

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(StoreFile, SaveThenLoadKeepsTheStoreAndLeavesOnlyTheStoreFileAndItsLock) {
  TempDir dir;
  fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::SampleStore());
  const std::set<std::string> storeAndLock{"mymibs.bin", "mymibs.bin.lock"};
  EXPECT_EQ(FilesIn(dir.path()), storeAndLock);
  EXPECT_EQ(ReadWholeFile(file), SerializeStore(*testing::SampleStore()));

  // A second save goes over the first and keeps the file's permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto store = LoadStoreFile(file);
  store->communities.push_back({3, "monitor"});
  SaveStoreFile(file, *store);
  EXPECT_EQ(FilesIn(dir.path()), storeAndLock);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(LoadStoreFile(file)->communities.back().name, "monitor");
}

// What a store file's folder holds and each file's bytes.
std::map<std::string, Bytes> Folder(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename()] = ReadWholeFile(entry.path());
  }
  return files;
}

// A save that did not finish never changed the store file (it is replaced by a rename), and a
// recompile changes only the store in memory: a backup left beside the store file is no newer
// than the file. So a load reads the backup only in place of a store file that is missing or
// damaged, and writes nothing; a writer puts the backup back, under the lock, only over such a
// store file, and deletes it beside a whole one.
TEST(StoreFile, ABackupIsUsedOnlyInPlaceOfAMissingOrDamagedStore) {
  const Bytes newer = SerializeStore(*testing::SampleStore());
  const Bytes older = SerializeStore(*testing::MinimalStore());
  const Bytes damaged(newer.begin(), newer.begin() + 100);
  struct Case {
    const char* name;
    std::optional<Bytes> store, backup;
    MP_STATUS loaded;
    std::size_t modules;  // of the store the load read
    MP_STATUS restored;
    std::optional<Bytes> storeAfter;  // the store file after the put-back
  } cases[] = {
      {"a newer store", newer, older, MP_SUCCESS, 3, MP_SUCCESS, newer},
      {"no store", std::nullopt, older, MP_SUCCESS, 0, MP_SUCCESS, older},
      {"a damaged store", damaged, older, MP_SUCCESS, 0, MP_SUCCESS, older},
      {"a damaged store and backup", damaged, damaged, MP_READ_FAILED, 0, MP_READ_FAILED, damaged},
      {"no store, a damaged backup", std::nullopt, damaged, MP_FILE_NOT_ACCESSIBLE, 0,
       MP_READ_FAILED, std::nullopt},
      {"no backup", newer, std::nullopt, MP_SUCCESS, 3, MP_FILE_NOT_ACCESSIBLE, newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "mymibs.bin", backup = StoreBackupPath(file);
    if (c.store) WriteFileAtomically(file, *c.store);
    if (c.backup) WriteFileAtomically(backup, *c.backup);
    const std::map<std::string, Bytes> before = Folder(dir.path());
    StoreFileSeen seen;
    std::unique_ptr<_MIB_LIST> store;
    EXPECT_EQ(StatusOf([&] { store = LoadStoreFile(file, &seen); }), c.loaded);
    if (store) {
      EXPECT_EQ(store->modules.size(), c.modules);
    }
    // What was seen is the store file, so that a save may replace a missing or damaged one.
    EXPECT_EQ(seen.digest.has_value(), c.store.has_value());
    EXPECT_EQ(Folder(dir.path()), before);

    EXPECT_EQ(StatusOf([&] { RestoreStoreBackup(backup, file); }), c.restored);
    EXPECT_EQ(fs::exists(file), c.storeAfter.has_value());
    if (c.storeAfter && fs::exists(file)) {
      EXPECT_EQ(ReadWholeFile(file), *c.storeAfter);
    }
    EXPECT_EQ(fs::exists(backup), c.backup && c.restored != MP_SUCCESS);
  }
  EXPECT_EQ(StoreBackupPath("x/mymibs.bin"), "x/mymibs.bin.bak");
}

TEST(StoreFile, StoreThatCannotBeWrittenLeavesTheOldFileAsItWas) {
  TempDir dir;
  fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::SampleStore());
  Bytes saved = ReadWholeFile(file);

  auto broken = testing::SampleStore();
  broken->root->firstChild->definitions.clear();
  EXPECT_EQ(StatusOf([&] { SaveStoreFile(file, *broken); }), MP_GENERAL_ERROR);
  EXPECT_EQ(ReadWholeFile(file), saved);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"mymibs.bin", "mymibs.bin.lock"}));
}

TEST(StoreFile, WriteThatFailsHalfwayLeavesTheOldFileAndNoPartialFile) {
  TempDir dir;
  fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::MinimalStore());
  Bytes saved = ReadWholeFile(file);

  // A file size limit that the backup fits under and the larger store does not.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = saved.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  MP_STATUS status = StatusOf([&] { SaveStoreFile(file, *testing::SampleStore()); });
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_EQ(status, MP_WRITE_FAILED);
  EXPECT_EQ(ReadWholeFile(file), saved);
  // The backup of the old file stays, as after any failed save; it holds the same store. A
  // load reads the store file and leaves the backup; the next save that goes through takes it.
  const std::set<std::string> withBackup{"mymibs.bin", "mymibs.bin.bak", "mymibs.bin.lock"};
  EXPECT_EQ(FilesIn(dir.path()), withBackup);
  EXPECT_EQ(ReadWholeFile(StoreBackupPath(file)), saved);
  EXPECT_EQ(LoadStoreFile(file)->root->name, "iso");
  EXPECT_EQ(FilesIn(dir.path()), withBackup);
  SaveStoreFile(file, *testing::MinimalStore());
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"mymibs.bin", "mymibs.bin.lock"}));
}

TEST(StoreFile, FilesThatCannotBeOpenedAreNotAccessible) {
  TempDir dir;
  EXPECT_EQ(StatusOf([&] { LoadStoreFile(dir / "missing.bin"); }), MP_FILE_NOT_ACCESSIBLE);
  EXPECT_EQ(StatusOf([&] { LoadStoreFile(dir.path()); }), MP_FILE_NOT_ACCESSIBLE);
  EXPECT_EQ(
      StatusOf([&] { SaveStoreFile(dir / "no-folder" / "mymibs.bin", *testing::MinimalStore()); }),
      MP_FILE_NOT_ACCESSIBLE);
  EXPECT_TRUE(FilesIn(dir.path()).empty());

  std::ofstream(dir / "text.bin") << "not a store";
  EXPECT_EQ(StatusOf([&] { LoadStoreFile(dir / "text.bin"); }), MP_READ_FAILED);
}

}  // namespace
}  // namespace cvd::mib
