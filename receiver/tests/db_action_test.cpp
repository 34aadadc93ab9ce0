// The database action thread on every engine: the rows of generic traps, agent reports and
// events, and what it does when statements fail or the database goes away.
#include <gmock/gmock.h>

#include <future>

#include "receiver/core/action_queue.h"
#include "receiver/core/agent_traps.h"
#include "receiver/core/db_action_thread.h"
#include "receiver/core/trap_processing.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

snmp::SnmpVarbind Octets(const std::string& oid, const std::string& bytes) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid(oid);
  varbind.SetSyntax(snmp::kSyntaxOctetString);
  varbind.SetValue(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return varbind;
}

snmp::SnmpVarbind Number(std::int32_t value) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid("1.3.6.1.4.1.32473.1.10.1.1");
  varbind.SetSyntax(snmp::kSyntaxInteger);
  varbind.SetValue32(static_cast<std::uint32_t>(value));
  return varbind;
}

snmp::SnmpPdu Trap(const std::string& agent, const std::string& enterprise, int generic,
                   int specific, std::vector<snmp::SnmpVarbind> varbinds) {
  snmp::SnmpPdu pdu;
  pdu.pduType = snmp::kPduTrapV1;
  pdu.community = "public";
  pdu.enterprise = enterprise;
  snmp::ParseIpv4Text(agent, pdu.agentAddress);
  pdu.errorStatus = generic;
  pdu.errorIndex = specific;
  pdu.requestId = 1700000123;
  pdu.varbinds = std::move(varbinds);
  return pdu;
}

snmp::SnmpPdu SysInfoTrap(const std::string& agent, const std::string& name, int type) {
  return Trap(agent, kAgentEnterprise, 6, 1,
              {Number(1), Octets("1.3.6.1.4.1.32473.1.10.1.2", "t"),
               Octets("1.3.6.1.4.1.32473.1.10.1.3", name), Number(type),
               Octets("1.3.6.1.4.1.32473.1.10.1.5", "Debian 12"),
               Octets("1.3.6.1.4.1.32473.1.10.1.6", agent)});
}

snmp::SnmpPdu EventTrap(const std::string& agent, const std::string& computer) {
  std::vector<snmp::SnmpVarbind> b = {Number(77),
                                      Number(0),
                                      Octets("1.3", "t"),
                                      Octets("1.3", computer),
                                      Number(3),
                                      Number(1),
                                      Octets("1.3", "Disk"),
                                      Number(4),
                                      Number(51),
                                      Octets("1.3", "Disk is full"),
                                      Octets("1.3", "bob"),
                                      Octets("1.3", "HOME")};
  return Trap(agent, kAgentEnterprise, 6, 2, std::move(b));
}

// A second receiver on the test's data source, as on a database that several receivers share:
// a queue, a log and a database action thread of its own.
struct OtherReceiver {
  OtherReceiver(const QwrxConfig& config, const std::filesystem::path& logFile) {
    log.setFile(logFile);
    log.setLevel(3);
    DbActionHooks hooks;
    hooks.forward = [this](std::unique_ptr<ActionItem>&) {
      ++stored;
      return false;
    };
    thread = std::make_unique<DbActionThread>(config, log, queue, clock, hooks);
  }
  ~OtherReceiver() { thread->stopAndJoin(); }
  void Put(const snmp::SnmpPdu& pdu) {
    ASSERT_EQ(processor.processHcyTraps(pdu, 1700000200), kStatusSuccess);
  }

  ReceiverLog log;
  ActionQueue queue;
  TrapProcessor processor{log, queue};
  PacingClock clock;
  std::atomic<int> stored{0};
  std::unique_ptr<DbActionThread> thread;
};

// The action queue of the tests: more than any case puts at once, except the one that fills it.
constexpr std::size_t kQueueBound = 100;

