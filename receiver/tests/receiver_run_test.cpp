// The whole receiver on every engine: started from its configuration file, fed by net-snmp's
// snmptrap on the trap port (162 inside a private network namespace), read back through isql,
// and stopped by request or because a worker thread ended.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "mib/testsupport/base_store.h"
#include "platform/eventlog/event_log.h"
#include "receiver/core/receiver.h"
#include "receiver/core/trap_datagram.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"
#include "receiver/tests/trap_encodings.h"
#include "receiver/trapsink/run_hooks_wiring.h"
#include "testsupport/loopback_port.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ReceiverRunTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    if (IsSkipped()) return;
    receiver_.setRunHooks(WholeReceiverRunHooks());
    if (mib::testing::BaseStoreFile().empty())
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
    if (cvd::testing::EnterPrivateNetworkNamespace().empty()) {
      port_ = 162;
    } else {
      port_ = cvd::testing::FreeLoopbackPort();
    }
    root_.emplace("CVD_ROOT", (dir_ / "root").string());
    std::filesystem::copy_file(mib::testing::BaseStoreFile(), install_ / "mymibs.bin");
  }
  void TearDown() override {
    Stop();
    ReceiverDatabaseTest::TearDown();
  }

  void WriteIni(int trapsPort, int qww = 1, int kxw = 1) {
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = " << trapsPort << "\ndbname = " << source().name()
        << "\ndebug = 3\nqww = " << qww << "\nkxw = " << kxw << "\n[End]\n";
  }
  void Start() {
    std::strcpy(dirBuffer_, install_.c_str());
    result_ = std::async(std::launch::async, [this] { return receiver_.run(dirBuffer_); });
  }
  // Waits until the trap thread listens and the action thread takes what it hands on.
  void StartListening() {
    Start();
    ASSERT_TRUE(WaitFor([this] { return TakesTraps(); })) << Log();
  }
  int Stop() {
    if (!result_.valid()) return -1;
    receiver_.requestStop();
    return result_.get();
  }
  // Runs a net-snmp command against the trap port.
  cvd::testing::ProgramResult Snmp(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), {"-M", "/nonexistent", "-m", ""});
    return cvd::testing::RunProgram(program, args, {{"MIBS", ""}});
  }
  cvd::testing::ProgramResult TrapV1(std::vector<std::string> args) {
    args.insert(args.begin(), {"-v1", "-c", "public", Target()});
    return Snmp("/usr/bin/snmptrap", args);
  }
  std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }
  // Runs `receiver` whole with its start held while it loads its MIB store, and returns once it
  // got there; it goes on once release_ is set.
  std::future<int> RunHeldWhileItLoadsTheStore(Receiver& receiver) {
    auto loading = std::make_shared<std::promise<void>>();
    RunHooks hooks = WholeReceiverRunHooks();
    hooks.loadMibs = [loading, released = released_, load = hooks.loadMibs](
                         const QwrxConfig& config, const ReceiverLog& log,
                         std::unique_ptr<_MIB_LIST>& store) {
      loading->set_value();
      released.wait();
      return load(config, log, store);
    };
    receiver.setRunHooks(hooks);
    WriteIni(port_);
    std::strcpy(dirBuffer_, install_.c_str());
    auto result = std::async(std::launch::async, [&] { return receiver.run(dirBuffer_); });
    loading->get_future().wait();
    return result;
  }
  // Runs SQL through unixODBC's isql on the test's data source, as an administrator would.
  std::string Isql(const std::string& sql) {
    std::ofstream(dir_ / "query.sql") << sql << "\n";
    auto result = cvd::testing::RunProgram("/bin/sh",
                                           {"-c", "exec isql -b -d'|' \"$1\" < \"$2\"", "sh",
                                            source().name(), (dir_ / "query.sql").string()},
                                           source().environment());
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return result.out;
  }

  int port_ = 0;
  std::filesystem::path install_ = [this] {
    std::filesystem::create_directories(dir_ / "install");
    return dir_ / "install";
  }();
  std::optional<cvd::testing::ScopedEnv> root_;
  char dirBuffer_[512] = {};
  PacingClock clock_{std::chrono::milliseconds(10)};
  Receiver receiver_{config_, log_, clock_};
  std::future<int> result_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST_P(ReceiverRunTest, StoresGenericAndAgentTrapsAndRefusesOtherMessages) {
  WriteIni(port_);
  StartListening();

  auto before = std::time(nullptr);
  // linkDown: an instance of a column is not a node; ".0" after a scalar-like node is.
  auto sent =
      TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.5", "i",
              "5", "1.3.6.1.2.1.2.2.1.8.0", "i", "2", "1.3.6.1.4.1.9.9.1", "x", "00 1A FF"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.32473.1",
                    "10.2.2.2",
                    "6",
                    "1",
                    "",
                    "1.3.6.1.4.1.32473.1.10.1.1",
                    "i",
                    "1",
                    "1.3.6.1.4.1.32473.1.10.1.2",
                    "s",
                    "t",
                    "1.3.6.1.4.1.32473.1.10.1.3",
                    "s",
                    "HOST1",
                    "1.3.6.1.4.1.32473.1.10.1.4",
                    "i",
                    "3",
                    "1.3.6.1.4.1.32473.1.10.1.5",
                    "s",
                    "Debian 12",
                    "1.3.6.1.4.1.32473.1.10.1.6",
                    "s",
                    "10.2.2.2"})
                .exitCode,
            0);
  std::vector<std::string> event = {"1.3.6.1.4.1.32473.1", "10.3.3.3", "6", "2", ""};
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"i", "77"},   {"i", "0"}, {"s", "t"},  {"s", "HOST2"},        {"i", "3"},   {"i", "2"},
      {"s", "Disk"}, {"i", "4"}, {"s", "51"}, {"s", "Disk is full"}, {"s", "bob"}, {"s", "HOME"}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    event.insert(event.end(), {"1.3.6.1.4.1.32473.1.10.1." + std::to_string(i + 1), fields[i].first,
                               fields[i].second});
  }
  // The ninth binding is an event id and must be an INTEGER: this one fails extraction.
  ASSERT_EQ(TrapV1(event).exitCode, 0);
  event[5 + 8 * 3 + 1] = "i";
  ASSERT_EQ(TrapV1(event).exitCode, 0);
  event.insert(event.end(), {"1.3.6.1.4.1.32473.1.10.1.13", "s", "more text"});
  event[1] = "10.3.3.4";
  ASSERT_EQ(TrapV1(event).exitCode, 0);

  // A v2c trap, a v3 trap, a GetRequest and a datagram that is no SNMP message leave no row.
  ASSERT_EQ(Snmp("/usr/bin/snmptrap", {"-v2c", "-c", "public", Target(), "", "1.3.6.1.6.3.1.1.5.1"})
                .exitCode,
            0);
  ASSERT_EQ(Snmp("/usr/bin/snmptrap", {"-v3", "-l", "noAuthNoPriv", "-u", "someone", "-e",
                                       "0x8000000001020304", Target(), "", "1.3.6.1.6.3.1.1.5.1"})
                .exitCode,
            0);
  Snmp("/usr/bin/snmpget",
       {"-v1", "-c", "public", "-r", "0", "-t", "1", Target(), "1.3.6.1.2.1.1.1.0"});
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, "\x30\x03garbage", 10, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.5", "0", "0", ""}).exitCode, 0);

  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 2 && Count("Events_Table") == 2; }))
      << Log();
  auto after = std::time(nullptr);

  std::string traps = Isql(
      "SELECT EnterpriseOid, GenericTrap, SpecificTrap, Community, Source, VarCount, "
      "EventDescription, EventAck FROM EventTrap ORDER BY SequenceNumber");
  EXPECT_THAT(traps, HasSubstr("1.3.6.1.4.1.8072.3.2.10|2|0|public|10.1.1.1|3|"
                               "vb1=5, ifOperStatus=2(down), vb3=00 1A FF|0"));
  EXPECT_THAT(traps, HasSubstr("1.3.6.1.4.1.8072.3.2.10|0|0|public|10.1.1.5|0||0"));
  for (const db::Row& row : db().query("SELECT EventTime, TrapTimeTicks FROM EventTrap")) {
    EXPECT_GE(row.int64(0), before);
    EXPECT_LE(row.int64(0), after);
    EXPECT_GE(row.int64(1), before);  // the receipt time, not the agent's up-time
    EXPECT_LE(row.int64(1), row.int64(0));
  }
  std::string events = Isql(
      "SELECT Computer, Event_LogType, Event_Type, Event_Source, Event_Category, Event_ID, "
      "Event_Description, Event_User, Domain, Event_ExtDescr, EventAck FROM Events_Table "
      "ORDER BY Event_ExtDescr");
  EXPECT_THAT(events, HasSubstr("HOST2|3|2|Disk|4|51|Disk is full|bob|HOME||0"));
  EXPECT_THAT(events, HasSubstr("HOST2|3|2|Disk|4|51|Disk is full|bob|HOME|more text|0"));
  std::string systems = Isql(
      "SELECT System_Name, System_Type, System_Description, IP_Address FROM System_Table "
      "ORDER BY System_Name");
  EXPECT_THAT(systems, HasSubstr("HOST1|3|Debian 12|10.2.2.2"));
  EXPECT_THAT(systems, HasSubstr("HOST2|0||"));
  EXPECT_EQ(Count("Module_Table"), 2);

  EXPECT_EQ(Stop(), kStatusStopped);
  std::string log = Log();
  // Each kind of message refused is counted on a line of its own.
  EXPECT_THAT(log, HasSubstr("[RXWINTRAPS] Line 153::Rxed Unaccepted Request Type 167: 1 SNMPv2c "
                             "messages refused.\n"));
  EXPECT_THAT(log, HasSubstr("::Rxed Unaccepted Request Type 160: 1 SNMPv1 messages refused.\n"));
  EXPECT_THAT(log, HasSubstr("::Refused 1 SNMPv3 messages: only SNMPv1 traps are taken.\n"));
  EXPECT_THAT(log, HasSubstr("::Dropped 1 datagrams on the trap port that are no SNMP message.\n"));
  EXPECT_THAT(log, HasSubstr("::Dropped 1 agent traps that could not be read.\n"));
  EXPECT_THAT(log, HasSubstr("::Rxed Trap from 10.1.1.1.\n"));
  EXPECT_THAT(log, HasSubstr("::Error extracting win event trap from system 10.3.3.3.\n"));
  EXPECT_THAT(log,
              HasSubstr("[TRAPSINK] Line 190::TrapSink Initialization done...Starting Threads.\n"));
  EXPECT_THAT(log, HasSubstr("[EVTACTION] Line 500::Started DB Action Thread...\n"));
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_THAT(log, Not(HasSubstr("Thread exited")));

  auto entries = eventlog::ReadEventLog(eventlog::EventLogFile(dir_ / "root"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "Marlowen");
  EXPECT_EQ(entries[0].eventId, 2001u);
  EXPECT_EQ(entries[0].category, 3);
  EXPECT_EQ(entries[0].type, eventlog::kInformation);
}

