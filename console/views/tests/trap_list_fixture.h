// What the trap-list windows' tests share: the Systems windows' database (a category that
// gives enterprise kEnterprise's traps severity number - 10, a filter on kFilteredSource), one
// stored trap with every column the windows read, and trap names and descriptions of the
// MIB store (EventStructure).
#pragma once

#include <string>

#include "console/views/tests/systems_fixture.h"

namespace cvd::console::testing {

// StoredTrap("10.0.0.1", 100).specific(15).notes("checked")
struct StoredTrap {
  StoredTrap(std::string source, std::int32_t time) : source_(std::move(source)), time_(time) {}
  StoredTrap& specific(std::int32_t v) { return specific_ = v, *this; }
  StoredTrap& enterprise(std::string v) { return enterprise_ = std::move(v), *this; }
  StoredTrap& generic(std::int32_t v) { return generic_ = v, *this; }
  StoredTrap& description(std::string v) { return description_ = std::move(v), *this; }
  StoredTrap& extended(std::string v) { return extended_ = std::move(v), *this; }
  StoredTrap& notes(std::string v) { return notes_ = std::move(v), *this; }
  StoredTrap& ack(int v) { return ack_ = v, *this; }

  std::string source_;
  std::int32_t time_;
  std::int32_t specific_ = 10;  // severity specific - 10 under kEnterprise
  std::string enterprise_ = kEnterprise;
  std::int32_t generic_ = 6;
  std::string description_ = "x";  // EventDescription: the start of the bindings text
  std::string extended_;           // Event_ExtDescr: the rest of it
  std::string notes_;
  int ack_ = 0;
};

class TrapListDbTest : public SystemsDbTest {
 protected:
  // Stores the trap; returns its SequenceNumber.
  std::int32_t store(const StoredTrap& t) {
    db().execute(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source, "
        "EventDescription, Event_ExtDescr, EventNotes, EventAck) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        {t.enterprise_, t.generic_, t.specific_, t.time_, t.source_, t.description_, t.extended_,
         t.notes_, t.ack_});
    return db().queryOne("SELECT MAX(SequenceNumber) FROM EventTrap")->int32(0);
  }
  // A trap name and description of enterprise `oid` ("<enterprise>.<trap>" style names).
  void defineTrap(const std::string& oid, std::int32_t number, const std::string& trapName,
                  const std::string& enterpriseName, const std::string& description) {
    db().execute(
        "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, Name, "
        "TrapDescription) VALUES (?, ?, ?, 6, ?, ?)",
        {oid, number, trapName, enterpriseName, db::Memo{description}});
  }
};

}  // namespace cvd::console::testing