class DbActionTest : public ReceiverDatabaseTest {
 protected:
  // Starts the thread and waits until it takes items; `adjust` changes its hooks first.
  void StartThread(const std::function<void(DbActionHooks&)>& adjust = {}) {
    StartThreadOnly(adjust);
    ASSERT_TRUE(
        WaitFor([this] { return thread_->ready() || thread_->exitCode() != win32::kStillActive; }));
    ASSERT_TRUE(thread_->ready()) << Log();
  }
  void StartThreadOnly(const std::function<void(DbActionHooks&)>& adjust) {
    DbActionHooks hooks;
    hooks.afterInsert = [this](const ActionItem& item) {
      std::lock_guard lock(forwardedMutex_);
      ruled_.push_back(item.pdu.community);
    };
    hooks.forward = [this](std::unique_ptr<ActionItem>& item) {
      std::lock_guard lock(forwardedMutex_);
      forwarded_.push_back(std::move(item));
      return true;
    };
    hooks.waits = waits_;
    if (adjust) adjust(hooks);
    thread_ = std::make_unique<DbActionThread>(config_, log_, queue_, clock_, hooks);
    if (answerSeam_) thread_->setAnswerSeam(answerSeam_);
    ASSERT_TRUE(thread_->start());
  }
  void Put(const snmp::SnmpPdu& pdu) {
    if (pdu.enterprise == kAgentEnterprise) {
      ASSERT_EQ(processor_.processHcyTraps(pdu, 1700000200), kStatusSuccess);
    } else {
      processor_.processAllTraps(pdu);
    }
  }
  std::size_t Forwarded() {
    std::lock_guard lock(forwardedMutex_);
    return forwarded_.size();
  }
  void TearDown() override {
    if (thread_) thread_->stopAndJoin();
    ReceiverDatabaseTest::TearDown();
  }

  PacingClock clock_;
  ActionQueue queue_{kQueueBound};
  TrapProcessor processor_{log_, queue_};
  DatabaseWaits waits_;
  std::unique_ptr<DbActionThread> thread_;
  std::function<void()> answerSeam_;  // given to the thread before its start
  std::mutex forwardedMutex_;
  std::vector<std::unique_ptr<ActionItem>> forwarded_;
  std::vector<std::string> ruled_;  // communities of the items the rules saw
};

TEST_P(DbActionTest, StoresAGenericTrapWithEveryColumn) {
  StartThread();
  auto before = std::time(nullptr);
  Put(Trap("10.1.1.1", "1.3.6.1.4.1.8072.3.2.10", 2, 0,
           {Number(5), Octets("1.3.6.1.4.1.9.1", std::string("\x00\x1a\xff", 3)),
            Octets("1.3.6.1.4.1.9.2", "it's")}));
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 1; })) << Log();
  auto after = std::time(nullptr);
  auto row = db().queryOne(
      "SELECT SequenceNumber, EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
      "Source, TrapTimeTicks, VarCount, EventDescription, Event_ExtDescr, EventNotes, EventAck "
      "FROM EventTrap");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(1), "1.3.6.1.4.1.8072.3.2.10");
  EXPECT_EQ(row->int32(2), 2);
  EXPECT_EQ(row->int32(3), 0);
  EXPECT_GE(row->int64(4), before);
  EXPECT_LE(row->int64(4), after);
  EXPECT_EQ(row->text(5), "public");
  EXPECT_EQ(row->text(6), "10.1.1.1");
  EXPECT_EQ(row->int64(7), 1700000123);
  EXPECT_EQ(row->int32(8), 3);
  EXPECT_EQ(row->text(9), "vb1=5, vb2=00 1A FF, vb3=it s");
  EXPECT_EQ(row->text(10), "");
  EXPECT_EQ(row->text(11), "");
  EXPECT_EQ(row->int32(12), 0);

  // The viewers get the trap with its bindings folded into one "0.0" binding; the rules saw
  // the same text with the record.
  std::lock_guard lock(forwardedMutex_);
  const snmp::SnmpPdu& copy = forwarded_.front()->pdu;
  ASSERT_EQ(copy.varbinds.size(), 1u);
  EXPECT_EQ(copy.varbinds[0].oid(), "0.0");
  EXPECT_EQ(copy.varbinds[0].GetText(), "vb1=5, vb2=00 1A FF, vb3=it s");
  EXPECT_EQ(std::get<TrapRecord>(forwarded_.front()->record).varbindsText,
            "vb1=5, vb2=00 1A FF, vb3=it s");
}

