#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "libs/eventfeed/event_poller.h"
#include "libs/eventfeed/tests/feed_rows.h"

namespace cvd::eventfeed {
namespace {

using testing::Acknowledge;
using testing::InsertTrap;

class EventPollerTest : public db::testing::DatabaseTest {
 protected:
  // The descriptions (used as tags) of everything queued, oldest first; the queue is emptied.
  std::vector<std::string> drain(std::vector<std::int32_t>* watermarks = nullptr) {
    std::vector<std::string> tags;
    while (auto event = queue_.takeOldest()) {
      tags.push_back(event->EventDescription);
      if (watermarks) watermarks->push_back(event->Watermark);
    }
    return tags;
  }

  EventQueue queue_;
  std::atomic<bool> running_{true};
};

// The feed stepped cycle by cycle against rows stored with chosen EventTime values: what each
// cycle delivers, in which order, and the watermark its records carry.
TEST_P(EventPollerTest, DeliversEachNewUnacknowledgedRowOnceInTimeOrder) {
  auto insert = [&](std::int32_t time, const std::string& tag) {
    return InsertTrap(db(), time, "192.0.2.1", tag);
  };
  // Stored before the feed starts from 100.
  insert(90, "before the start");
  insert(100, "at the start");
  insert(105, "105 first");
  insert(103, "103");
  Acknowledge(db(), insert(105, "105 acknowledged"));
  insert(105, "105 second");

  EventPoller poller(&db(), queue_, 100);
  struct Step {
    const char* what;
    std::function<void()> before;
    std::vector<std::string> delivered;
    std::int32_t watermark;  // carried by every record of the cycle
  } steps[] = {
      {"first cycle", [] {}, {"at the start", "103", "105 first", "105 second"}, 105},
      {"a row stored later in the second last read, an older one and a newer one",
       [&] {
         insert(105, "105 after the poll");
         insert(104, "104 after the poll");
         insert(110, "110");
       },
       {"105 after the poll", "110"},
       110},
      {"quiet cycle", [] {}, {}, 110},
      {"the same second after a quiet cycle",
       [&] { insert(110, "110 after a quiet cycle"); },
       {"110 after a quiet cycle"},
       110},
      {"acknowledged before the feed read it",
       [&] {
         Acknowledge(db(), insert(120, "120 acknowledged"));
         insert(120, "120");
       },
       {"120"},
       120},
      {"two rows of one second, in key order",
       [&] {
         insert(130, "130 a");
         insert(130, "130 b");
       },
       {"130 a", "130 b"},
       130},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    EXPECT_EQ(poller.runCycle(running_), step.delivered.size());
    std::vector<std::int32_t> watermarks;
    EXPECT_EQ(drain(&watermarks), step.delivered);
    for (auto watermark : watermarks) EXPECT_EQ(watermark, step.watermark);
    EXPECT_EQ(poller.watermark().eventTime, step.watermark);
  }
}

// The record holds the columns the console reads, texts cut to 254 bytes on a character
// boundary and Null texts empty.
TEST_P(EventPollerTest, RecordHoldsTheRowsColumns) {
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "\xC3\xA9";  // 400 bytes of two-byte characters
  std::int32_t key = InsertTrap(db(), 500, "10.1.2.3", longText);
  db().execute("UPDATE EventTrap SET EventNotes = ? WHERE SequenceNumber = ?", {"it's noted", key});

  EventPoller poller(&db(), queue_, 500);
  ASSERT_EQ(poller.runCycle(running_), 1u);
  auto event = queue_.takeOldest();
  ASSERT_TRUE(event);
  EXPECT_STREQ(event->Source, "10.1.2.3");
  EXPECT_STREQ(event->EnterpriseOid, "1.3.6.1.4.1.9");
  EXPECT_EQ(event->GenericTrap, 6);
  EXPECT_EQ(event->SpecificTrap, 17);
  EXPECT_EQ(event->EventTime, 500);
  EXPECT_EQ(event->SequenceNumber, key);
  EXPECT_EQ(event->Watermark, 500);
  EXPECT_STREQ(event->EventNotes, "it's noted");
  EXPECT_STREQ(event->Event_ExtDescr, "");
  // The writer keeps 255 bytes; the record keeps 254, the last whole character within them.
  EXPECT_EQ(std::string(event->EventDescription), longText.substr(0, 254));
}

// A feed started past every stored row delivers nothing until newer rows arrive; a cleared
// run flag stops a cycle before it queues anything.
TEST_P(EventPollerTest, StartPastEveryRowAndStoppedCycle) {
  InsertTrap(db(), 200, "192.0.2.1", "old");
  EventPoller poller(&db(), queue_, 201);
  EXPECT_EQ(poller.runCycle(running_), 0u);
  InsertTrap(db(), 201, "192.0.2.1", "new");
  running_ = false;
  EXPECT_EQ(poller.runCycle(running_), 0u);
  running_ = true;
  EXPECT_EQ(poller.runCycle(running_), 1u);
  EXPECT_EQ(drain(), std::vector<std::string>{"new"});
}

CVD_DB_TEST_ON_ALL_ENGINES(EventPollerTest);

}  // namespace
}  // namespace cvd::eventfeed
