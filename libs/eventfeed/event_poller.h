// One polling cycle of the feed: reads the unacknowledged EventTrap rows after the watermark,
// oldest first, appends them to the queue and moves the watermark to the last row read.
//
// The watermark is a pair (EventTime, SequenceNumber), so a row stored later within the second
// of the last row read is still delivered. The watermark handed to the console with each
// record is its seconds part: every unacknowledged row older than that second has been read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "db/odbc/database.h"
#include "libs/eventfeed/event_queue.h"

namespace cvd::eventfeed {

struct Watermark {
  std::int32_t eventTime = 0;
  std::int32_t sequenceNumber = 0;  // 0: every row of eventTime is still to come
};

class EventPoller {
 public:
  // Rows with EventTime >= startTime are delivered. `connection` may be null (the feed could
  // not connect): every cycle then reads nothing.
  EventPoller(db::Connection* connection, EventQueue& queue, std::int32_t startTime);

  // Runs one cycle; stops early (appending nothing more) once `running` reads false.
  // Returns the number of rows appended; a failed query appends nothing and keeps the watermark.
  std::size_t runCycle(const std::atomic<bool>& running);
  // Prepares the row query ahead of the first cycle; false when the database refuses it.
  bool prepare();

  const Watermark& watermark() const { return watermark_; }

 private:
  db::Connection* connection_;
  EventQueue& queue_;
  Watermark watermark_;
  std::unique_ptr<db::Statement> rows_;
};

}  // namespace cvd::eventfeed