TEST_P(DbActionTest, KeepsOneRowPerComputerAndStoresItsEvents) {
  StartThread();
  Put(SysInfoTrap("10.2.2.2", "HOST1", 3));
  Put(SysInfoTrap("10.2.2.3", "host1", 4));  // the same computer, reported again
  Put(EventTrap("10.3.3.3", "HOST2"));
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 3; })) << Log();

  auto systems = db().query(
      "SELECT System_Name, LogTicks, LogTime, System_Type, System_Description, IP_Address "
      "FROM System_Table ORDER BY System_Name");
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_EQ(systems[0].text(0), "HOST1");
  EXPECT_EQ(systems[0].int32(3), 4);
  EXPECT_EQ(systems[0].text(4), "Debian 12");
  EXPECT_EQ(systems[0].text(5), "10.2.2.3");
  EXPECT_EQ(systems[1].text(0), "HOST2");
  EXPECT_EQ(systems[1].int32(3), 0);
  EXPECT_EQ(systems[1].text(4), "");
  EXPECT_EQ(systems[1].text(5), "");
  EXPECT_EQ(systems[1].text(2), LocalTimeText(systems[1].int64(1)));

  auto modules =
      db().query("SELECT System_Name, Module_ID, Manual FROM Module_Table ORDER BY System_Name");
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].text(0), "HOST1");
  EXPECT_EQ(modules[0].int32(1), 1);
  EXPECT_EQ(modules[0].int32(2), 1);
  EXPECT_EQ(modules[1].text(0), "HOST2");

  auto events = db().query(
      "SELECT LogTicks, LogTime, Computer, Event_LogType, Event_Type, Event_Source, "
      "Event_Category, Event_ID, Event_Description, Event_User, Domain, Event_ExtDescr, EventAck "
      "FROM Events_Table");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text(1), LocalTimeText(1700000200));  // the receipt time
  EXPECT_EQ(events[0].text(2), "HOST2");
  EXPECT_EQ(events[0].int32(3), 3);
  EXPECT_EQ(events[0].int32(4), 1);
  EXPECT_EQ(events[0].text(5), "Disk");
  EXPECT_EQ(events[0].int32(6), 4);
  EXPECT_EQ(events[0].int32(7), 51);
  EXPECT_EQ(events[0].text(8), "Disk is full");
  EXPECT_EQ(events[0].text(9), "bob");
  EXPECT_EQ(events[0].text(10), "HOME");
  EXPECT_EQ(events[0].text(11), "");
  EXPECT_EQ(events[0].int32(12), 0);
}

TEST_P(DbActionTest, DropsAnItemThatFailsAgainAfterReconnectingAndGoesOn) {
  StartThread();
  db().execute("DROP TABLE EventTrap");
  Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {}));
  Put(EventTrap("10.3.3.3", "HOST3"));
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 1; })) << Log();
  EXPECT_EQ(Count("Events_Table"), 1);
  EXPECT_EQ(thread_->exitCode(), win32::kStillActive);
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Failed to insert trap in db, reiniting connection (1 times).\n"));
  EXPECT_THAT(log, HasSubstr("::DB Access failed. Dropped 1 items.\n"));
}