// An agent's encoder may write any length of a trap in the long form: each such trap is stored
// once, while the same trap as a receiver forwarded it is not stored.
TEST_P(ReceiverRunTest, EveryLegalEncodingOfATrapIsStoredOnce) {
  WriteIni(port_);
  StartListening();
  std::vector<std::vector<std::uint8_t>> datagrams = {
      MarkForwarded(EncodeTrap(LegalTrapEncodings().front(), "forwarded"))};
  for (const TrapEncoding& encoding : LegalTrapEncodings())
    datagrams.push_back(EncodeTrap(encoding, encoding.name));
  cvd::testing::SendToLoopback(port_, datagrams);

  const auto sent = static_cast<std::int64_t>(LegalTrapEncodings().size());
  ASSERT_TRUE(WaitFor([&] { return Count("EventTrap") == sent; })) << Log();
  EXPECT_EQ(Stop(), kStatusStopped);
  EXPECT_EQ(Count("EventTrap"), sent);
  std::vector<std::string> descriptions;
  for (const db::Row& row :
       db().query("SELECT EventDescription, Source, SpecificTrap, EnterpriseOid FROM EventTrap")) {
    descriptions.push_back(row.text(0));
    EXPECT_EQ(row.text(1), kEncodedAgent);
    EXPECT_EQ(row.int64(2), kEncodedSpecific);
    EXPECT_EQ(row.text(3), kEncodedEnterprise);
  }
  for (const TrapEncoding& encoding : LegalTrapEncodings()) {
    EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(),
                         std::string("sysName=") + encoding.name),
              1)
        << encoding.name;
  }
  EXPECT_EQ(LoggedSum(Log(), "::Ignored traps forwarded by a receiver: "), 1u) << Log();
}

