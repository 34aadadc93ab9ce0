// The receiver host: the settings it reads from the registry and hands to the receiver, its
// log, and what it does when the receiver returns; then the real program with the real
// receiver and "net send".
#include <gmock/gmock.h>

#include <optional>

#include "platform/netsend/net_send.h"
#include "receiver/core/pacing_clock.h"
#include "testsupport/loopback_port.h"
#include "testsupport/sanitizer_build.h"
#include "services/sinkhost/sink_host.h"
#include "services/tests/services_fixture.h"

namespace cvd::services::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The receiver and "net send" as the host sees them, recording every call.
struct FakePeers {
  std::optional<std::pair<int, int>> kxwDbInfo;
  std::optional<bool> archive;
  std::optional<std::string> startedIn;
  std::vector<std::pair<std::string, std::string>> messages;
  long netSendResult = 0;

  HostPeers peers() {
    HostPeers p;
    p.setKxwDbInfo = [this](int days, int hours) { return kxwDbInfo = {days, hours}, 1; };
    p.setArchive = [this](bool on) { return archive = on, 1; };
    p.startRxer = [this](char* dir) { return startedIn = dir, 1004; };
    p.netSend = [this](const std::string& to, const std::string& text) {
      messages.emplace_back(to, text);
      return netSendResult;
    };
    return p;
  }
};

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class SinkHostTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Registry().deleteKey(reg::Hive::LocalMachine, kManagerKey, true);
    std::filesystem::create_directories(install_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(work_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    ServicesTest::TearDown();
  }
  void SetManager(const std::string& name, const reg::Value& value) {
    reg::Key key;
    ASSERT_EQ(
        Registry().createKey(reg::Hive::LocalMachine, kManagerKey, reg::access::kAllAccess, key),
        0);
    ASSERT_EQ(key.set(name, value), 0);
  }
  std::string InstallLog() { return FileText(install_ / "trapsinklog.txt"); }

  std::filesystem::path install_ = dir_ / "Marlowen Manager";  // a blank in the install path
  std::filesystem::path previous_;
};

TEST_F(SinkHostTest, HandsTheRegistrySettingsToTheReceiverAndReportsItsStop) {
  SetManager("KxInstallPath", reg::Value::String(install_.string()));
  SetManager("Archive", reg::Value::Dword(1));
  SetManager("KxPurgeFreqDays", reg::Value::Dword(30));
  SetManager("KxAckFreqHours", reg::Value::Dword(24));
  FakePeers fake;
  EXPECT_EQ(RunSinkHost(fake.peers()), kExitReceiverStopped);
  EXPECT_EQ(fake.kxwDbInfo, std::make_pair(30, 24));
  EXPECT_EQ(fake.archive, true);
  EXPECT_EQ(fake.startedIn, install_.string());
  ASSERT_EQ(fake.messages.size(), 1u);
  EXPECT_EQ(fake.messages[0].first, HostName());
  EXPECT_EQ(fake.messages[0].second,
            "Marlowen Manager service has stopped. Please check trapsinklog.txt file for further "
            "details.");
  EXPECT_FALSE(std::filesystem::exists(install_ / "trapsinklog.txt"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "trapsinklog.txt"));
}

TEST_F(SinkHostTest, MissingValuesAreLoggedInTheInstallFolderAndLeftToTheReceiver) {
  SetManager("KxInstallPath", reg::Value::String(install_.string()));
  SetManager("KxAckFreqHours", reg::Value::String("12"));  // not a number: cannot be read
  FakePeers fake;
  fake.netSendResult = win32::kErrorFileNotFound;
  EXPECT_EQ(RunSinkHost(fake.peers()), kExitReceiverStopped);
  EXPECT_EQ(fake.kxwDbInfo, std::make_pair(0, 0));
  EXPECT_EQ(fake.archive, false);
  std::string log = InstallLog();
  std::size_t failures = 0;
  for (std::size_t at = log.find("[SINKHOST] Line "); at != std::string::npos;
       at = log.find("[SINKHOST] Line ", at + 1))
    ++failures;
  EXPECT_EQ(failures, 4u) << log;  // three values, then the network message
  EXPECT_THAT(log, HasSubstr("::Error occured while querying registry value\n"));
  EXPECT_THAT(log, HasSubstr("::Net Send failed.\n"));
  EXPECT_THAT(log, ::testing::ContainsRegex(
                       "^\\[[0-9/]{8} [0-9:]{8}\\]\n\\[SINKHOST\\] Line [0-9]+::Error"));
}

TEST_F(SinkHostTest, WithoutAnInstallPathItLogsHereAndEndsWithOne) {
  FakePeers fake;
  EXPECT_EQ(RunSinkHost(fake.peers()), kExitNoInstallPath);
  EXPECT_FALSE(fake.startedIn);
  EXPECT_TRUE(fake.messages.empty());
  EXPECT_THAT(FileText(work_ / "trapsinklog.txt"),
              HasSubstr("::Error occured while querying registry value\n"));

  SetManager("Archive", reg::Value::Dword(1));  // the key without KxInstallPath
  EXPECT_EQ(RunSinkHost(fake.peers()), kExitNoInstallPath);
  EXPECT_FALSE(fake.startedIn);
}

