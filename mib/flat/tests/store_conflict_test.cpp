// Two MIB compiler windows on one store file: a save never overwrites what another writer
// saved after this window read the file, and never waits long for another writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mib/flat/flat_mib.h"
#include "mib/store/atomic_file.h"
#include "mib/store/store_file.h"
#include "mib/store/tests/store_fixture.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> ModulesOf(const fs::path& file) {
  std::vector<std::string> names;
  std::unique_ptr<_MIB_LIST> store = LoadStoreFile(file);
  for (const _MIB_MODULE& module : store->modules) names.push_back(module.name);
  return names;
}

// A window's store: saves never restart services; every question the save asks is counted.
class Window {
 public:
  explicit Window(std::chrono::milliseconds lockWait = kStoreLockWait)
      : flat_([](const std::string&, bool) { return true; }, lockWait) {
    flat_.SetPrompt({&Count, this});
  }
  FlatMib& operator*() { return flat_; }
  FlatMib* operator->() { return &flat_; }
  int questions = 0;

 private:
  static int Count(void*, const char*, const char*, unsigned int, void* context) {
    ++static_cast<Window*>(context)->questions;
    return MP_PROMPT_IDNO;
  }
  FlatMib flat_;
};

class StoreConflictTest : public ::testing::Test {
 protected:
  void SetUp() override { SaveStoreFile(file_, *testing::SampleStore()); }

  cvd::testing::TempDir dir_;
  fs::path file_ = dir_ / "mymibs.bin";
};

TEST_F(StoreConflictTest, TheSecondSaveIsRefusedAndTheFirstSaveIsKept) {
  Window a, b;
  ASSERT_EQ(a->LoadMibs(file_), MP_SUCCESS);
  ASSERT_EQ(b->LoadMibs(file_), MP_SUCCESS);

  ASSERT_EQ(a->RemoveMib("ACME-MIB"), 0);
  ASSERT_EQ(a->SaveMibs(file_, nullptr), MP_SUCCESS);
  const std::vector<std::uint8_t> saved = ReadWholeFile(file_);
  EXPECT_EQ(a.questions, 1);

  // b read the file before a saved: its save would bring ACME-MIB back and lose a's delete.
  ASSERT_EQ(b->RemoveMib("SYSTEM-MIB"), 0);
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_STORE_CHANGED);
  EXPECT_TRUE(ReadWholeFile(file_) == saved) << "the file is a's save";
  EXPECT_EQ(b.questions, 0) << "no restart is offered for a save that wrote nothing";
  EXPECT_FALSE(fs::exists(StoreBackupPath(file_)));
  // Refused again until b reads the file again; then its next change is saved over a's.
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_STORE_CHANGED);
  ASSERT_EQ(b->LoadMibs(file_), MP_SUCCESS);
  ASSERT_EQ(b->RemoveMib("SYSTEM-MIB"), 0);
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_SUCCESS);
  EXPECT_EQ(ModulesOf(file_), std::vector<std::string>{"BASE-SMI"});

  // A window's own saves follow one another: each is what it read last.
  ASSERT_EQ(b->RemoveMib("BASE-SMI"), 0);
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_SUCCESS);
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_SUCCESS);
}

TEST_F(StoreConflictTest, AStoreFileMadeByAnotherWriterIsNotOverwritten) {
  fs::remove(file_);
  Window a, b;
  EXPECT_EQ(a->LoadMibs(file_), MP_FILE_NOT_ACCESSIBLE);
  EXPECT_EQ(b->LoadMibs(file_), MP_FILE_NOT_ACCESSIBLE);
  SaveStoreFile(file_, *testing::SampleStore());  // mosy's caller, or another user
  const std::vector<std::uint8_t> theirs = ReadWholeFile(file_);

  // b compiled modules of its own meanwhile (here: read from another file).
  SaveStoreFile(dir_ / "compiled.bin", *testing::MinimalStore());
  ASSERT_EQ(b->LoadMibs(dir_ / "compiled.bin"), MP_SUCCESS);
  EXPECT_EQ(b->SaveMibs(file_, nullptr), MP_STORE_CHANGED);
  EXPECT_TRUE(ReadWholeFile(file_) == theirs) << "the file is the other writer's";

  // A file removed behind the window's back holds nothing to lose: the save writes it anew.
  ASSERT_EQ(a->LoadMibs(file_), MP_SUCCESS);
  fs::remove(file_);
  EXPECT_EQ(a->SaveMibs(file_, nullptr), MP_SUCCESS);
  EXPECT_TRUE(ReadWholeFile(file_) == theirs) << "a's store, written anew";
}

