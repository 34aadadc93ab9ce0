#include "libs/eventfeed/event_poller.h"

#include <cstring>
#include <vector>

namespace cvd::eventfeed {

namespace {

// Rows after the watermark in time order; SequenceNumber breaks ties within one second.
constexpr const char* kRowQuery =
    "SELECT * FROM EventTrap WHERE EventAck = 0 AND (EventTime > ? OR (EventTime = ? AND "
    "SequenceNumber > ?)) ORDER BY EventTime ASC, SequenceNumber ASC";

// Positions (from 0) of the columns the feed reads from SELECT * on EventTrap.
enum Column {
  kSequenceNumber = 0,
  kEnterpriseOid = 1,
  kGenericTrap = 2,
  kSpecificTrap = 3,
  kEventTime = 4,
  kSource = 6,
  kEventDescription = 9,
  kEventExtDescr = 10,
  kEventNotes = 11,
};

void CopyText(const db::Row& row, std::size_t column, char (&out)[kEventTextBytes]) {
  std::string text = db::CutUtf8(row.text(column), kEventTextMaxLength);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

EventRecord ToRecord(const db::Row& row) {
  EventRecord record;
  CopyText(row, kSource, record.Source);
  CopyText(row, kEnterpriseOid, record.EnterpriseOid);
  record.SpecificTrap = row.int32(kSpecificTrap);
  CopyText(row, kEventDescription, record.EventDescription);
  CopyText(row, kEventExtDescr, record.Event_ExtDescr);
  record.SequenceNumber = row.int32(kSequenceNumber);
  CopyText(row, kEventNotes, record.EventNotes);
  record.GenericTrap = row.int32(kGenericTrap);
  record.EventTime = row.int32(kEventTime);
  return record;
}

}  // namespace

EventPoller::EventPoller(db::Connection* connection, EventQueue& queue, std::int32_t startTime)
    : connection_(connection), queue_(queue), watermark_{startTime, 0} {}

bool EventPoller::prepare() {
  if (connection_ == nullptr) return false;
  try {
    if (!rows_) rows_ = std::make_unique<db::Statement>(*connection_, kRowQuery);
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

std::size_t EventPoller::runCycle(const std::atomic<bool>& running) {
  if (connection_ == nullptr || !running) return 0;
  std::vector<EventRecord> read;
  try {
    if (!prepare()) return 0;
    rows_->execute({watermark_.eventTime, watermark_.eventTime, watermark_.sequenceNumber});
    while (running) {
      auto row = rows_->fetch();
      if (!row) break;
      read.push_back(ToRecord(*row));
    }
  } catch (const db::DbError&) {
    // A failed query or fetch ends this cycle's rows; the next cycle tries again.
  }
  if (read.empty()) return 0;
  // The whole cycle's rows carry the watermark after it, as the console expects.
  watermark_ = {read.back().EventTime, read.back().SequenceNumber};
  std::size_t appended = 0;
  for (auto& record : read) {
    if (!running) break;
    record.Watermark = watermark_.eventTime;
    queue_.append(record);
    ++appended;
  }
  return appended;
}

}  // namespace cvd::eventfeed
