/*
 * Sets EventAck in the EventTrap table, either trap by trap for selected rows or with one
 * statement for a whole system. Only the first way also adjusts the caller's in-memory system
 * rows; after AcknowledgeSystem the caller has to bring its counts up to date itself.
 */
#include "console/common/trap_acknowledgement.h"

namespace cvd::console {

// Icon 4 gives severity 3, and so does icon 10, its twin with notes: 10 - 1 - 6 = 3.
int SeverityOfIcon(int iconIndex) {
  int severity = iconIndex - 1;
  return iconIndex > 6 ? severity - 6 : severity;
}

AcknowledgedTraps AcknowledgeSelectedTraps(db::Connection& db,
                                           const std::vector<SelectedTrap>& selected,
                                           std::vector<SystemRow>& systems) {
  AcknowledgedTraps acknowledged;
  for (const SelectedTrap& trap : selected) {
    try {
      db.execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?",
                 {trap.sequenceNumber});
    } catch (const db::DbError& error) {
      acknowledged.error = error.what();
      break;
    }
    acknowledged.sequenceNumbers.push_back(trap.sequenceNumber);
    int severity = SeverityOfIcon(trap.iconIndex);
    // With an icon outside the list the trap still counts as acknowledged, but no system's count
    // is touched.
    if (severity < 0 || severity >= kSeverityCount) continue;
    for (auto row = systems.rbegin(); row != systems.rend(); ++row) {
      if (row->address != trap.sourceAddress) continue;
      // Counts run from Critical to Clear, against the severity codes: code 5 is column 2 and so
      // counts[0], code 0 is column 7 and so counts[5].
      std::int32_t& count = row->counts[ColumnOfSeverity(severity) - kFirstCountColumn];
      if (count > 0) --count;
      break;
    }
  }
  return acknowledged;
}

std::int64_t AcknowledgeSystem(db::Connection& db, const std::string& address,
                               std::int32_t beforeTicks, std::int32_t throughSequence) {
  return db.execute(std::string("UPDATE EventTrap SET EventAck = 1 WHERE EventAck = 0 AND "
                                "Source = ? AND ") +
                        kReadTrapsCondition,
                    {address, beforeTicks, beforeTicks, throughSequence});
}

std::string AcknowledgeSystemQuestion(const std::string& name) {
  return "Do you want to acknowledge all traps for '" + name + "'?";
}

}  // namespace cvd::console
