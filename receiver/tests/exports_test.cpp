// libtrapsink.so as the receiver host binds it: by name, through dlopen.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "testsupport/temp_dir.h"

namespace cvd::receiver {
namespace {

// Reads the whole file in binary mode, so the text comparisons below are byte for byte. A file
// that cannot be opened gives an empty string rather than an error.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Loads the library afresh by name for each test. Nothing here closes it, so its state carries
// over between tests run in one process.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every undefined function at load, so a missing dependency fails here and
    // not at a later call. RTLD_LOCAL keeps the library's symbols out of the lookup of libraries
    // loaded afterwards.
    library_ = dlopen(TRAPSINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    // Runs even after a failed ASSERT in the test body, and before the members are destroyed, so
    // the process has left dir_ by the time dir_ goes away.
    if (!saved_.empty()) std::filesystem::current_path(saved_);
  }
  // F is a plain function type such as int(int). dlsym knows nothing of types, so each F must
  // match the exported signature exactly; the compiler cannot check it.
  template <typename F>
  F* Bind(const char* name) {
    void* symbol = dlsym(library_, name);
    // EXPECT, because a gtest ASSERT needs a function that returns void.
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F*>(symbol);
  }

  void* library_ = nullptr;
  cvd::testing::TempDir dir_;
  // Stays empty unless a test changes the current folder, which tells TearDown whether to go back.
  std::filesystem::path saved_;
};

TEST_F(ExportsTest, RegistersTheStartAndStopFunctions) {
  ModuleRegistrationInfo info{};
  ASSERT_EQ(Bind<int(ModuleRegistrationInfo*)>("cvdModuleRegistration")(&info), 1);
  EXPECT_STREQ(info.startFunction, "QwrxStartRxer");
  EXPECT_STREQ(info.stopFunction, "QwrxStopRxer");
  EXPECT_EQ(info.flags, -1);
  EXPECT_NE(dlsym(library_, "QwrxStartRxer"), nullptr);
  // Stopping without a start before it still answers kStatusStopped.
  EXPECT_EQ(Bind<int()>("QwrxStopRxer")(), kStatusStopped);
}

TEST_F(ExportsTest, SettersFillTheRecordThatCommitWritesIntoTheCurrentFolder) {
  // This points at the library's own record, not a copy: the archive check below sees a setter's
  // effect through it. The load-time values hold only while no earlier test in the process has
  // called a setter.
  QwrxConfig* config = Bind<QwrxConfig*()>("QwrxGetConfig")();
  ASSERT_NE(config, nullptr);
  // The load-time state: both sides and syslog on, nothing else set.
  EXPECT_EQ(config->qww, 1);
  EXPECT_EQ(config->kxw, 1);
  EXPECT_EQ(config->syslog, 1);
  EXPECT_EQ(config->trapsPort, 0);

  EXPECT_EQ(Bind<int(const char*, const char*)>("QwrxSetProductInfo")("Kestrion", "4.1"), 1);
  EXPECT_EQ(Bind<int(int, int)>("QwrxSetInfo")(162, 32001), 1);
  EXPECT_EQ(Bind<int(const char*)>("QwrxSetDbDSN")("cvddb"), 1);
  EXPECT_EQ(Bind<int(int, int)>("QwrxSetQwwDbInfo")(10, 6), 1);
  EXPECT_EQ(Bind<int(int, int)>("QwrxSetKxwDbInfo")(30, 24), 1);
  EXPECT_EQ(Bind<int(int)>("QwrxSetQwwAgtPingFreqMin")(15), 1);
  EXPECT_EQ(Bind<int(int)>("QwrxSetLogSize")(64), 1);
  EXPECT_EQ(Bind<int(int)>("QwrxSetDebug")(3), 1);
  EXPECT_EQ(Bind<int(int)>("QwrxSetQww")(0), 1);
  EXPECT_EQ(Bind<int(int)>("QwrxSetSyslog")(0), 1);
  EXPECT_EQ(Bind<int(bool)>("QwrxSetArchive")(true), 1);
  EXPECT_EQ(config->archive, 1);

  saved_ = std::filesystem::current_path();
  // The commit writes into the current folder, so the test moves into its own one first.
  std::filesystem::current_path(dir_.path());
  char folder[8] = "";
  EXPECT_EQ(Bind<int(char*)>("QwrxCommitConfig")(nullptr), 0);
  ASSERT_EQ(Bind<int(char*)>("QwrxCommitConfig")(folder), kStatusSuccess);
  EXPECT_STREQ(folder, ".");
  // Shows which argument lands where: 162 and 32001 become traps_port and port, the Qww pair 10
  // and 6 the evtlog days and hours, the Kxw pair 30 and 24 the traplog ones. Archive was set but
  // has no line in the file.
  EXPECT_EQ(ReadText(dir_ / "trapsink.ini"),
            "[Product]\nprod_name = Kestrion\nprod_ver = 4.1\n[End]\n\n[TrapSink]\n"
            "traps_port = 162\nsyslog_port = 0\nport = 32001\ndbname = cvddb\n"
            "traplog_days_to_keep = 30\nevtlog_days_to_keep = 10\napplog_days_to_keep = 0\n"
            "traplog_ackfreq_hrs = 24\nevtlog_ackfreq_hrs = 6\nqww_agent_ping_min = 15\n"
            "logsize = 64\ndebug = 3\nqww = 0\nkxw = 1\nsyslog = 0\nviewer_allow = \n[End]\n\n");

  QwrxConfig read{};
  ASSERT_EQ(Bind<int(const char*, QwrxConfig*)>("QwrxReadConfig")(".", &read), kStatusSuccess);
  EXPECT_EQ(read.trapsPort, 162);
  EXPECT_EQ(read.appDaysToKeep, 7);  // unset in the file's record: the default after reading
  EXPECT_EQ(Bind<int(const char*, QwrxConfig*)>("QwrxWriteConfig")(nullptr, &read),
            kStatusUnavailable);
}

TEST(LogRotationTest, MovesTheLogOntoTheBackupOnceItReachesTheLimit) {
  cvd::testing::TempDir dir;
  std::filesystem::path log = dir / "trapsinklog.txt";
  std::filesystem::path backup = dir / "trapsinklog.txt.bak";
  std::ofstream(backup) << "old backup";
  // One byte under the limit of 4096. The temporary stream closes at the end of the statement, so
  // the bytes are on disk before the rotation looks at the size.
  std::ofstream(log) << std::string(4095, 'a');
  RotateLog(log, backup, 4096);
  EXPECT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(ReadText(backup), "old backup");

  // Brings the log to exactly 4096 bytes: reaching the limit is enough, it need not be passed.
  std::ofstream(log, std::ios::app) << "b";
  RotateLog(log, backup, 4096);
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(ReadText(backup), std::string(4095, 'a') + "b");

  RotateLog(log, backup, 4096);  // no log: nothing happens
  std::ofstream(log) << std::string(10000, 'c');
  RotateLog(log, backup, 0);  // 0: never rotated
  EXPECT_TRUE(std::filesystem::exists(log));
}

// Others may put a link at the log's name or its backup's (the program folder is the
// administrators' group's): the rotation and the entries then read and write nothing where it
// leads, and a log by the name still moves onto the backup, a new one starting after it.
TEST(LogRotationTest, ALinkAtEitherNameIsNeitherReadNorWritten) {
  struct Case {
    const char* linked;
    const char* backupAfter;  // what the backup holds after the rotation
  };
  for (const Case& c :
       {Case{"trapsinklog.txt", "old backup"}, Case{"trapsinklog.txt.bak", "aaaa"}}) {
    SCOPED_TRACE(c.linked);
    cvd::testing::TempDir dir;
    const std::filesystem::path log = dir / "trapsinklog.txt", backup = dir / "trapsinklog.txt.bak";
    const std::filesystem::path victim = dir / "root-only";
    // Longer than the limit of 4, so a rotation that measured the link's target would find it due.
    std::ofstream(victim) << "root's own, longer than the limit";
    std::filesystem::permissions(
        victim, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(log) << "aaaa";
    std::ofstream(backup) << "old backup";
    // Only the linked name is freed, since create_symlink fails on a name that exists; the other
    // stays a regular file.
    std::filesystem::remove(dir / c.linked);
    std::filesystem::create_symlink(victim, dir / c.linked);

    RotateLog(log, backup, 4);
    ReceiverLog(log).write(LogWhen::Always, kTagTrapSink, 1, "after\n");
    EXPECT_EQ(ReadText(victim), "root's own, longer than the limit");
    EXPECT_EQ(std::filesystem::status(victim).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // With the log linked, the backup is left alone. With the backup linked, the four bytes reach
    // the limit and the log takes the link's place; the unchanged victim shows they were not
    // written through it.
    EXPECT_EQ(ReadText(backup), c.backupAfter);
  }
}

}  // namespace
}  // namespace cvd::receiver
