// The hourly acknowledge and purge on every engine, on a clock of the test's choosing: which
// rows each pass touches, the exact bounds of every slice, the marks of the two tables, and
// a slice that fails. Also the agent list the pass refreshes.
#include <gmock/gmock.h>

#include <future>

#include "receiver/maintenance/event_maintenance.h"
#include "receiver/maintenance/maintenance_schedule.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// A pass time on a slice boundary of neither kind, so that bounds are not round by chance.
constexpr std::int64_t kNow = 1700000000 + 123;

class EventMaintenanceTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    if (IsSkipped()) return;
    config_.trapAckHours = 12;
    config_.eventAckHours = 12;
    config_.trapDaysToKeep = 7;
    config_.eventDaysToKeep = 7;
  }

  void AddTrap(std::int64_t time) {
    db().execute("INSERT INTO EventTrap (EnterpriseOid, EventTime) VALUES (?, ?)",
                 {"1.3.6.1.4.1.9", time});
  }
  void AddEvent(std::int64_t time) {
    db().execute("INSERT INTO Events_Table (LogTicks, Computer) VALUES (?, ?)", {time, "HOST1"});
  }
  // The times of the table's rows with that EventAck, in order.
  std::vector<std::int64_t> Times(bool events, int ack) {
    std::string sql = events ? "SELECT LogTicks FROM Events_Table WHERE EventAck = ? ORDER BY 1"
                             : "SELECT EventTime FROM EventTrap WHERE EventAck = ? ORDER BY 1";
    std::vector<std::int64_t> times;
    for (const db::Row& row : db().query(sql, {ack})) times.push_back(row.int64(0));
    return times;
  }
  std::vector<std::int64_t> Acked(bool events) { return Times(events, 1); }
  std::vector<std::int64_t> Open(bool events) { return Times(events, 0); }

  EventMaintenance Maintenance(std::function<void()> pause = [] {}) {
    return EventMaintenance(config_, log_, std::move(pause));
  }

  AgentList agents_;
};

TEST_P(EventMaintenanceTest, AcknowledgesAfterHoursAndPurgesAfterDays) {
  const std::int64_t thirteenHours = kNow - 13 * kHour, twelveHours = kNow - 12 * kHour;
  const std::int64_t eightDays = kNow - 8 * kDay, sixDays = kNow - 6 * kDay;
  for (std::int64_t t : {eightDays, sixDays, thirteenHours, twelveHours, kNow - kHour}) {
    AddTrap(t);
    AddEvent(t);
  }
  config_.eventAckHours = 24;  // the events' own hours: the traps' do not apply to them
  EventMaintenance maintenance = Maintenance();
  ASSERT_EQ(maintenance.maintain(kNow, agents_), kStatusSuccess);

  EXPECT_THAT(Acked(false), ElementsAre(sixDays, thirteenHours));
  EXPECT_THAT(Open(false), ElementsAre(twelveHours, kNow - kHour));  // exactly 12 h: next pass
  EXPECT_THAT(Acked(true), ElementsAre(sixDays));
  EXPECT_THAT(Open(true), ElementsAre(thirteenHours, twelveHours, kNow - kHour));
  EXPECT_EQ(maintenance.ackMark(false), twelveHours);
  EXPECT_EQ(maintenance.purgeMark(false), kNow - 7 * kDay);

  ASSERT_EQ(maintenance.maintain(kNow + kHour, agents_), kStatusSuccess);
  EXPECT_THAT(Acked(false), ElementsAre(sixDays, thirteenHours, twelveHours));
  EXPECT_THAT(Acked(true), ElementsAre(sixDays));

  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Enter QwrxDbMaintain.\n"));
  EXPECT_THAT(log, HasSubstr("::Purging old events.\n"));
  EXPECT_THAT(log, HasSubstr("::Acking old events.\n"));
  EXPECT_THAT(log, HasSubstr("::Exit QwrxDbMaintain.\n"));
}

TEST_P(EventMaintenanceTest, ArchivingKeepsEveryRowAndOnlyTheEnabledSidesAreMaintained) {
  const std::int64_t old = kNow - 30 * kDay;
  AddTrap(old);
  AddEvent(old);
  config_.archive = 1;
  EventMaintenance archiving = Maintenance();
  ASSERT_EQ(archiving.maintain(kNow, agents_), kStatusSuccess);
  EXPECT_THAT(Acked(false), ElementsAre(old));
  EXPECT_THAT(Acked(true), ElementsAre(old));
  EXPECT_EQ(archiving.purgeOld(db(), false, kNow), kStatusSuccess);
  EXPECT_EQ(Count("EventTrap"), 1);

  db().execute("UPDATE EventTrap SET EventAck = 0");
  db().execute("UPDATE Events_Table SET EventAck = 0");
  config_.archive = 0;
  config_.kxw = 0;  // trap side off: its table stays as it is
  EventMaintenance eventsOnly = Maintenance();
  ASSERT_EQ(eventsOnly.maintain(kNow, agents_), kStatusSuccess);
  EXPECT_EQ(Count("EventTrap"), 1);
  EXPECT_THAT(Open(false), ElementsAre(old));
  EXPECT_EQ(Count("Events_Table"), 0);
}