TEST_P(DbActionTest, TheTrapInsertIsPreparedAgainOnTheNewConnection) {
  StartThread();
  auto put = [this](const std::string& community) {
    snmp::SnmpPdu trap = Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {});
    trap.community = community;
    Put(trap);
  };
  put("first");  // prepares the insert on the first connection
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 1; })) << Log();
  if (engine() == db::Engine::PostgreSQL) {
    // The server ends the thread's session under its prepared statement.
    db().query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    put("lost");  // fails on the dead connection, then goes in on the new one
    ASSERT_TRUE(WaitFor([this] { return Forwarded() == 2; })) << Log();
  } else {
    // The table goes away under the prepared statement: the item fails, also after
    // reconnecting, and the table comes back.
    db().execute("ALTER TABLE EventTrap RENAME TO EventTrapAway");
    put("lost");
    ASSERT_TRUE(WaitFor([this] { return Log().find("DB Access failed.") != std::string::npos; }))
        << Log();
    db().execute("ALTER TABLE EventTrapAway RENAME TO EventTrap");
  }
  put("after");
  ASSERT_TRUE(WaitFor([this] {
    return db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE Community = 'after'")->int64(0) == 1;
  })) << Log();
  EXPECT_THAT(Log(), HasSubstr("::Failed to insert trap in db, reiniting connection (1 times).\n"));
  EXPECT_EQ(thread_->exitCode(), win32::kStillActive);
}

TEST_P(DbActionTest, StoresTrapsThatWaitTogetherInOrderAndRetriesEachWhenOneFails) {
  // One row per community: the repeated "c3" is refused in the middle of the waiting traps.
  db().execute("CREATE UNIQUE INDEX EventTrap_OneCommunity ON EventTrap (Community)");
  queue_.setAccepting(true);  // everything waits before the thread takes the first item
  const std::vector<std::string> communities = {"c0", "c1", "c2", "c3", "c4", "c3", "c5", "c6"};
  for (std::size_t i = 0; i < communities.size(); ++i) {
    snmp::SnmpPdu trap = Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {Octets("1.3.6.1.4.1.9.1", "x")});
    trap.community = communities[i];
    Put(trap);
    if (i == 1) Put(EventTrap("10.3.3.3", "HOST5"));  // an event between the traps
  }
  StartThread();
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 8; })) << Log();

  std::vector<std::string> stored;
  for (const db::Row& row : db().query("SELECT Community FROM EventTrap ORDER BY SequenceNumber")) {
    stored.push_back(row.text(0));
  }
  const std::vector<std::string> kept = {"c0", "c1", "c2", "c3", "c4", "c5", "c6"};
  EXPECT_EQ(stored, kept);
  EXPECT_EQ(Count("Events_Table"), 1);
  std::lock_guard lock(forwardedMutex_);
  std::vector<std::string> forwarded;
  for (const auto& item : forwarded_) {
    forwarded.push_back(item->pdu.community);
    if (item->kind == kItemGenericTrap) {
      EXPECT_EQ(item->pdu.varbinds.size(), 1u);
    }
  }
  EXPECT_EQ(forwarded, ruled_);  // the rules saw exactly the stored items, in the same order
  EXPECT_EQ(forwarded,
            (std::vector<std::string>{"c0", "c1", "public", "c2", "c3", "c4", "c5", "c6"}));
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::DB Access failed. Dropped 1 items.\n"));
  EXPECT_EQ(log.find("::DB Access failed."), log.rfind("::DB Access failed."));
  EXPECT_EQ(thread_->exitCode(), win32::kStillActive);
}

TEST_P(DbActionTest, AHeldWriteLockIsWaitedForAndLosesNothing) {
  StartThread();
  // Another connection holds the write lock of the tables the items go to.
  WriteLock lock(source());
  constexpr int kTraps = 20;
  for (int i = 0; i < kTraps; ++i) {
    snmp::SnmpPdu trap = Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {});
    trap.community = "c" + std::to_string(i);
    Put(trap);
    if (i % 10 == 0) Put(EventTrap("10.3.3.3", "HOST" + std::to_string(i)));
  }
  // Held past the point where a failed statement would have cost the item (a failure, a
  // reconnection and a second failure), or, on PostgreSQL, while the insert waits for it.
  ASSERT_TRUE(WaitFor([&] {
    if (engine() == db::Engine::PostgreSQL) return lock.waiting() > 0;
    return Log().find("waiting to store the item") != std::string::npos;
  })) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  lock.release();
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == kTraps + 2; })) << Log();
  EXPECT_EQ(Count("EventTrap"), kTraps);
  EXPECT_EQ(Count("Events_Table"), 2);
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("Dropped")));
  if (engine() == db::Engine::SQLite) {
    EXPECT_THAT(Log(), HasSubstr("::The database is locked by another connection; waiting to "
                                 "store the item.\n"));
  }
}

