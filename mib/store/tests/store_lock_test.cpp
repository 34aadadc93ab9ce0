// The writers' lock of a store file: readers never wait for it, other users cannot take it, and
// a writer that finds it held says the store is busy instead of waiting on.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/store_codec.h"
#include "mib/store/store_file.h"
#include "mib/store/tests/store_fixture.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cvd::testing::TempDir;
using testing::StatusOf;
using testing::WriterLockHeld;

// Users of the test: another user of the machine, and an administrator who is not root (a
// member of the administrators' group, which owns the installed program folder).
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr uid_t kAdministrator = 4243;
constexpr gid_t kAdministrators = 4242;

// Runs `work` in a child process as `uid` with the one group `gid`; its exit code is what
// `work` returns.
pid_t RunAs(uid_t uid, gid_t gid, const std::function<int()>& work) {
  pid_t child = fork();
  if (child != 0) return child;
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(100);
  _exit(work());
}

// The child's exit code once it has ended; -1 when it is still busy after a wait far longer
// than it needs (it is then killed: blocked on a lock).
int ExitCodeOf(pid_t child) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended{pidfd, POLLIN, 0};
  bool done = pidfd >= 0 && poll(&ended, 1, 20'000) == 1;
  if (pidfd >= 0) close(pidfd);
  if (!done) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another user's process that takes every lock on the store that it can take and holds them
// until it is let go: the folder's flock, the store file's flock and a read lock on it. It
// must not be able to open the writers' lock file at all.
class OtherUsersLocks {
 public:
  explicit OtherUsersLocks(const fs::path& storeFile) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
    child_ = RunAs(kNobody, kNogroup, [&] {
      close(ready[0]);
      close(release[1]);
      int folder = open(storeFile.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
      int store = open(storeFile.c_str(), O_RDONLY);
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      char took = 0;
      if (folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) == 0) took |= 1;
      if (store >= 0 && ::flock(store, LOCK_EX | LOCK_NB) == 0) took |= 2;
      if (store >= 0 && fcntl(store, F_SETLK, &lock) == 0) took |= 4;
      for (int mode : {O_RDONLY, O_RDWR}) {
        if (open(StoreLockPath(storeFile).c_str(), mode) >= 0) took |= 8;
      }
      if (write(ready[1], &took, 1) != 1) return 1;
      char ignored;
      return read(release[0], &ignored, 1) == 0 ? 0 : 1;  // until the test closes its end
    });
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    if (read(ready[0], &took_, 1) != 1) took_ = -1;
    close(ready[0]);
  }
  ~OtherUsersLocks() {
    close(release_);
    ExitCodeOf(child_);
  }
  bool heldEveryLockItCould() const { return took_ == (1 | 2 | 4); }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  char took_ = 0;
};

TEST(StoreLock, OtherUsersHoldingWhatLocksTheyCanStopNeitherAReaderNorAWriter) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  TempDir dir(cvd::testing::Reach::OtherAccounts);
  // The installed program folder: the administrators' group's, setgid, readable by everyone.
  ASSERT_EQ(chown(dir.path().c_str(), 0, kAdministrators), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 02775), 0);
  const fs::path file = dir / "mymibs.bin";
  // The lock file shuts out other users whatever the umask of the writer that made it.
  mode_t umaskBefore = umask(0);
  SaveStoreFile(file, *testing::MinimalStore());
  umask(umaskBefore);
  struct stat lock {};
  EXPECT_EQ(stat((dir / "mymibs.bin.lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0640u);
  EXPECT_EQ(lock.st_gid, kAdministrators);

  {
    OtherUsersLocks other(file);
    ASSERT_TRUE(other.heldEveryLockItCould());
    // The receiver's load at its start (LoadReceiverStore reads the store file this way), a
    // writer that is root, and an administrator, who can only read the lock file.
    auto load = [&] { return LoadStoreFile(file)->root->name == "iso" ? 0 : 1; };
    auto save = [&] { return StatusOf([&] { SaveStoreFile(file, *testing::SampleStore()); }); };
    auto change = [&] {
      std::unique_ptr<_MIB_LIST> store = LoadStoreFile(file);
      store->communities.push_back({2, "monitor"});
      return StatusOf([&] { SaveStoreFile(file, *store); });
    };
    EXPECT_EQ(ExitCodeOf(RunAs(0, 0, load)), 0);
    EXPECT_EQ(ExitCodeOf(RunAs(0, 0, save)), MP_SUCCESS);
    EXPECT_EQ(ExitCodeOf(RunAs(kAdministrator, kAdministrators, change)), MP_SUCCESS);
  }
  EXPECT_EQ(LoadStoreFile(file)->communities.back().name, "monitor");
}

// Another writer holds the lock, as a window does while its save runs: a save or a put-back of
// a backup gives up after its wait (none here, then a short one) and touches nothing.
TEST(StoreLock, AWriterThatFindsTheLockHeldSaysBusyAndWritesNothing) {
  TempDir dir;
  const fs::path file = dir / "mymibs.bin";
  SaveStoreFile(file, *testing::MinimalStore());
  const std::vector<std::uint8_t> saved = ReadWholeFile(file);
  const fs::path backup = StoreBackupPath(file);
  {
    WriterLockHeld otherWriter(file);
    for (std::chrono::milliseconds wait : {0ms, 30ms}) {
      EXPECT_EQ(StatusOf([&] { SaveStoreFile(file, *testing::SampleStore(), nullptr, wait); }),
                MP_STORE_BUSY);
    }
    EXPECT_EQ(ReadWholeFile(file), saved);
    EXPECT_FALSE(fs::exists(backup));

    fs::remove(file);
    WriteFileAtomically(backup, saved);
    EXPECT_EQ(StatusOf([&] { RestoreStoreBackup(backup, file, 0ms); }), MP_STORE_BUSY);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(backup));
  }
  RestoreStoreBackup(backup, file, 0ms);
  EXPECT_EQ(ReadWholeFile(file), saved);
  SaveStoreFile(file, *testing::SampleStore(), nullptr, 0ms);
  EXPECT_EQ(ReadWholeFile(file), SerializeStore(*testing::SampleStore()));
}

}  // namespace
}  // namespace cvd::mib