// At every pause between two slices, exactly the rows below the slice bound reached so far
// are acknowledged (or deleted), none above it.
TEST_P(EventMaintenanceTest, SlicesEndOnExactBounds) {
  const std::int64_t first = kNow - 12 * kHour - 2 * kHour;  // two hours of rows to acknowledge
  std::vector<std::int64_t> times;
  for (std::int64_t t = first; t < kNow - 12 * kHour; t += 450) {
    times.insert(times.end(), {t, t + 449});
  }
  for (std::int64_t t : times) AddTrap(t);

  std::vector<std::int64_t> boundsSeen;
  EventMaintenance maintenance = Maintenance([&] {
    std::int64_t bound = maintenance.ackMark(false);
    boundsSeen.push_back(bound);
    for (std::int64_t t : Acked(false)) EXPECT_LT(t, bound);
    for (std::int64_t t : Open(false)) EXPECT_GE(t, bound);
  });
  ASSERT_EQ(maintenance.ackOld(db(), false, kNow), kStatusSuccess);
  const std::int64_t cutOff = kNow - 12 * kHour;
  std::vector<std::int64_t> expected;
  for (std::int64_t bound = first + kAckSliceSeconds; bound < cutOff; bound += kAckSliceSeconds) {
    expected.push_back(bound);
  }
  EXPECT_EQ(boundsSeen, expected);  // 900-second slices; the last one ends at the cut-off
  EXPECT_EQ(Acked(false).size(), times.size());
  EXPECT_EQ(maintenance.ackMark(false), cutOff);

  // Purging: slices of 1800 seconds from the oldest row, each deleting below its end.
  config_.trapDaysToKeep = 1;
  const std::int64_t purgeCutOff = kNow + 12 * kHour - kDay;  // purging at kNow + 12 h
  boundsSeen.clear();
  EventMaintenance purging = Maintenance([&] {
    std::int64_t bound = purging.purgeMark(false);
    boundsSeen.push_back(bound);
    for (std::int64_t t : Times(false, 1)) EXPECT_GE(t, bound);
  });
  ASSERT_EQ(purging.purgeOld(db(), false, kNow + 12 * kHour), kStatusSuccess);
  expected.clear();
  for (std::int64_t bound = first + kPurgeSliceSeconds; bound < purgeCutOff;
       bound += kPurgeSliceSeconds) {
    expected.push_back(bound);
  }
  EXPECT_EQ(boundsSeen, expected);
  EXPECT_EQ(Count("EventTrap"), 0);
  EXPECT_EQ(purging.purgeMark(false), purgeCutOff);
}

TEST_P(EventMaintenanceTest, TablesKeepMarksOfTheirOwn) {
  config_.trapAckHours = 1;
  config_.eventAckHours = 48;
  const std::int64_t eventTime = kNow - 30 * kHour;
  AddEvent(eventTime);
  AddTrap(kNow - 2 * kHour);
  EventMaintenance maintenance = Maintenance();
  ASSERT_EQ(maintenance.maintain(kNow, agents_), kStatusSuccess);
  EXPECT_EQ(maintenance.ackMark(false), kNow - kHour);
  EXPECT_EQ(maintenance.ackMark(true), eventTime);  // not reached yet: the mark waits there
  EXPECT_THAT(Open(true), ElementsAre(eventTime));

  ASSERT_EQ(maintenance.maintain(kNow + 20 * kHour, agents_), kStatusSuccess);
  EXPECT_THAT(Acked(true), ElementsAre(eventTime));
}

// A slice whose statement fails keeps its lower end as the mark, and the next pass does it.
TEST_P(EventMaintenanceTest, FailedAcknowledgeSliceIsRetried) {
  const std::int64_t first = kNow - 20 * kHour;
  const std::vector<std::int64_t> times = {first, first + 1000, first + 2000, first + 5000};
  for (std::int64_t t : times) AddTrap(t);
  int pauses = 0;
  EventMaintenance maintenance = Maintenance([&] {
    if (++pauses == 1) db().execute("ALTER TABLE EventTrap RENAME TO EventTrapAway");
  });
  EXPECT_EQ(maintenance.ackOld(db(), false, kNow), kStatusDbStatementFailed);
  db().execute("ALTER TABLE EventTrapAway RENAME TO EventTrap");
  EXPECT_EQ(maintenance.ackMark(false), first + kAckSliceSeconds);
  EXPECT_THAT(Acked(false), ElementsAre(first));

  EXPECT_EQ(maintenance.ackOld(db(), false, kNow), kStatusSuccess);
  EXPECT_EQ(Acked(false), times);
  EXPECT_EQ(maintenance.ackMark(false), kNow - 12 * kHour);
}

