// What the Systems window's tests share: a database with one trap category that gives the
// traps of enterprise kEnterprise severity (specific number - 10), a filter on kFilteredSource,
// the caches loaded from it, and a feed the test fills by hand.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/common/event_feed.h"
#include "console/common/tests/recording_busy.h"
#include "console/store/category_store.h"
#include "console/store/filter_store.h"
#include "console/traps/trap_caches.h"
#include "db/testing/db_test.h"

namespace cvd::console::testing {

// Seeds the database before each test, lets the test insert systems and traps, and reads the
// caches from it on first demand. Whatever the caches should hold has to be stored before the
// first loadedCaches call, because later calls return the same object without loading again. Live
// traps skip the database: a test pushes them into the scripted feed's queue, and the code under
// test takes them out in order.
inline constexpr const char* kEnterprise = "1.3.6.1.4.1.9";
inline constexpr const char* kFilteredSource = "10.0.0.99";

class ScriptedFeed : public EventFeed {
 public:
  std::int32_t StartRecvEvents(std::int32_t startTime) override {
    calls.push_back("start " + std::to_string(startTime));
    return startAnswer;
  }
  std::int32_t StopRecvEvents() override {
    calls.push_back("stop");
    // Events not yet taken are lost on a stop, so a test that restarts the feed has to queue them
    // again.
    queued.clear();
    return kFeedStarted;
  }
  bool GetEventFromList(FeedEvent& event) override {
    if (queued.empty()) return false;
    event = queued.front();
    queued.pop_front();
    return true;
  }
  std::deque<FeedEvent> queued;
  std::vector<std::string> calls;
  std::int32_t startAnswer = kFeedStarted;
};

class SystemsDbTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this check keeps the seeding
    // below from running.
    if (IsSkipped()) return;
    std::vector<categories::TrapDefinition> definitions;
    for (int severity = 0; severity < 6; ++severity)
      definitions.push_back({"", kEnterprise, 6, 10 + severity, severity, ""});
    categories::CreateTrapCategory(db(), "Severities", "", 0, definitions);
    categories::SaveFilter(db(), {kFilteredSource, "", -1, 0, ""});
  }
  void addSystem(const std::string& name, const std::string& address) {
    db().execute("INSERT INTO System_Table (System_Name, System_Type, IP_Address) VALUES (?, 0, ?)",
                 {name, address});
    db().execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, 4, 0)",
                 {name});
  }
  // One trap that the category gives `severity` (0 to 5).
  void addTrap(const std::string& source, int severity, std::int32_t time, int ack = 0) {
    // Generic 6 and specific 10 + severity match a seeded definition: severity 4 is stored as
    // specific 14. A severity outside 0 to 5 matches none.
    db().execute(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, "
        "Source, EventDescription, EventAck) VALUES (?, 6, ?, ?, ?, 'x', ?)",
        {kEnterprise, 10 + severity, time, source, ack});
  }
  traps::TrapCaches& loadedCaches() {
    if (!caches_) {
      caches_ = std::make_unique<traps::TrapCaches>(db());
      caches_->LoadSystems();
      // EXPECT, since ASSERT needs a void function; a failed load fails the test but still returns
      // the caches.
      EXPECT_TRUE(caches_->LoadCategories({}));
      EXPECT_TRUE(caches_->LoadFilters({}));
    }
    return *caches_;
  }

  std::unique_ptr<traps::TrapCaches> caches_;
};

}  // namespace cvd::console::testing