// An agent whose encoder writes every integer at a fixed width (the generic number with two or
// more octets in front of its fewest) has each of its traps stored, with its generic number;
// none is taken for a trap a receiver forwarded.
TEST_P(ReceiverRunTest, TrapsOfAgentsThatWriteIntegersAtAFixedWidthAreStored) {
  WriteIni(port_);
  StartListening();
  std::vector<std::vector<std::uint8_t>> datagrams;
  for (const TrapEncoding& encoding : FixedWidthTrapEncodings())
    datagrams.push_back(EncodeTrap(encoding, encoding.name));
  cvd::testing::SendToLoopback(port_, datagrams);

  const auto sent = static_cast<std::int64_t>(datagrams.size());
  EXPECT_TRUE(WaitFor([&] { return Count("EventTrap") == sent; })) << Log();
  EXPECT_EQ(Stop(), kStatusStopped);
  std::map<std::string, std::int64_t> generic;
  for (const db::Row& row : db().query("SELECT EventDescription, GenericTrap FROM EventTrap"))
    generic[row.text(0)] = row.int64(1);
  for (const TrapEncoding& encoding : FixedWidthTrapEncodings()) {
    const auto row = generic.find(std::string("sysName=") + encoding.name);
    ASSERT_NE(row, generic.end()) << encoding.name << "\n" << Log();
    EXPECT_EQ(row->second, encoding.generic) << encoding.name;
  }
  EXPECT_EQ(LoggedSum(Log(), "::Ignored traps forwarded by a receiver: "), 0u) << Log();
}

