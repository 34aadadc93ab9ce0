// The syslog receiver on every engine: raw datagrams and util-linux logger messages sent to
// its port, stored by the database action thread in Events_Table, and the agent trap each one
// is forwarded as.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "receiver/core/agent_traps.h"
#include "receiver/core/db_action_thread.h"
#include "receiver/syslog/syslog_event.h"
#include "receiver/syslog/syslog_thread.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"
#include "testsupport/loopback_port.h"
#include "testsupport/run_program.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;

// Sends one datagram to 127.0.0.1:port from `from` (a loopback address).
void SendDatagram(std::uint16_t port, const std::string& text, const char* from = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(text.size()));
  close(fd);
}

// Falls back to the address as SenderNames::name does, so an expectation built on it fits machines
// with and without a reverse name for the loopback address.
std::string HostNameOf(const char* address) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  inet_pton(AF_INET, address, &peer.sin_addr);
  char host[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr, 0,
                  NI_NAMEREQD) != 0) {
    return address;
  }
  return host;
}

// Rows() fills this by position, so the fields must keep the order of columns 1 to 9 in its
// SELECT.
struct EventRow {
  std::string computer;
  std::int64_t logType, eventType;
  std::string source;
  std::int64_t category, eventId;
  std::string user, domain, extDescription;
};

// Escape, bell and delete come out as a backslash, "x" and two upper-case hex digits, while tab,
// carriage return and line feed pass unchanged. No thread or database is needed, as
// MakeSyslogEvent is called directly.
TEST(SyslogEventTest, ControlBytesOfTheMessageAreStoredEscaped) {
  struct Case {
    std::string datagram, description;
  } cases[] = {
      {"<13>plain text", "plain text"},
      {"<13>\x1b[2J\x1b]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
      {"<13>tab\tand\r\nline", "tab\tand\r\nline"},
      {"<13>del\x7f", "del\\x7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeSyslogEvent(c.datagram, "host", 0).description, c.description) << c.datagram;
  }
}

// Runs the syslog thread and the database action thread over one queue against a real database.
// Start() is left to each test, because some of them need the queue without its consumer or a port
// that is already taken.
class SyslogReceiverTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here
    // before the database is used.
    if (IsSkipped()) return;
    port_ = cvd::testing::FreeLoopbackPort();
    config_.syslogPort = port_;
    db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
                 {"LOGHOST", "127.0.0.1"});
  }
  void TearDown() override {
    // The producer goes before the consumer, and both before the members they use: forwarded_ and
    // mutex_ are declared last and would otherwise be destroyed first, while the forward hook
    // could still run.
    syslog_.reset();
    dbAction_.reset();
    ReceiverDatabaseTest::TearDown();
  }

  void Start() {
    DbActionHooks hooks;
    // Keeps a copy of each trap for the tests to inspect. The lock is needed because the test body
    // reads the list from another thread.
    hooks.forward = [this](std::unique_ptr<ActionItem>& item) {
      std::lock_guard lock(mutex_);
      forwarded_.push_back(item->pdu);
      return true;
    };
    dbAction_ = std::make_unique<DbActionThread>(config_, log_, queue_, clock_, hooks);
    ASSERT_TRUE(dbAction_->start());
    // The syslog thread starts after the consumer is ready; until then the queue would refuse its
    // messages.
    ASSERT_TRUE(WaitFor([this] { return dbAction_->ready(); })) << Log();
    syslog_ = std::make_unique<SyslogThread>(config_, log_, queue_, clock_);
    ASSERT_TRUE(syslog_->start());
    // This line is logged after the port is bound and the cache loaded. A datagram sent from now
    // on reaches the socket, and a System_Table row added from now on is not in the cache.
    ASSERT_TRUE(WaitFor([this] {
      return Log().find("Listening for syslog messages.") != std::string::npos;
    })) << Log();
  }

  // The rows of Events_Table by description.
  std::map<std::string, EventRow> Rows() {
    std::map<std::string, EventRow> rows;
    for (const db::Row& row : db().query(
             "SELECT Event_Description, Computer, Event_LogType, Event_Type, Event_Source, "
             "Event_Category, Event_ID, Event_User, Domain, Event_ExtDescr FROM Events_Table")) {
      // Rows with equal descriptions overwrite each other, so a test that counts the map needs a
      // different text in each message.
      rows[row.text(0)] = {row.text(1),  row.int64(2), row.int64(3), row.text(4), row.int64(5),
                           row.int64(6), row.text(7),  row.text(8),  row.text(9)};
    }
    return rows;
  }

  std::uint16_t port_ = 0;
  PacingClock clock_{std::chrono::milliseconds(10)};
  ActionQueue queue_;
  std::unique_ptr<DbActionThread> dbAction_;
  std::unique_ptr<SyslogThread> syslog_;
  // Guards forwarded_.
  std::mutex mutex_;
  std::vector<snmp::SnmpPdu> forwarded_;
};