TEST_F(StoreConflictTest, OtherFilesReadAndWrittenLeaveTheStoreFilesCheckAsItWas) {
  // A window may save its store to another file and read it back, and it keeps a copy of its
  // store in memory while it recompiles, which it may put back; the store file is still
  // checked against what the window read of it.
  Window a;
  ASSERT_EQ(a->LoadMibs(file_), MP_SUCCESS);
  const fs::path other = dir_ / "other.bin";
  ASSERT_EQ(a->SaveMibs(other, nullptr), MP_SUCCESS);
  ASSERT_EQ(a->LoadMibs(other), MP_SUCCESS);
  ASSERT_EQ(a->KeepStore(), 0);
  ASSERT_EQ(a->RemoveMib("ACME-MIB"), 0);
  ASSERT_EQ(a->PutBackKeptStore(), 0);
  auto theirs = testing::SampleStore();
  theirs->modules.pop_back();
  SaveStoreFile(file_, *theirs);
  EXPECT_EQ(a->SaveMibs(file_, nullptr), MP_STORE_CHANGED);
  EXPECT_EQ(ModulesOf(file_), (std::vector<std::string>{"BASE-SMI", "SYSTEM-MIB"}));
}

// Another writer holds the store file's lock (a window in the middle of its save): the save
// says the store is busy once its wait is over, writes nothing and asks nothing; the same
// changes are saved once the other writer is done.
TEST_F(StoreConflictTest, ASaveWhileAnotherWriterHoldsTheLockSaysBusy) {
  Window a(0ms);
  ASSERT_EQ(a->LoadMibs(file_), MP_SUCCESS);
  ASSERT_EQ(a->RemoveMib("ACME-MIB"), 0);
  const std::vector<std::uint8_t> before = ReadWholeFile(file_);
  {
    testing::WriterLockHeld otherWriter(file_);
    EXPECT_EQ(a->SaveMibs(file_, nullptr), MP_STORE_BUSY);
    EXPECT_TRUE(ReadWholeFile(file_) == before);
    EXPECT_EQ(a.questions, 0);
  }
  EXPECT_EQ(a->SaveMibs(file_, nullptr), MP_SUCCESS);
  EXPECT_EQ(ModulesOf(file_), (std::vector<std::string>{"BASE-SMI", "SYSTEM-MIB"}));
  EXPECT_EQ(a.questions, 1);
}

// Two windows' turns for mosy's run and the compile in one folder: the second waits for the
// first, painting meanwhile, and takes its turn once the first ends it; a window that finds
// the turn held for all of its wait is told so. The lock file is made once and stays.
TEST_F(StoreConflictTest, ACompileTurnWaitsForAnotherWindowsTurn) {
  auto noServices = [](const std::string&, bool) { return true; };
  FlatMib a(noServices, kStoreLockWait, 0ms), b(noServices, kStoreLockWait, 10s);
  int looks = 0;
  b.SetWaitCallback([&] {
    if (++looks == 3) a.EndCompile();
  });
  ASSERT_EQ(a.BeginCompile(dir_.path()), 0);
  const fs::path lockFile = dir_ / "mymibs.def.lock";
  ASSERT_TRUE(fs::exists(lockFile));
  EXPECT_EQ(fs::status(lockFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_EQ(b.BeginCompile(dir_.path()), 0);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(a.BeginCompile(dir_.path()), MP_STORE_BUSY);
  b.EndCompile();
  EXPECT_EQ(a.BeginCompile(dir_.path()), 0);
  a.EndCompile();
  EXPECT_TRUE(fs::exists(lockFile));

  EXPECT_EQ(a.BeginCompile(dir_ / "missing"), MP_FILE_NOT_ACCESSIBLE);
}

}  // namespace
}  // namespace cvd::mib
