// The main road of the trap manager: the receiver service started through the service
// manager takes SNMPv1 traps on port 162 and stores them; a stop leaves nothing running; a
// receiver that loses its database keeps running while it waits for it; a receiver whose
// worker thread ends stops as a failed service and says so by "net send".
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/eventlog/event_log.h"
#include "tests/e2e/receiver_service_fixture.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kStoppedMessage[] =
    "Marlowen Manager service has stopped. Please check trapsinklog.txt file for further details.";

TEST_P(ReceiverServiceTest, StoresTrapsWithEveryColumnAndStopsLeavingNothingBehind) {
  StartReceiver();
  const std::int64_t before = std::time(nullptr);
  ASSERT_EQ(
      TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.5", "i",
              "5", "1.3.6.1.2.1.2.2.1.8.0", "i", "2", "1.3.6.1.2.1.1.5.0", "s", "router's name"})
          .exitCode,
      0);
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.9999.1", "10.2.2.2", "6", "17", ""}).exitCode, 0);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 2; })) << Log();
  const std::int64_t after = std::time(nullptr);

  // Every column by position, as the consoles read them.
  auto rows = db().query("SELECT * FROM EventTrap ORDER BY SequenceNumber");
  ASSERT_EQ(rows.size(), 2u);
  struct Expected {
    const char* enterprise;
    int generic;
    int specific;
    const char* source;
    int varCount;
    const char* description;
  } expected[] = {
      {"1.3.6.1.4.1.8072.3.2.10", 2, 0, "10.1.1.1", 3,
       "vb1=5, ifOperStatus=2(down), sysName=router s name"},
      {"1.3.6.1.4.1.9999.1", 6, 17, "10.2.2.2", 0, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const db::Row& row = rows[i];
    SCOPED_TRACE(expected[i].enterprise);
    ASSERT_EQ(row.size(), 13u);
    EXPECT_GT(row.int64(0), 0);
    EXPECT_EQ(row.text(1), expected[i].enterprise);
    EXPECT_EQ(row.int64(2), expected[i].generic);
    EXPECT_EQ(row.int64(3), expected[i].specific);
    EXPECT_GE(row.int64(4), before);
    EXPECT_LE(row.int64(4), after);
    EXPECT_EQ(row.text(5), "public");
    EXPECT_EQ(row.text(6), expected[i].source);
    EXPECT_GE(row.int64(7), before);  // the receipt time, not the agent's up-time
    EXPECT_LE(row.int64(7), row.int64(4));
    EXPECT_EQ(row.int64(8), expected[i].varCount);
    EXPECT_EQ(row.text(9), expected[i].description);
    EXPECT_TRUE(row.isNull(10));
    EXPECT_TRUE(row.isNull(11));
    EXPECT_EQ(row.int64(12), 0);
  }
  EXPECT_LT(rows[0].int64(0), rows[1].int64(0));

  // Entry 2001 says the receiver has started its threads.
  auto entries = [this] { return eventlog::ReadEventLog(eventlog::EventLogFile(root_.path())); };
  ASSERT_TRUE(WaitFor([&] { return !entries().empty(); }));
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].source, "Marlowen");
  EXPECT_EQ(entries()[0].eventId, 2001u);

  // The service runs as procwarden with sinkhost under it; a stop ends both at once.
  EXPECT_EQ(ProcessesOfThisMachine().size(), 2u);
  service::ServiceStatus status;
  ASSERT_TRUE(service::ControlService(service_, service::kControlStop, status));
  ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kStopped; }));
  EXPECT_EQ(Status().win32ExitCode, 0u);
  EXPECT_TRUE(WaitFor([this] { return ProcessesOfThisMachine().empty(); }));
  // Ended by the shell, the host sends no message.
  EXPECT_EQ(NetMessages(), "");
  EXPECT_EQ(entries().size(), 1u);
}

TEST_P(ReceiverServiceTest, AReceiverThatLosesItsDatabaseKeepsRunningWhileItWaitsForIt) {
  StartReceiver();
  MakeDatabaseUnreachable();
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "0", "0", ""}).exitCode, 0);
  // The log may have been rotated meanwhile: its backup holds the earlier lines.
  auto logs = [this] { return FileText(install_ / "trapsinklog.txt.bak") + Log(); };
  ASSERT_TRUE(WaitFor([&] {
    return logs().find("::Database not reachable; connecting again in 1000 ms (attempt 3).\n") !=
               std::string::npos ||
           Status().currentState != service::kRunning;
  })) << logs();
  EXPECT_EQ(Status().currentState, service::kRunning);
  EXPECT_THAT(logs(), Not(HasSubstr("Thread exited")));
}

TEST_P(ReceiverServiceTest, AReceiverWhoseThreadEndsStopsAsAFailedServiceAndSaysSo) {
  // The trap port is taken, so the receiver's trap thread ends as it starts.
  struct Socket {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~Socket() { close(fd); }
  } port;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kTrapPort);
  ASSERT_EQ(bind(port.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(service::StartService(service_)) << win32::GetLastError();

  ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kStopped; })) << Log();
  service::ServiceStatus status = Status();
  EXPECT_EQ(status.win32ExitCode, static_cast<std::uint32_t>(win32::kErrorServiceSpecificError));
  EXPECT_EQ(status.serviceSpecificExitCode, 2u);  // sinkhost: the receiver stopped by itself
  ASSERT_TRUE(WaitFor([this] { return NetMessages().find(kStoppedMessage) != std::string::npos; }));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_THAT(NetMessages(), HasSubstr(std::string(" to ") + host + "\n" + kStoppedMessage + "\n"));
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Thread exited RxTraps.\n"));
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_THAT(log, Not(HasSubstr("Net Send failed.")));
  EXPECT_TRUE(WaitFor([this] { return ProcessesOfThisMachine().empty(); }));

  // The service manager's event log names the failure under the service's name.
  bool reported = false;
  for (const auto& entry : eventlog::ReadEventLog(eventlog::EventLogFile(root_.path())))
    if (entry.source == kServiceName && entry.type == eventlog::kError)
      reported = entry.strings.size() == 2 && entry.strings[0] == "KxReceiver error: 1066";
  EXPECT_TRUE(reported);
}

CVD_DB_TEST_ON_ALL_ENGINES(ReceiverServiceTest);

}  // namespace
}  // namespace cvd::e2e