TEST_P(SyslogReceiverTest, DatagramsBecomeEventRowsByPriority) {
  Start();
  // Four characters of priority and 507 of text make 511 bytes, the longest message taken; the
  // next one has 508 of text and is one byte over.
  const std::string longest = "<13>" + std::string(kMaxSyslogMessage - 4, 'x');
  const std::string tooLong = "<13>" + std::string(kMaxSyslogMessage - 3, 'y');
  // 29 zeros and "34" are 31 characters, just within the limit, and read as 34: facility code 32
  // (auth) and severity 2. With 30 zeros there are 32 characters, so the text stays whole and gets
  // priority 14.
  const std::string priority31 = "<" + std::string(29, '0') + "34>auth message";
  const std::string priority32 = "<" + std::string(30, '0') + "34>thirty-two";
  struct Case {
    std::string sent;
    std::string description;  // as stored
    std::string source;
    int logType, eventType, category, eventId;
  };
  // The numbers follow from the priority: 191 is 184 + 7, so facility 23 (local7), category 7 and
  // event id 184; 100 is 96 + 4, so facility 12, a warning with event id 96. Texts without a
  // usable priority count as 14, which is 8 + 6. The first case also shows apostrophes stored as
  // blanks.
  const std::vector<Case> cases = {
      {"<13>Oct 11 22:14:15 mymachine su: 'su root' failed",
       "Oct 11 22:14:15 mymachine su:  su root  failed", "SYSLOG user", 3, 3, 5, 8},
      {"no priority here", "no priority here", "SYSLOG user", 3, 3, 6, 8},
      {"<>empty priority", "<>empty priority", "SYSLOG user", 3, 3, 6, 8},
      {"<unclosed priority", "<unclosed priority", "SYSLOG user", 3, 3, 6, 8},
      {priority32, priority32, "SYSLOG user", 3, 3, 6, 8},
      {priority31, "auth message", "SYSLOG auth", 2, 1, 2, 32},
      {"<191>local7 debug", "local7 debug", "SYSLOG local7", 3, 3, 7, 184},
      {"<200>beyond the table", "beyond the table", "SYSLOG", 1, 1, 0, 200},
      {"<100>reserved facility", "reserved facility", "SYSLOG system", 1, 2, 4, 96},
      {"<86>authpriv notice", "authpriv notice", "SYSLOG authpriv", 2, 3, 6, 80},
      {"host: <27>daemon error", "daemon error", "SYSLOG daemon", 1, 1, 3, 24},
      {"<13>", "", "SYSLOG user", 3, 3, 5, 8},
      {longest, longest.substr(4), "SYSLOG user", 3, 3, 5, 8},
  };
  for (const Case& c : cases) SendDatagram(port_, c.sent);
  // Neither of these two may leave a row: one is over the length limit, and the other is empty and
  // skipped by the receive loop.
  SendDatagram(port_, tooLong);
  SendDatagram(port_, "");
  ASSERT_TRUE(WaitFor([&] {
    return Count("Events_Table") == static_cast<std::int64_t>(cases.size());
  })) << Log();

  std::map<std::string, EventRow> rows = Rows();
  // Also proves the descriptions distinct, since equal ones would have merged in the map.
  ASSERT_EQ(rows.size(), cases.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    // Checked before the lookup below, because operator[] would quietly add an empty row for a
    // missing description.
    ASSERT_EQ(rows.count(c.description), 1u);
    const EventRow& row = rows[c.description];
    EXPECT_EQ(row.computer, "LOGHOST");
    EXPECT_EQ(row.source, c.source);
    EXPECT_EQ(row.logType, c.logType);
    EXPECT_EQ(row.eventType, c.eventType);
    EXPECT_EQ(row.category, c.category);
    EXPECT_EQ(row.eventId, c.eventId);
    EXPECT_EQ(row.user, "N/A");
    EXPECT_EQ(row.domain, "N/A");
    EXPECT_EQ(row.extDescription, "");
  }
  // The sender is a computer the database already knew: no second System_Table row.
  EXPECT_EQ(Count("System_Table"), 1);
}