// A datagram of no octets is no SNMP message: counted as one, in time, not only at the stop.
// The count may be told over more than one report interval: here the first datagram is told at
// once and the nine sent after its line when the interval (a second) ends.
TEST_P(ReceiverRunTest, DatagramsOfNoOctetsAreCountedAsNoMessage) {
  cvd::testing::ScopedEnv second(kPacingSecondVariable, "100");
  WriteIni(port_);
  StartListening();
  cvd::testing::SendToLoopback(port_, {{}});
  ASSERT_TRUE(WaitFor([this] { return LoggedSum(Log(), "::Dropped ") == 1; })) << Log();
  std::vector<std::vector<std::uint8_t>> datagrams(9);
  datagrams.push_back(EncodeTrap(LegalTrapEncodings().front(), "after the empty ones"));
  cvd::testing::SendToLoopback(port_, datagrams);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 1; })) << Log();
  EXPECT_TRUE(WaitFor([this] { return LoggedSum(Log(), "::Dropped ") == 10; })) << Log();
  EXPECT_EQ(Stop(), kStatusStopped);
  const std::string log = Log();
  EXPECT_EQ(LoggedDrops(log).sum, 10u) << log;
  // Every line of the count says what the datagrams were.
  int lines = 0;
  LoggedSum(log, "::Dropped ", &lines);
  const std::regex noMessage(
      R"(::Dropped \d+ datagrams on the trap port that are no SNMP message\.\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), noMessage),
                          std::sregex_iterator()),
            lines)
      << log;
}