TEST_P(DbActionTest, TwoReceiversReportingOneComputerKeepOneRowAndFailNoStatement) {
  StartThread();
  OtherReceiver other(config_, dir_ / "other.log");
  ASSERT_TRUE(other.thread->start());
  ASSERT_TRUE(WaitFor([&] { return other.thread->ready(); })) << ReadText(other.log.file());
  auto otherLog = [&] { return ReadText(other.log.file()); };

  // Both learned the computers at start, before either was reported: each takes the other's
  // new computer for its own. The later report updates the row the first one inserted.
  Put(SysInfoTrap("10.2.2.2", "HOST9", 3));
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 1; })) << Log();
  other.Put(SysInfoTrap("10.2.2.3", "host9", 4));
  ASSERT_TRUE(WaitFor([&] { return other.stored == 1; })) << otherLog();
  auto systems = db().query("SELECT System_Name, System_Type, IP_Address FROM System_Table");
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(systems[0].text(0), "HOST9");
  EXPECT_EQ(systems[0].int32(1), 4);
  EXPECT_EQ(systems[0].text(2), "10.2.2.3");
  EXPECT_EQ(Count("Module_Table"), 1);

  // Both receive the same new computers at once, in different case.
  constexpr int kComputers = 40;
  for (int i = 0; i < kComputers; ++i) {
    Put(SysInfoTrap("10.4.4.4", "NODE" + std::to_string(i), 1));
    other.Put(EventTrap("10.4.4.5", "node" + std::to_string(i)));
  }
  ASSERT_TRUE(WaitFor([&] { return Forwarded() == 1 + kComputers; })) << Log();
  ASSERT_TRUE(WaitFor([&] { return other.stored == 1 + kComputers; })) << otherLog();
  EXPECT_EQ(Count("System_Table"), 1 + kComputers);
  EXPECT_EQ(Count("Module_Table"), 1 + kComputers);
  EXPECT_EQ(Count("Events_Table"), kComputers);

  // An event from a computer that the first receiver registered: the second finds the row
  // there and remembers the computer, so that its later events try no insert of it again.
  Put(EventTrap("10.5.5.5", "HOST10"));
  ASSERT_TRUE(WaitFor([this] { return Forwarded() == 2 + kComputers; })) << Log();
  other.Put(EventTrap("10.5.5.6", "host10"));
  ASSERT_TRUE(WaitFor([&] { return other.stored == 2 + kComputers; })) << otherLog();
  db().execute("DROP TABLE System_Table");  // any further insert of the computer would fail
  other.Put(EventTrap("10.5.5.6", "host10"));
  other.Put(EventTrap("10.5.5.6", "HOST10"));
  ASSERT_TRUE(WaitFor([&] { return other.stored == 4 + kComputers; })) << otherLog();
  EXPECT_EQ(Count("Events_Table"), kComputers + 4);

  for (const std::string& log : {Log(), otherLog()}) {
    EXPECT_THAT(log, Not(HasSubstr("QwacInsertSysInfoRecord:")));
    EXPECT_THAT(log, Not(HasSubstr("SQL INSERT to Module_Table failed.")));
    EXPECT_THAT(log, Not(HasSubstr("reiniting connection")));
  }
}

// Waits of 50, 100, 200, 200, ... ms, and a line every second while the database stays out
// of reach: the receiver's are half a minute and five minutes.
DatabaseWaits ShortWaits() {
  DatabaseWaits waits;
  waits.firstWait = std::chrono::milliseconds(50);
  waits.longestWait = std::chrono::milliseconds(200);
  waits.stillDownLine = std::chrono::seconds(1);
  return waits;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
    ++count;
  return count;
}