TEST_P(SyslogReceiverTest, LoggerMessagesAreStored) {
  Start();
  struct Case {
    std::string priority, message, source;
    int eventType, category, eventId;
  };
  // The logger sends facility * 8 + severity: local3.warning is 19 * 8 + 4 = 156, which gives
  // event id 152 and category 4; auth.err is 35 and cron.info is 78.
  const std::vector<Case> cases = {
      {"local3.warning", "disk nearly full", "SYSLOG local3", 2, 4, 152},
      {"auth.err", "login refused", "SYSLOG auth", 1, 3, 32},
      {"cron.info", "job done", "SYSLOG cron", 3, 6, 72},
  };
  for (const Case& c : cases) {
    // The options -n, -P and -d choose server, port and UDP; --rfc3164 sets the older header
    // format and -t the tag that is looked for below.
    auto sent = cvd::testing::RunProgram(
        "/usr/bin/logger", {"-n", "127.0.0.1", "-P", std::to_string(port_), "-d", "--rfc3164", "-t",
                            "cvdtest", "-p", c.priority, c.message});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
  }
  ASSERT_TRUE(WaitFor([&] { return Count("Events_Table") == 3; })) << Log();
  std::vector<db::Row> rows = db().query(
      "SELECT Event_Source, Event_Type, Event_Category, Event_ID, Event_Description "
      "FROM Events_Table");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    // The source serves as key because it differs in each case, while the description holds a time
    // stamp and host name that are not known beforehand.
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const db::Row& r) { return r.text(0) == c.source; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->int64(1), c.eventType);
    EXPECT_EQ(row->int64(2), c.category);
    EXPECT_EQ(row->int64(3), c.eventId);
    // The header after the priority stays in the text: time stamp, host, tag, message.
    EXPECT_THAT(row->text(4), HasSubstr("cvdtest: " + c.message));
    // The priority part itself has been cut off.
    EXPECT_NE(row->text(4)[0], '<');
  }
}

TEST_P(SyslogReceiverTest, ForwardsEachMessageAsTheAgentsEventTrap) {
  Start();
  // Taken before sending, so that the trap's time cannot be earlier.
  auto before = std::time(nullptr);
  // 11 is 8 + 3: facility user and severity 3, hence the source "SYSLOG user", event type 1,
  // category 3 and event id 8 expected below.
  SendDatagram(port_, "<11>app failed");
  ASSERT_TRUE(WaitFor([this] {
    std::lock_guard lock(mutex_);
    return !forwarded_.empty();
  })) << Log();
  std::lock_guard lock(mutex_);
  const snmp::SnmpPdu& trap = forwarded_.front();
  EXPECT_EQ(trap.version, snmp::kSnmpVersion1);
  EXPECT_EQ(trap.community, "public");
  EXPECT_EQ(trap.pduType, snmp::kPduTrapV1);
  EXPECT_EQ(trap.enterprise, kAgentEnterprise);
  EXPECT_EQ(trap.errorStatus, 6);
  // For a v1 trap this field holds the specific trap number, as errorStatus holds the generic one.
  EXPECT_EQ(trap.errorIndex, 2);
  EXPECT_EQ(trap.agentAddress.ToText(), "127.0.0.1");
  EXPECT_GE(trap.requestId, before);
  ASSERT_EQ(trap.VarbindCount(), 12u);
  // Position i must hold the OID ending in i + 1, so this checks the order as well as the presence
  // of the twelve bindings.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(trap.Varbind(i).oid(), "1.3.6.1.4.1.32473.1.10.1." + std::to_string(i + 1));
  }
  // The trap reads back, by the agent layout, as the record that was stored.
  std::vector<std::uint8_t> encoded = trap.EncodePdu();
  // Going through the encoded bytes checks what a receiver of the trap would read, not just the
  // structure in memory.
  snmp::SnmpPdu decoded;
  decoded.DecodeMessage(encoded.data(), encoded.size());
  auto record = ExtractWinEvent(decoded, trap.requestId);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->computer, "LOGHOST");
  EXPECT_EQ(record->source, "SYSLOG user");
  EXPECT_EQ(record->logType, 3);
  EXPECT_EQ(record->eventType, 1);
  EXPECT_EQ(record->category, 3);
  EXPECT_EQ(record->eventId, 8);
  EXPECT_EQ(record->description.value_or(""), "app failed");
  EXPECT_EQ(record->user, "N/A");
  EXPECT_EQ(record->domain, "N/A");
}