TEST_P(EventMaintenanceTest, EmptyTablesLeaveTheMarksAtZero) {
  EventMaintenance maintenance = Maintenance();
  ASSERT_EQ(maintenance.maintain(kNow, agents_), kStatusSuccess);
  for (bool events : {false, true}) {
    EXPECT_EQ(maintenance.ackMark(events), 0);
    EXPECT_EQ(maintenance.purgeMark(events), 0);
  }
  // The oldest unacknowledged row, not the oldest row, starts the acknowledging.
  AddTrap(kNow - 40 * kHour);
  db().execute("UPDATE EventTrap SET EventAck = 1");
  AddTrap(kNow - 30 * kHour);
  ASSERT_EQ(maintenance.maintain(kNow, agents_), kStatusSuccess);
  EXPECT_EQ(maintenance.purgeMark(false), kNow - 40 * kHour);  // nothing old enough yet
  EXPECT_EQ(maintenance.ackMark(false), kNow - 12 * kHour);
  EXPECT_EQ(Open(false).size(), 0u);
}

TEST_P(EventMaintenanceTest, NoDatabaseSkipsThePass) {
  AddTrap(kNow - 20 * kHour);
  LoseDatabase();
  EventMaintenance maintenance = Maintenance();
  EXPECT_EQ(maintenance.maintain(kNow, agents_), kStatusDbConnectFailed);
  EXPECT_THAT(Log(), HasSubstr("::Init Db Failed\n"));
  EXPECT_EQ(maintenance.ackMark(false), 0);
  EXPECT_EQ(Acked(false).size(), 0u);
}

TEST_P(EventMaintenanceTest, AgentListGrowsWithTheAgentComputers) {
  for (auto [name, module] :
       std::vector<std::pair<const char*, int>>{{"HOST1", 1}, {"HOST2", 1}, {"HOST3", 4}}) {
    db().execute("INSERT INTO Module_Table (System_Name, Module_ID) VALUES (?, ?)", {name, module});
  }
  db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
               {"HOST2", "10.0.0.2"});
  AgentList agents = {{"host1", "10.0.0.9", false}};
  ASSERT_EQ(ReadAgents(agents, db()), kStatusSuccess);
  ASSERT_EQ(agents.size(), 2u);
  EXPECT_EQ(agents[0].systemName, "HOST2");
  EXPECT_EQ(agents[0].ipAddress, "10.0.0.2");
  EXPECT_TRUE(agents[0].answering);
  EXPECT_EQ(agents[1].systemName, "host1");  // known ignoring case: kept with its state
  EXPECT_EQ(agents[1].ipAddress, "10.0.0.9");
  EXPECT_FALSE(agents[1].answering);

  db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
               {"HOST1", "10.0.0.1"});
  config_.agentPingMinutes = 5;
  EventMaintenance maintenance = Maintenance();
  ASSERT_EQ(maintenance.maintain(kNow, agents), kStatusSuccess);
  ASSERT_EQ(agents.size(), 2u);
  EXPECT_EQ(agents[1].ipAddress, "10.0.0.1");

  db().execute("DROP TABLE Module_Table");
  EXPECT_EQ(ReadAgents(agents, db()), kStatusDbStatementFailed);
  ASSERT_EQ(maintenance.maintain(kNow, agents), kStatusSuccess);
  EXPECT_THAT(Log(), HasSubstr("::Error while reading all qww systems.\n"));
}

TEST_P(EventMaintenanceTest, PassBehindAHeldLockEndsAtItsTimeOutAndTheSupervisionGoesOn) {
  const std::int64_t old = kNow - 20 * kHour;
  AddTrap(old);
  // Another connection has changed the row and keeps its transaction open.
  std::unique_ptr<db::Connection> holder = source().connect();
  std::optional<db::Transaction> held(std::in_place, *holder);
  holder->execute("UPDATE EventTrap SET EventNotes = ?", {"held"});

  config_.agentPingMinutes = 1;
  EventMaintenance maintenance(
      config_, log_, [] {}, std::chrono::seconds(1));
  int pings = 0;
  MaintenanceSchedule::Jobs jobs;
  jobs.maintain = [&](std::int64_t now, AgentList& agents) {
    return maintenance.maintain(now, agents);
  };
  jobs.pingAgents = [&](AgentList&) {
    ++pings;
    return kStatusSuccess;
  };
  MaintenanceSchedule schedule(config_, log_, std::move(jobs));
  schedule.start(kNow);
  auto pass = std::async(std::launch::async, [&] { schedule.runDue(kNow + 5); });
  // Without a time-out the pass would wait on PostgreSQL for as long as the lock is held.
  const bool ended = pass.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  held.reset();
  ASSERT_TRUE(ended) << "the maintenance still waits for the lock";
  EXPECT_EQ(pings, 1);  // the supervision pass went on after the maintenance
  EXPECT_THAT(Log(), HasSubstr("::Exit QwrxDbMaintain.\n"));
  EXPECT_THAT(Open(false), ElementsAre(old));
  EXPECT_EQ(maintenance.ackMark(false), old);  // the slice is tried again at the next pass

  ASSERT_EQ(maintenance.maintain(kNow + kHour, agents_), kStatusSuccess);
  EXPECT_THAT(Acked(false), ElementsAre(old));
}

CVD_DB_TEST_ON_ALL_ENGINES(EventMaintenanceTest);

}  // namespace
}  // namespace cvd::receiver::testing
