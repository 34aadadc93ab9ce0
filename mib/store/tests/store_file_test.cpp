#include "mib/store/store_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST(StoreFile, SaveThenLoadKeepsTheStoreAndLeavesOnlyTheStoreFile) {
  TempDir dir;
  fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::SampleStore());
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"mymibs.bin"});
  EXPECT_EQ(ReadWholeFile(file), SerializeStore(*testing::SampleStore()));

  // A second save goes over the first and keeps the file's permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto store = LoadStoreFile(file);
  store->communities.push_back({3, "monitor"});
  SaveStoreFile(file, *store);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"mymibs.bin"});
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(LoadStoreFile(file)->communities.back().name, "monitor");
}

TEST(StoreFile, BackupLeftBesideTheStoreReplacesItAtTheNextLoad) {
  TempDir dir;
  fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::SampleStore());
  Bytes older = SerializeStore(*testing::MinimalStore());
  WriteFileAtomically(StoreBackupPath(file), older);
  EXPECT_EQ(StoreBackupPath(file), dir / "mymibs.bin.bak");

  auto store = LoadStoreFile(file);
  EXPECT_TRUE(store->modules.empty()) << "the backup's store was read";
  EXPECT_EQ(ReadWholeFile(file), older);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"mymibs.bin"});

  // A backup that is not a whole store is not put over a good store file.
  std::ofstream(StoreBackupPath(file)) << "damaged";
  EXPECT_TRUE(LoadStoreFile(file)->modules.empty());
  EXPECT_EQ(ReadWholeFile(file), older);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"mymibs.bin", "mymibs.bin.bak"}));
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
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"mymibs.bin"});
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
  // The backup of the old file stays, as after any failed save; it holds the same store.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"mymibs.bin", "mymibs.bin.bak"}));
  EXPECT_EQ(ReadWholeFile(StoreBackupPath(file)), saved);
  EXPECT_EQ(LoadStoreFile(file)->root->name, "iso");
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"mymibs.bin"});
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
