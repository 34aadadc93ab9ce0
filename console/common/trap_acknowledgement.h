// Acknowledging traps in the event database, as the main window's commands and the per-system
// trap windows do it: the selected rows of a live window, or every trap of one system that the
// console has read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/common/system_rows.h"
#include "db/odbc/database.h"

namespace cvd::console {

inline constexpr const char* kAcknowledgingText = "Acknowledging Trap(s)";
inline constexpr const char* kAcknowledgeFailedText =
    "Could not acknowledge / clear the trap(s) in the Database.";

// One selected row of a live trap window.
struct SelectedTrap {
  std::int32_t sequenceNumber = 0;
  int iconIndex = 1;          // index in imlSeverity: severity + 1, + 6 with user notes
  std::string sourceAddress;  // the tag of the row's second sub-item
};

// The severity a row's icon index stands for.
int SeverityOfIcon(int iconIndex);

// Marks each selected trap acknowledged (in the order given: the last row first) and lowers
// its system's count of that severity by one, never below 0; the system is the last row of
// `systems` with the trap's source address. A database failure ends the walk: the traps
// acknowledged before it stay acknowledged and counted down.
struct AcknowledgedTraps {
  std::vector<std::int32_t> sequenceNumbers;  // in the order acknowledged
  std::optional<std::string> error;           // the database failure that ended the walk
};
AcknowledgedTraps AcknowledgeSelectedTraps(db::Connection& db,
                                           const std::vector<SelectedTrap>& selected,
                                           std::vector<SystemRow>& systems);

// The traps of EventTrap that the console has read, with the parameters beforeTicks,
// beforeTicks, throughSequence: every trap below the live-feed boundary, and of that very
// second the traps the feed has delivered, up to throughSequence (0: none). The feed delivers
// a second's traps in SequenceNumber order and may deliver more of it later.
inline constexpr const char* kReadTrapsCondition =
    "(EventTime < ? OR (EventTime = ? AND SequenceNumber <= ?))";

// Marks every unacknowledged trap of the system at `address` acknowledged that the console has
// read (kReadTrapsCondition). Returns the rows changed.
std::int64_t AcknowledgeSystem(db::Connection& db, const std::string& address,
                               std::int32_t beforeTicks, std::int32_t throughSequence);
// "Do you want to acknowledge all traps for '<name>'?"
std::string AcknowledgeSystemQuestion(const std::string& name);

}  // namespace cvd::console
