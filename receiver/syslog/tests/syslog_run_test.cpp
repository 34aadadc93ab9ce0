// The syslog receiver inside the whole receiver on every engine: started only on the event
// side with the trap side off, on port 514 inside a private network namespace, fed by
// util-linux logger; the first supervision pass maintains the event rows.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "receiver/core/receiver.h"
#include "receiver/tests/receiver_fixture.h"
#include "receiver/trapsink/run_hooks_wiring.h"
#include "testsupport/loopback_port.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test drives a real receiver on a worker thread and judges it from outside, by its log, the
// event rows and who holds the syslog port. SetUp picks the ports once; the ini, the logger call
// and the bind probe then use them. A test writes the ini before Start, waits for log lines
// instead of sleeping, and joins the run through Stop or result_. The kxw value decides whether
// the run takes syslog (0) or leaves the port alone (1).
class SyslogRunTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so this one has to leave by
    // itself.
    if (IsSkipped()) return;
    receiver_.setRunHooks(WholeReceiverRunHooks());
    if (cvd::testing::EnterPrivateNetworkNamespace().empty()) {
      trapsPort_ = 162;
      syslogPort_ = 514;
      iniSyslogPort_ = 0;  // the default port
    } else {
      trapsPort_ = cvd::testing::FreeLoopbackPort();
      // Without the namespace the ini has to name the very port that the tests send to and bind,
      // so both members get one value.
      syslogPort_ = iniSyslogPort_ = cvd::testing::FreeLoopbackPort();
    }
    root_.emplace("CVD_ROOT", (dir_ / "root").string());
    std::filesystem::create_directories(install_);
  }
  void TearDown() override {
    // The run is joined before the base class tears down, also when a failed ASSERT left the test
    // early.
    Stop();
    ReceiverDatabaseTest::TearDown();
  }

  // syslog = 1 is written for both values of kxw, so kxw alone makes the difference between the
  // tests. The temporary stream closes the file at the end of the statement, before Start can read
  // it.
  void WriteIni(int kxw) {
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = " << trapsPort_ << "\nsyslog_port = " << iniSyslogPort_
        << "\ndbname = " << source().name() << "\ndebug = 3\nqww = 1\nkxw = " << kxw
        << "\nsyslog = 1\n[End]\n";
  }
  void Start() {
    std::strcpy(dirBuffer_, install_.c_str());
    // The async policy forces a thread of its own; a deferred run would not begin until get(), and
    // the waits on the log would time out.
    result_ = std::async(std::launch::async, [this] { return receiver_.run(dirBuffer_); });
  }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
  // Gives -1 when there is nothing to join: no Start, or a result already taken, since get()
  // leaves the future invalid. TearDown can therefore call it again after a test has stopped the
  // run.
  int Stop() {
    if (!result_.valid()) return -1;
    receiver_.requestStop();
    return result_.get();
  }
  // A UDP socket bound to the syslog port on every address; -1 when the port is taken.
  int BindSyslogPort() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(syslogPort_));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  int trapsPort_ = 0, syslogPort_ = 0, iniSyslogPort_ = 0;
  std::filesystem::path install_ = dir_ / "install";
  std::optional<cvd::testing::ScopedEnv> root_;
  char dirBuffer_[512] = {};
  PacingClock clock_{std::chrono::milliseconds(10)};
  Receiver receiver_{config_, log_, clock_};
  // Declared last and so destroyed first: a future from std::async blocks in its destructor until
  // run returns, while receiver_ still exists.
  std::future<int> result_;
};

TEST_P(SyslogRunTest, EventSideTakesSyslogAndMaintainsAtTheFirstPass) {
  const std::int64_t now = std::time(nullptr);
  for (std::int64_t age : {8 * 86400, 13 * 3600, 3600}) {
    db().execute(
        "INSERT INTO Events_Table (LogTicks, Computer, Event_Description) VALUES (?, ?, ?)",
        {now - age, "HOST1", "aged " + std::to_string(age)});
  }
  WriteIni(/*kxw=*/0);
  Start();
  // A datagram sent before the receiver has bound its port would be lost, and logger would still
  // exit with 0.
  ASSERT_TRUE(WaitFor([this] { return Logged("Listening for syslog messages."); })) << Log();
  auto sent = cvd::testing::RunProgram(
      "/usr/bin/logger", {"-n", "127.0.0.1", "-P", std::to_string(syslogPort_), "-d", "--rfc3164",
                          "-t", "smartd", "-p", "daemon.err", "disk failing"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ASSERT_TRUE(WaitFor([this] {
    return db().queryOne("SELECT COUNT(*) FROM Events_Table WHERE Event_Source = ?",
                         {"SYSLOG daemon"})
               ->int64(0) == 1;
  })) << Log();
  ASSERT_TRUE(WaitFor([this] { return Logged("::Exit QwrxDbMaintain.\n"); })) << Log();

  std::vector<std::string> acked, open;
  for (const db::Row& row : db().query(
           "SELECT Event_Description, EventAck FROM Events_Table WHERE Computer = ?", {"HOST1"})) {
    (row.int64(1) == 1 ? acked : open).push_back(row.text(0));
  }
  // The 13-hour row (46800 s) is acknowledged and the 1-hour row stays open. The 8-day row (691200
  // s) may be in neither list, which shows that it was deleted.
  EXPECT_THAT(acked, ::testing::ElementsAre("aged 46800"));
  EXPECT_THAT(open, ::testing::ElementsAre("aged 3600"));
  EXPECT_EQ(Stop(), kStatusStopped);
  EXPECT_THAT(Log(), Not(HasSubstr("Thread exited")));
  EXPECT_THAT(Log(), Not(HasSubstr("Reading MIBS failed.")));  // no MIB store on the event side
}

TEST_P(SyslogRunTest, TrapSideKeepsTheSyslogPortClosed) {
  WriteIni(/*kxw=*/1);
  Start();
  // No listening line comes on this side, so the end of the maintenance pass is the sign that the
  // receiver is up and the port can be probed.
  ASSERT_TRUE(WaitFor([this] { return Logged("::Exit QwrxDbMaintain.\n"); })) << Log();
  int fd = BindSyslogPort();
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(Stop(), kStatusStopped);
  EXPECT_THAT(Log(), Not(HasSubstr("syslog")));
}

TEST_P(SyslogRunTest, TakenSyslogPortStopsTheReceiver) {
  int fd = BindSyslogPort();
  ASSERT_GE(fd, 0);
  WriteIni(/*kxw=*/0);
  Start();
  // Nobody requests a stop here: get() returns only because the receiver ends by itself. The
  // status equals that of a requested stop, so the log lines below tell the two apart.
  EXPECT_EQ(result_.get(), kStatusStopped);
  close(fd);
  EXPECT_THAT(Log(), HasSubstr(StringPrintf("[SYSLOGEVT] Line 110::Port %d already in use\n",
                                            syslogPort_)));
  EXPECT_THAT(Log(), HasSubstr("::Thread exited RxSysLog.\n"));
}

CVD_DB_TEST_ON_ALL_ENGINES(SyslogRunTest);

}  // namespace
}  // namespace cvd::receiver::testing