TEST_P(DbActionTest, KeepsTryingWhileTheDatabaseCannotBeReachedAndCountsWhatItCannotHold) {
  waits_ = ShortWaits();
  StartThread();
  db().execute("DROP TABLE Events_Table");
  LoseDatabase();
  Put(EventTrap("10.3.3.3", "HOST4"));
  // While the thread tries again, the queue holds what arrives, and counts what it cannot.
  ASSERT_TRUE(WaitFor([this] { return Log().find("connecting again in") != std::string::npos; }))
      << Log();
  for (std::size_t i = 0; i < kQueueBound + 3; ++i)
    Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {}));
  EXPECT_EQ(queue_.size(), kQueueBound);
  ASSERT_TRUE(WaitFor([this] {
    return Occurrences(Log(), "::The database is still not reachable") >= 2;
  })) << Log();
  EXPECT_EQ(thread_->exitCode(), win32::kStillActive);
  EXPECT_TRUE(queue_.accepting());
  thread_->stopAndJoin();
  EXPECT_EQ(thread_->exitCode(), kStatusSuccess);
  DropReport::FlushAll();  // as the receiver's stop does

  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::DbError. Computer: HOST4, EvtType: Error, LogType: Appl, "
                             "Source: Disk\nDescr: Disk is full\n"));
  EXPECT_THAT(log, HasSubstr("::Failed to insert trap in db, reiniting connection (1 times).\n"));
  EXPECT_THAT(log, HasSubstr("::Database not reachable; connecting again in 50 ms (attempt 2).\n"));
  EXPECT_THAT(log,
              HasSubstr("::Database not reachable; connecting again in 100 ms (attempt 3).\n"));
  // At the longest wait, no line per attempt: one a while, with what was refused.
  EXPECT_EQ(Occurrences(log, "connecting again in"), 2u);
  EXPECT_THAT(log, ::testing::ContainsRegex(
                       "::The database is still not reachable \\(attempt [0-9]+\\); 3 items "
                       "dropped since it was lost.\n"));
  // "Init Db Failed" and the driver's reason once for the outage.
  EXPECT_EQ(Occurrences(log, "::Init Db Failed\n"), 1u);
  EXPECT_EQ(Occurrences(log, "cvd_no_such_source"), 1u);
  EXPECT_THAT(log, Not(HasSubstr("ReInit Db Failed")));
  // Every item is stored or counted: the event in hand and the queued traps at the stop.
  EXPECT_EQ(LoggedSum(log, "::Dropped ", nullptr), kQueueBound + 1);
  EXPECT_EQ(LoggedSum(log, "::Dropped Trap...no buffers: "), 3u);
  // Each once: the refused traps are not counted again by the queue.
  EXPECT_EQ(LoggedDrops(log).sum, kQueueBound + 1 + 3) << log;
}

TEST_P(DbActionTest, WaitsForADatabaseMissingFromTheStartAndTakesItemsOnceItIsThere) {
  LoseDatabase();
  waits_ = ShortWaits();
  DbActionHooks hooks;
  hooks.waits = waits_;
  DbActionThread thread(config_, log_, queue_, clock_, hooks);
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(WaitFor([this] {
    return Log().find("::The database is still not reachable") != std::string::npos;
  })) << Log();
  EXPECT_EQ(thread.exitCode(), win32::kStillActive);  // still waiting for the database
  EXPECT_FALSE(thread.ready());
  EXPECT_THAT(Log(), HasSubstr("[EVTACTION] Line 300::Init Db Failed\n"));
  // The thread says that it runs when it starts, and that it is connected once it is.
  EXPECT_THAT(Log(), HasSubstr("::Started DB Action Thread...\n"));
  EXPECT_THAT(Log(), Not(HasSubstr("DB Action Thread connected")));
  // What arrives before the first connection waits in the queue, as in a later outage.
  for (int i = 0; i < 3; ++i) Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, i, {}));
  EXPECT_EQ(queue_.size(), 3u);

  CopyField(config_.dbName, source().name().c_str());  // the database is there again
  ASSERT_TRUE(WaitFor([&] { return thread.ready(); })) << Log();
  EXPECT_THAT(Log(), ::testing::ContainsRegex("::Connected to the database again \\(attempt "
                                              "[0-9]+\\).\n"));
  EXPECT_EQ(Occurrences(Log(), "::DB Action Thread connected to the database.\n"), 1u);
  EXPECT_EQ(Occurrences(Log(), "::Started DB Action Thread...\n"), 1u);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 3; })) << Log();
  Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 3, {}));
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 4; })) << Log();
  EXPECT_EQ(db().queryOne("SELECT MIN(SpecificTrap), MAX(SpecificTrap) FROM EventTrap")->int64(1),
            3);
  thread.stopAndJoin();
  DropReport::FlushAll();
  EXPECT_EQ(LoggedDrops(Log()).sum, 0u) << Log();
}