// The database out of reach from the start: the trap port is bound at once, and the trap
// thread would start only after the start's pause. A stop during the pause reads what waits
// on the port: every datagram sent is stored or counted in the stop's lines.
TEST_P(ReceiverRunTest, AStopDuringTheStartsPauseCountsWhatWaitsOnThePort) {
  PacingClock clock;  // the receiver's own second: the stop comes inside the pause
  Receiver receiver(config_, log_, clock);
  receiver.setRunHooks(WholeReceiverRunHooks());
  WriteIni(port_);
  LoseDatabase();
  std::strcpy(dirBuffer_, install_.c_str());
  auto result = std::async(std::launch::async, [&] { return receiver.run(dirBuffer_); });
  ASSERT_TRUE(WaitFor([this] {
    const std::string log = Log();
    return log.find("::TrapSink Initialization done...Starting Threads.") != std::string::npos &&
           log.find("::Database not reachable; connecting again") != std::string::npos;
  })) << Log();
  constexpr std::size_t kTraps = 300;
  std::vector<std::vector<std::uint8_t>> datagrams(
      kTraps, EncodeTrap(LegalTrapEncodings().front(), "sent during the pause"));
  datagrams.push_back(MarkForwarded(EncodeTrap(LegalTrapEncodings().front(), "forwarded")));
  datagrams.push_back({});
  datagrams.push_back({0x30, 0x03, 'n', 'o', 't'});
  cvd::testing::SendToLoopback(port_, datagrams);
  receiver.requestStop();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << Log();
  EXPECT_EQ(result.get(), kStatusStopped);

  const std::string log = Log();
  EXPECT_THAT(log, Not(HasSubstr("Listening for traps."))) << "the stop came after the pause";
  const LoggedDropLines drops = LoggedDrops(log);
  EXPECT_EQ(drops.sum + static_cast<std::uint64_t>(Count("EventTrap")), datagrams.size()) << log;
  EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
  EXPECT_EQ(LoggedSum(log, "::Ignored traps forwarded by a receiver: "), 1u) << log;
  EXPECT_LT(log.rfind("::Dropped "), log.find("::Stopped TrapSink\n"));
  std::cout << "[ figures  ] sent " << datagrams.size() << ", stored " << Count("EventTrap")
            << ", logged " << drops.sum << " in " << drops.lines << " lines:\n";
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("::Dropped ") != std::string::npos ||
        line.find("::Ignored ") != std::string::npos)
      std::cout << "             " << line << "\n";
}

TEST_P(ReceiverRunTest, AgentTrapsAreGenericWhenTheEventSideIsOff) {
  WriteIni(port_, /*qww=*/0);
  StartListening();
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.32473.1", "10.2.2.2", "0", "0", ""}).exitCode, 0);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 1; })) << Log();
  EXPECT_EQ(Stop(), kStatusStopped);
}

TEST_P(ReceiverRunTest, KeepsRunningWhenTheDatabaseIsLostMidRunAndCountsWhatItHoldsAtTheStop) {
  DbActionHooks hooks;
  hooks.waits.firstWait = std::chrono::milliseconds(50);
  hooks.waits.longestWait = std::chrono::milliseconds(100);
  hooks.waits.stillDownLine = std::chrono::milliseconds(500);  // the receiver's: five minutes
  receiver_.setDbActionHooks(hooks);
  config_.logSizeKb = 1024;  // the log keeps every line of the waits until the stop
  WriteIni(port_);
  StartListening();
  db().execute("DROP TABLE EventTrap");
  LoseDatabase();
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "0", "0", ""}).exitCode, 0);
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.2", "0", "0", ""}).exitCode, 0);
  ASSERT_TRUE(WaitFor([this] {
    return Log().find("::The database is still not reachable") != std::string::npos;
  })) << Log();
  EXPECT_EQ(result_.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << Log();
  EXPECT_EQ(Stop(), kStatusStopped);
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Failed to insert trap in db, reiniting connection"));
  EXPECT_THAT(log, Not(HasSubstr("ReInit Db Failed")));
  EXPECT_THAT(log, Not(HasSubstr("Thread exited")));
  // The trap in the thread's hands and the one that waited are counted at the stop, before
  // the receiver says it stopped.
  EXPECT_EQ(LoggedSum(log, "::Dropped "), 2u) << log;
  EXPECT_LT(log.rfind("items at the stop: not stored.\n"), log.find("::Stopped TrapSink\n"));
}

TEST_P(ReceiverRunTest, TrapsSentWhileItStartsAreStoredOnceItRuns) {
  // The start is held while it loads its MIB store (a large store): traps sent meanwhile wait
  // for the trap thread instead of finding no one on the port. The receiver's own second: its
  // pauses are what lets the database thread connect first.
  PacingClock clock;
  Receiver receiver(config_, log_, clock);
  auto result = RunHeldWhileItLoadsTheStore(receiver);
  for (const char* specific : {"1", "2", "3"})
    EXPECT_EQ(TrapV1({"1.3.6.1.4.1.9999.1", "10.1.1.1", "6", specific, ""}).exitCode, 0);
  release_.set_value();
  EXPECT_TRUE(WaitFor([this] { return Count("EventTrap") == 3; })) << Log();
  receiver.requestStop();
  EXPECT_EQ(result.get(), kStatusStopped);
  EXPECT_THAT(Log(), Not(HasSubstr("Dropped"))) << Log();
}