// The install folder of a checkout 250 characters long (.cvd/halcyra/bin below it) goes to the
// receiver, whose own field holds 511 characters; a longer one ends the host as a missing one.
TEST_F(SinkHostTest, AnInstallPathAsLongAsTheReceiverTakesIsHandedOn) {
  SetManager("Archive", reg::Value::Dword(0));
  SetManager("KxPurgeFreqDays", reg::Value::Dword(30));
  SetManager("KxAckFreqHours", reg::Value::Dword(24));
  for (std::size_t length : {268u, 511u, 512u}) {
    std::filesystem::path install = install_;
    while (install.string().size() + 101 < length) install /= std::string(100, 'x');
    install /= std::string(length - install.string().size() - 1, 'y');
    ASSERT_EQ(install.string().size(), length);
    SetManager("KxInstallPath", reg::Value::String(install.string()));
    FakePeers fake;
    if (length <= 511) {
      EXPECT_EQ(RunSinkHost(fake.peers()), kExitReceiverStopped) << length;
      EXPECT_EQ(fake.startedIn, install.string()) << length;
    } else {
      EXPECT_EQ(RunSinkHost(fake.peers()), kExitNoInstallPath) << length;
      EXPECT_FALSE(fake.startedIn) << length;
    }
  }
}

// The program with the real receiver: without trapsink.ini the receiver cannot start, and the
// host sends the stop message through the netsend program.
TEST_F(SinkHostTest, TheProgramReportsAReceiverThatCouldNotStart) {
  SetManager("KxInstallPath", reg::Value::String(install_.string()));
  auto result = cvd::testing::RunProgram(SINKHOST, {}, {{"CVD_NETSEND", NETSEND}});
  EXPECT_EQ(result.exitCode, kExitReceiverStopped);
  EXPECT_EQ(result.out + result.err, "");
  std::string log = InstallLog();
  EXPECT_THAT(log, HasSubstr("::Read Config failed\n"));
  EXPECT_THAT(log, HasSubstr("[SINKHOST] Line "));
  EXPECT_THAT(log, Not(HasSubstr("Net Send failed.")));
  auto messages = netsend::MessageFile(Root());
  ASSERT_TRUE(WaitFor([&] {
    return FileText(messages).find("Please check trapsinklog.txt") != std::string::npos;
  }));
  EXPECT_THAT(FileText(messages), HasSubstr("to " + HostName() +
                                            "\nMarlowen Manager service has stopped. Please "
                                            "check trapsinklog.txt file for further details.\n"));
}

// A stop of the service asks the host to end: the receiver stops and writes what it has to
// say, and the host ends as stopped, without the network message of a receiver that failed.
// With nothing left running the host ends as programs do, so that in the sanitizer build
// its exit handlers, the leak check among them, run and find nothing.
TEST_F(SinkHostTest, AStopRequestStopsTheReceiverBeforeTheHostEnds) {
  SetManager("KxInstallPath", reg::Value::String(install_.string()));
  // No database: the receiver waits for it, its trap thread listening meanwhile.
  std::ofstream(install_ / "trapsink.ini")
      << "[TrapSink]\ntraps_port = " << cvd::testing::FreeLoopbackPort()
      << "\ndbname = cvd_no_such_source\n[End]\n";
  process::StartOptions options;
  // The receiver's start pauses pass at a tenth of a second to the second.
  // The data sources are looked for in the test's odbc.ini files, not the machine's.
  options.environment = {std::string(netsend::kProgramVariable) + "=" + NETSEND,
                         std::string(receiver::kPacingSecondVariable) + "=100",
                         "ODBCINI=" + (work_ / "odbc.ini").string(),
                         "ODBCSYSINI=" + work_.string()};
  // The sanitizers write what they have to say at exit (the allocator's statistics, a leak
  // report) into files of this name.
  const std::filesystem::path reports = work_ / "sanitizer";
  if (cvd::testing::kAddressSanitizer)
    options.environment.push_back("ASAN_OPTIONS=atexit=1:log_path=" + reports.string());
  process::Process host;
  ASSERT_EQ(process::Start({SINKHOST}, options, host), 0);
  ASSERT_TRUE(WaitFor([&] {
    return InstallLog().find("Listening for traps.") != std::string::npos ||
           host.exitCode() != win32::kStillActive;
  })) << InstallLog();
  kill(host.pid(), SIGTERM);
  ASSERT_EQ(host.wait(std::chrono::seconds(30)), win32::kWaitObject0);
  EXPECT_EQ(host.exitCode(), kExitStopped);
  EXPECT_THAT(InstallLog(), HasSubstr("::Stopped TrapSink\n"));
  EXPECT_EQ(FileText(netsend::MessageFile(Root())), "");
  if (cvd::testing::kAddressSanitizer) {
    const std::string report = FileText(reports.string() + "." + std::to_string(host.pid()));
    EXPECT_THAT(report, HasSubstr("AddressSanitizer exit stats"));
    EXPECT_THAT(report, Not(HasSubstr("LeakSanitizer")));
  }
}

}  // namespace
}  // namespace cvd::services::testing