// A stop while the database holds the thread's statement (a lock held by another
// connection) ends in its bound: the run in the thread's hands and what waits are counted, and
// once the statement comes back the thread commits nothing of the run and ends.
TEST_P(DbActionTest, AStopLeavesAStatementTheDatabaseHoldsAndCountsWhatTheThreadHeld) {
  WriteLock lock(source());
  constexpr std::size_t kTraps = 5;
  queue_.setAccepting(true);  // the thread takes them as one run
  for (std::size_t i = 0; i < kTraps; ++i) Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {}));
  waits_.drainAtStop = std::chrono::milliseconds(100);
  waits_.stopMargin = std::chrono::milliseconds(100);
  StartThread();
  if (engine() == db::Engine::PostgreSQL) {
    ASSERT_TRUE(WaitFor([&] { return lock.waiting() > 0; })) << Log();
  }
  EXPECT_FALSE(thread_->stopWithin());
  EXPECT_FALSE(queue_.accepting());
  DropReport::FlushAll();  // as the receiver's stop does
  EXPECT_THAT(Log(), HasSubstr("::The database has not answered by the end of the stop; "
                               "DbAction is left in its call.\n"));
  EXPECT_EQ(LoggedDrops(Log()).sum, kTraps) << Log();

  // The database answers again: the statement comes back, and the thread ends on its own.
  lock.release();
  DbActionThread* left = thread_.release();  // never destroyed, as the receiver leaves it
  ASSERT_TRUE(WaitFor([&] { return left->exitCode() != win32::kStillActive; })) << Log();
  DropReport::FlushAll();
  EXPECT_EQ(Count("EventTrap"), 0);
  EXPECT_EQ(Forwarded(), 0u);
  EXPECT_EQ(LoggedDrops(Log()).sum, kTraps) << Log();  // nothing counted twice
}

// The thread may look at its run flag at any moment of a stop request: what waits is then
// stored for the whole of the drain, never written off at once as if the drain were over.
TEST_P(DbActionTest, AThreadThatSeesTheStopWhileItIsRequestedStillStoresWhatWaits) {
  constexpr std::size_t kTraps = 60;
  queue_.setAccepting(true);
  for (std::size_t i = 0; i < kTraps; ++i) Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {}));
  // The thread is held connected, just before it looks at its run flag for the first time.
  std::promise<void> holding;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  StartThreadOnly([&](DbActionHooks& hooks) {
    hooks.loadRules = [&holding, released](db::Connection&) {
      holding.set_value();
      released.wait();
    };
  });
  holding.get_future().wait();
  // Let go in the middle of the request, until the thread has ended or stored everything.
  thread_->setStopSeam([&] {
    release.set_value();
    WaitFor([this] { return thread_->exitCode() != win32::kStillActive || Forwarded() == kTraps; });
  });
  EXPECT_TRUE(thread_->stopWithin());
  thread_->setStopSeam({});
  DropReport::FlushAll();  // as the receiver's stop does
  EXPECT_EQ(Forwarded(), kTraps);
  EXPECT_EQ(Count("EventTrap"), static_cast<std::int64_t>(kTraps));
  EXPECT_EQ(LoggedDrops(Log()).sum, 0u) << Log();
}

