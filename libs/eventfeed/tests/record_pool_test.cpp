#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libs/eventfeed/event_queue.h"

namespace cvd::eventfeed {
namespace {

EventRecord Numbered(int n) {
  EventRecord record;
  record.SequenceNumber = n;
  std::string text = "source " + std::to_string(n);
  std::memcpy(record.Source, text.c_str(), text.size() + 1);
  return record;
}

// The first 400 queued records live in the pool's slots; the 401st is allocated on its own
// and freed, not pooled, when it is taken; slots are reused once given back.
TEST(EventQueueTest, FourHundredAndFirstRecordIsLooseAndFreedWhenTaken) {
  EventQueue queue;
  ASSERT_TRUE(queue.hasPoolBlock());
  for (int n = 1; n <= 401; ++n) queue.append(Numbered(n));
  EXPECT_EQ(queue.size(), 401u);
  EXPECT_EQ(queue.slotsInUse(), 400u);
  EXPECT_EQ(queue.looseRecords(), 1u);

  for (int n = 1; n <= 400; ++n) {
    auto event = queue.takeOldest();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->SequenceNumber, n);
  }
  EXPECT_EQ(queue.slotsInUse(), 0u);
  EXPECT_EQ(queue.looseRecords(), 1u);  // still queued
  // A slot freed meanwhile takes the next record; the loose one stays loose.
  queue.append(Numbered(402));
  EXPECT_EQ(queue.slotsInUse(), 1u);

  auto loose = queue.takeOldest();
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->SequenceNumber, 401);
  EXPECT_STREQ(loose->Source, "source 401");
  EXPECT_EQ(queue.looseRecords(), 0u);
  EXPECT_EQ(queue.takeOldest()->SequenceNumber, 402);
  EXPECT_FALSE(queue.takeOldest());
  EXPECT_EQ(queue.slotsInUse(), 0u);
}

// Without a pool block every record is allocated on its own, and the queue still works.
TEST(EventQueueTest, WorksWithoutPoolBlock) {
  EventQueue queue(0);
  EXPECT_FALSE(queue.hasPoolBlock());
  queue.append(Numbered(1));
  queue.append(Numbered(2));
  EXPECT_EQ(queue.looseRecords(), 2u);
  EXPECT_EQ(queue.takeOldest()->SequenceNumber, 1);
  EXPECT_EQ(queue.takeOldest()->SequenceNumber, 2);
  EXPECT_EQ(queue.looseRecords(), 0u);
}

// Records still queued when the queue goes are given back (checked by the sanitizer build).
TEST(EventQueueTest, QueuedRecordsAreFreedWithTheQueue) {
  EventQueue queue(2);
  for (int n = 1; n <= 5; ++n) queue.append(Numbered(n));
  EXPECT_EQ(queue.looseRecords(), 3u);
}

}  // namespace
}  // namespace cvd::eventfeed
