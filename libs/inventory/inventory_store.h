// The inventory tables of the event database as discovery writes them: computers
// (System_Table), domain groups (System_Group_Master, System_Group_Detail) and memberships
// (System_Group). Every write goes through the library's shared connection; a repeated
// computer, group or membership is refused by the tables' unique keys, so threads that find
// the same computer at once store it once.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/inventory/database_link.h"
#include "libs/inventory/log_file.h"

namespace cvd::inventory {

using Clock = std::function<std::time_t()>;

// The texts the inventory writes for what the network did not tell.
inline constexpr const char* kNoDescription = "-none-";
inline constexpr const char* kDomainDescription = "Enterprise Domain";

// The log entry of a computer and the group it was put in.
inline constexpr const char* kMemberStored = "DB entry successful. System: %s Group: %s\n";
inline constexpr const char* kMemberNotStored = "DB entry failed. System: %s Group: %s\n";

// One System_Table row as a writer fills it.
struct ComputerRow {
  std::string name;
  int type = 0;
  std::string description;
  std::string address;
};

class InventoryStore {
 public:
  InventoryStore(DatabaseLink& db, LogSink& log, Clock clock);

  // A domain the network lists: a discovered group (Auto 1) with its criterion row, made
  // when no group of that name exists. Logs the result when it made one.
  void addDomainGroup(std::string_view domain, std::string_view comment);
  // A computer the network lists in `container`: its row when it is not known yet, and its
  // membership of the container's group when that is missing. Logs each write.
  void addListedComputer(std::string_view computer, std::string_view container);

  // Updates the computer's type, address and (when not empty) description; inserts the row
  // when none was changed. True when either wrote it.
  bool writeComputer(const ComputerRow& row);
  // Inserts a new row only; false when it is refused (the computer is known) or fails.
  bool insertComputer(const ComputerRow& row);
  // False when refused (it exists) or failed.
  bool insertMembership(std::string_view computer, std::string_view group);
  // cvdUpdateSystemDetailsInDB: looks for the row first, then inserts (an empty description
  // as "-none-") or updates it. Logs the result.
  void updateSystemDetails(const ComputerRow& row);

  // The names of every computer, in the table's order.
  std::vector<std::string> computerNames();

  // Adds the computers that meet each user group's criterion (operating-system family and/or
  // subnet) to it; a group without a criterion is skipped; nothing is removed.
  void populateManualGroups();

 private:
  std::vector<db::Param> newRowValues(const ComputerRow& row) const;
  // Updates type, address and (when not empty) description: the rows changed, -1 on failure.
  std::int64_t updateComputer(const ComputerRow& row);
  bool exists(std::string_view sql, const std::vector<db::Param>& key);
  bool write(std::string_view sql, const std::vector<db::Param>& params);

  DatabaseLink& db_;
  LogSink& log_;
  Clock clock_;
};

// The System_Type codes of a user group's OS_Type: 2 the Windows 9x family, 4 the
// workstations, any other value but 0 the servers; none for 0.
std::vector<int> OsFamilyCodes(int osType);

}  // namespace cvd::inventory
