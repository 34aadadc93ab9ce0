// Rows of EventTrap for the feed's tests, stored as the receiver stores them.
#pragma once

#include <cstdint>
#include <string>

#include "db/odbc/database.h"

namespace cvd::eventfeed::testing {

// Inserts one unacknowledged trap received at `eventTime`; returns its SequenceNumber.
inline std::int32_t InsertTrap(db::Connection& db, std::int32_t eventTime,
                               const std::string& source = "192.0.2.1",
                               const std::string& description = "") {
  return static_cast<std::int32_t>(db.insertReturningKey(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
      "Source, TrapTimeTicks, VarCount, EventDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      "SequenceNumber",
      {"1.3.6.1.4.1.9", 6, 17, eventTime, "public", source, eventTime, 1, description}));
}

inline void Acknowledge(db::Connection& db, std::int32_t sequenceNumber) {
  db.execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {sequenceNumber});
}

}  // namespace cvd::eventfeed::testing