// The cache is filled once, before the log line that Start() waits for, so a row inserted
// afterwards has no influence on the names.
TEST_P(SyslogReceiverTest, SendersAreNamedFromTheCacheLoadedAtStart) {
  Start();
  // Known only after the thread started: named by reverse lookup, not by this row.
  db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
               {"LATECOMER", "127.0.0.2"});
  SendDatagram(port_, "<13>from the known computer", "127.0.0.1");
  SendDatagram(port_, "<13>from the new computer", "127.0.0.2");
  ASSERT_TRUE(WaitFor([this] { return Count("Events_Table") == 2; })) << Log();
  std::map<std::string, EventRow> rows = Rows();
  EXPECT_EQ(rows["from the known computer"].computer, "LOGHOST");
  EXPECT_EQ(rows["from the new computer"].computer, HostNameOf("127.0.0.2"));
  EXPECT_NE(rows["from the new computer"].computer, "LATECOMER");
}

TEST_P(SyslogReceiverTest, RunsWithoutDatabaseNamingSendersByLookup) {
  LoseDatabase();
  queue_.setAccepting(true);  // a stand-in for the database action thread
  syslog_ = std::make_unique<SyslogThread>(config_, log_, queue_, clock_);
  ASSERT_TRUE(syslog_->start());
  ASSERT_TRUE(WaitFor([this] { return Log().find("Listening for syslog") != std::string::npos; }));
  EXPECT_THAT(Log(), HasSubstr("[SYSLOGEVT] Line 130::Init Db Failed\n"));
  // The first messages carry the address until the lookup is done, then its name.
  ASSERT_TRUE(WaitFor([&] {
    // Each round sends one message and takes one item. The first call of name() queues the lookup
    // and returns the address; later rounds see the name once the lookup has finished.
    SendDatagram(port_, "<13>no database");
    std::unique_ptr<ActionItem> item;
    if (!WaitFor([&] { return (item = queue_.take(std::chrono::milliseconds(0))) != nullptr; }))
      return false;
    EXPECT_EQ(item->kind, kItemWinEvent);
    return std::get<WinEventRecord>(item->record).computer == HostNameOf("127.0.0.1");
  }));
}

TEST_P(SyslogReceiverTest, ASlowNameServerNeverStallsReception) {
  // Guards answer and asked, which the lookup thread and the test body share.
  std::mutex mutex;
  std::condition_variable answered;
  bool answer = false;
  std::map<std::string, int> asked;
  const auto resolver = [&](const std::string& address) {
    std::unique_lock lock(mutex);
    ++asked[address];
    answered.wait(lock, [&] { return answer; });
    return std::string(address == "127.0.0.3" ? "slowhost" : "");
  };
  const auto release = [&] {
    {
      std::lock_guard lock(mutex);
      answer = true;
    }
    answered.notify_all();
  };
  // Should the test end early, the lookup still ends, so the thread can be stopped.
  std::shared_ptr<void> releaseAtEnd(nullptr, [&](void*) { release(); });
  queue_.setAccepting(true);  // a stand-in for the database action thread
  syslog_ = std::make_unique<SyslogThread>(config_, log_, queue_, clock_, resolver);
  ASSERT_TRUE(syslog_->start());
  ASSERT_TRUE(WaitFor([this] { return Log().find("Listening for syslog") != std::string::npos; }));
  // Empties the queue on every poll until at least count items have come, so it can return more
  // than count. Only the computer name of each is kept, in order of arrival.
  const auto take = [&](std::size_t count) {
    std::vector<std::string> computers;
    EXPECT_TRUE(WaitFor([&] {
      while (auto item = queue_.take(std::chrono::milliseconds(0)))
        computers.push_back(std::get<WinEventRecord>(item->record).computer);
      return computers.size() >= count;
    })) << computers.size()
        << " of " << count;
    return computers;
  };

  // While the name server does not answer, every message is taken, named by its address.
  constexpr std::size_t kMessages = 100;
  for (std::size_t i = 0; i < kMessages; ++i)
    SendDatagram(port_, "<13>message " + std::to_string(i), i % 2 ? "127.0.0.3" : "127.0.0.4");
  // The resolver is still blocked, so getting all hundred shows that processMsg did not wait for
  // it.
  const std::vector<std::string> computers = take(kMessages);
  EXPECT_EQ(std::count(computers.begin(), computers.end(), "127.0.0.3"), 50);
  EXPECT_EQ(std::count(computers.begin(), computers.end(), "127.0.0.4"), 50);
  {
    std::lock_guard lock(mutex);
    // The single lookup thread is held in its first call, so the second address can still be
    // waiting in the queue and have a count of 0.
    EXPECT_LE(asked["127.0.0.3"] + asked["127.0.0.4"], 2);  // once per address at most
  }
  release();

  // Once answered, the name is used; the failed lookup is kept, not asked again.
  ASSERT_TRUE(WaitFor([&] {
    // Messages sent before the result is stored still carry the address, hence the repeated tries.
    SendDatagram(port_, "<13>after", "127.0.0.3");
    return take(1) == std::vector<std::string>{"slowhost"};
  }));
  for (int i = 0; i < 3; ++i) SendDatagram(port_, "<13>again", "127.0.0.4");
  EXPECT_THAT(take(3), ::testing::Each(std::string("127.0.0.4")));
  std::lock_guard lock(mutex);
  EXPECT_EQ(asked["127.0.0.3"], 1);
  EXPECT_EQ(asked["127.0.0.4"], 1);
}