// A stop asked for while the receiver starts (here while it loads its MIB store, before any
// thread runs) ends the start at once: nothing more is started, and the run ends as stopped.
TEST_P(ReceiverRunTest, AStopWhileItStartsEndsTheStart) {
  PacingClock clock;  // the receiver's own second: a pause that is not cut short is seen
  Receiver receiver(config_, log_, clock);
  auto result = RunHeldWhileItLoadsTheStore(receiver);
  receiver.requestStop();
  release_.set_value();
  const bool ended = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended) receiver.requestStop();  // asked again, as the receiver's host does
  ASSERT_TRUE(ended) << Log();
  EXPECT_EQ(result.get(), kStatusStopped);
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_THAT(log, Not(HasSubstr("Listening for traps.")));
  EXPECT_THAT(log, Not(HasSubstr("Started DB Action Thread")));
}

// A stop while the trap definitions' writer is inside a statement the database holds (no
// maintenance pass has run yet) leaves the writer, and says so: not that a maintenance pass
// has not ended.
TEST_P(ReceiverRunTest, AStopLeavingTheTrapDefinitionsWriterSaysWhatIsLeft) {
  auto writing = std::make_shared<std::promise<void>>();
  RunHooks hooks = WholeReceiverRunHooks();
  hooks.writeTrapDefinitions = [writing, released = released_](const QwrxConfig&, const _MIB_LIST&,
                                                               const ReceiverLog&,
                                                               const StopWait&) {
    writing->set_value();
    released.wait();  // a statement that does not return while the database holds it
  };
  receiver_.setRunHooks(hooks);
  DbActionHooks dbHooks;
  dbHooks.waits.drainAtStop = std::chrono::milliseconds(100);
  dbHooks.waits.stopMargin = std::chrono::milliseconds(100);
  receiver_.setDbActionHooks(dbHooks);
  WriteIni(port_);
  StartListening();
  writing->get_future().wait();
  EXPECT_EQ(Stop(), kStatusStopped);
  release_.set_value();
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::The trap definitions are not all written by the end of the stop; "
                             "their writer is left running.\n"));
  EXPECT_THAT(log, Not(HasSubstr("maintenance pass")));
}

TEST_P(ReceiverRunTest, StopsWhenTheTrapPortIsTaken) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  int taken = ntohs(address.sin_port);
  WriteIni(taken);
  Start();
  EXPECT_EQ(result_.get(), kStatusStopped);
  close(fd);
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr(StringPrintf("::Trap port %d already in use.\n", taken)));
  EXPECT_THAT(log, HasSubstr("::Thread exited RxTraps.\n"));
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
}

TEST_P(ReceiverRunTest, ConfigurationThatCannotBeReadStopsTheStart) {
  std::strcpy(dirBuffer_, install_.c_str());
  EXPECT_EQ(receiver_.run(dirBuffer_), kStatusConfigFailed);
  EXPECT_THAT(Log(), HasSubstr("::Config file not accessible.\n"));
  EXPECT_THAT(Log(), HasSubstr("::Read Config failed\n"));
  EXPECT_EQ(receiver_.run(nullptr), kStatusNoDirectory);
}

CVD_DB_TEST_ON_ALL_ENGINES(ReceiverRunTest);

// A receiver process takes the length of its pauses' second from its environment, which can
// only shorten it: a text that is not a whole number of 1 to 1000 milliseconds leaves the
// second whole.
TEST(PacingSecondTest, TheVariableShortensTheSecondAndNothingElseChangesIt) {
  using std::chrono::milliseconds;
  for (const auto& [text, second] :
       {std::pair{"100", 100}, std::pair{"1", 1}, std::pair{"1000", 1000}}) {
    cvd::testing::ScopedEnv set(kPacingSecondVariable, text);
    EXPECT_EQ(PacingClock::SecondOfThisProcess(), milliseconds(second)) << text;
  }
  for (const char* text :
       {"", "0", "-5", "1001", "60000", "10ms", "fast", "99999999999999999999"}) {
    cvd::testing::ScopedEnv set(kPacingSecondVariable, text);
    EXPECT_EQ(PacingClock::SecondOfThisProcess(), milliseconds(1000)) << "\"" << text << "\"";
  }
  unsetenv(kPacingSecondVariable);
  EXPECT_EQ(PacingClock::SecondOfThisProcess(), milliseconds(1000));
}

}  // namespace
}  // namespace cvd::receiver::testing