// A stop may leave the thread at any moment, also right after the database has answered: what
// that answer stored is stored, and never counted at the stop as well.
TEST_P(DbActionTest, AStopThatLeavesTheThreadAsTheDatabaseAnswersCountsNothingItStored) {
  waits_.drainAtStop = std::chrono::milliseconds(100);
  waits_.stopMargin = std::chrono::milliseconds(100);
  std::int64_t stored = 0;
  for (const std::size_t traps : {std::size_t{1}, std::size_t{60}}) {  // one item, one run
    SCOPED_TRACE(traps);
    queue_.setAccepting(true);  // the thread takes them together
    for (std::size_t i = 0; i < traps; ++i) Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, 1, {}));
    // The thread is held right after the first answer, as a thread pre-empted there would be.
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    answerSeam_ = [&holding, released, first = std::make_shared<std::atomic<bool>>(true)] {
      if (!first->exchange(false)) return;
      holding.set_value();
      released.wait();
    };
    StartThreadOnly({});
    holding.get_future().wait();
    EXPECT_FALSE(thread_->stopWithin());  // the stop ends with the thread held
    release.set_value();
    DbActionThread* left = thread_.release();  // never destroyed, as the receiver leaves it
    ASSERT_TRUE(WaitFor([&] { return left->exitCode() != win32::kStillActive; })) << Log();
    DropReport::FlushAll();  // as the receiver's stop does
    stored += static_cast<std::int64_t>(traps);
    EXPECT_EQ(Count("EventTrap"), stored);
    const LoggedDropLines drops = LoggedDrops(Log());
    EXPECT_EQ(drops.sum, 0u) << Log();
    EXPECT_EQ(drops.unconfirmed, 0u) << Log();
  }
}

// A stop that ends a wait for the database tries it once more: a database that is back by then
// stores everything that waits, whether it was missing from the start or lost with a trap in
// the thread's hands.
TEST_P(DbActionTest, AStopDuringTheWaitForTheDatabaseStoresEverythingOnceItIsBack) {
  // Waits that only a stop ends.
  waits_.firstWait = std::chrono::minutes(5);
  waits_.longestWait = std::chrono::minutes(10);
  constexpr int kTraps = 20;
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "missing from the start" : "lost with a trap in hand");
    const std::int64_t before = Count("EventTrap");
    const std::size_t waitsBefore = Occurrences(Log(), "connecting again in");
    if (atStart) {
      LoseDatabase();
      queue_.setAccepting(true);
      StartThreadOnly({});
    } else {
      StartThread();
      // The first trap's row cannot go in, nor can the thread connect again.
      db().execute("ALTER TABLE EventTrap RENAME TO EventTrapAway");
      LoseDatabase();
    }
    for (int i = 0; i < kTraps; ++i) Put(Trap("10.1.1.1", "1.3.6.1.4.1.9", 6, i, {}));
    ASSERT_TRUE(WaitFor([&] { return Occurrences(Log(), "connecting again in") > waitsBefore; }))
        << Log();
    // The database is back while the thread waits; then the stop.
    if (!atStart) db().execute("ALTER TABLE EventTrapAway RENAME TO EventTrap");
    CopyField(config_.dbName, source().name().c_str());
    EXPECT_TRUE(thread_->stopWithin());
    thread_.reset();
    DropReport::FlushAll();  // as the receiver's stop does
    EXPECT_EQ(Count("EventTrap"), before + kTraps);
    EXPECT_EQ(LoggedDrops(Log()).sum, 0u) << Log();
  }
}

TEST_P(DbActionTest, AStopEndsTheWaitForTheDatabase) {
  LoseDatabase();
  DbActionThread thread(config_, log_, queue_, clock_);  // the receiver's waits
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(WaitFor([this] { return Log().find("connecting again in") != std::string::npos; }))
      << Log();
  thread.stopAndJoin();  // within the bound of WaitFor, not after half a minute
  EXPECT_EQ(thread.exitCode(), kStatusSuccess);
}

CVD_DB_TEST_ON_ALL_ENGINES(DbActionTest);

}  // namespace
}  // namespace cvd::receiver::testing