TEST_P(SyslogReceiverTest, RefusedMessagesAreReported) {
  syslog_ = std::make_unique<SyslogThread>(config_, log_, queue_, clock_);
  // A null text is refused before anything else is touched; the thread need not run for processMsg
  // to be called.
  EXPECT_EQ(syslog_->processMsg("127.0.0.1", nullptr, 0), kStatusUnavailable);
  // The database action thread does not run: the queue refuses.
  char lost[] = "<13>lost";
  // sizeof counts the terminating zero as well, 9 for 8 characters; processMsg cuts the text at
  // the zero. The buffer is an array because apostrophes are blanked in place.
  EXPECT_EQ(syslog_->processMsg("127.0.0.1", lost, sizeof lost), kStatusSyslogDropped);
  EXPECT_THAT(Log(),
              HasSubstr("[SYSLOGEVT] Line 160::Dropped Trap...no buffers: 1 messages dropped.\n"));

  // A storm the queue refuses costs a few log lines, not one or two per message, and they
  // count every message.
  ASSERT_TRUE(syslog_->start());
  ASSERT_TRUE(WaitFor([this] { return Log().find("Listening for syslog") != std::string::npos; }));
  for (int i = 0; i < 50; ++i) SendDatagram(port_, "<13>refused 'quoted'");
  // The 50 datagrams and the one direct call above; the counter belongs to the object and is not
  // reset when the thread starts.
  ASSERT_TRUE(WaitFor([this] { return syslog_->droppedMessages() == 51; }));
  syslog_.reset();         // tells what it still holds
  DropReport::FlushAll();  // and the queue, as the receiver's stop does
  const std::string log = Log();
  int lines = 0;
  // Adds up the counts in all lines with this text, so the sum has to be 51 however the losses
  // were spread over the lines.
  EXPECT_EQ(LoggedSum(log, "Dropped Trap...no buffers: ", &lines), 51u);
  EXPECT_LE(lines, 5);
  // One loss, one count: no other line counts the same messages again.
  const LoggedDropLines drops = LoggedDrops(log);
  // The same total over all drop lines of the log shows that no second counter reported these
  // messages too.
  EXPECT_EQ(drops.sum, 51u) << log;
  EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
  EXPECT_THAT(log, ::testing::Not(HasSubstr("QwsylProcessMsg failed(). Status: 2010")));
}

TEST_P(SyslogReceiverTest, PortTakenEndsTheThread) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The address stays zero, which is INADDR_ANY, the same address and port that the thread will
  // try to bind.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  syslog_ = std::make_unique<SyslogThread>(config_, log_, queue_, clock_);
  ASSERT_TRUE(syslog_->start());
  // The exit code changes from kStillActive when run() has returned. The blocking socket is closed
  // after that, so the port is still taken when the thread tries it.
  ASSERT_TRUE(WaitFor([this] { return syslog_->exitCode() != win32::kStillActive; }));
  close(fd);
  EXPECT_EQ(syslog_->exitCode(), kStatusPortUnavailable);
  EXPECT_THAT(Log(), HasSubstr(StringPrintf("::Port %d already in use\n", port_)));
}

// Instantiates the TEST_P cases above for the database engines; without it they would not run.
CVD_DB_TEST_ON_ALL_ENGINES(SyslogReceiverTest);

}  // namespace
}  // namespace cvd::receiver::testing
