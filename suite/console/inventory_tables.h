// The console's reads and writes of the inventory tables (System_Table, System_Group_Master,
// System_Group_Detail, System_Group, Module_Table) over its own connection. Every name that a
// statement compares is a parameter. Failures throw db::DbError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::suite {

// One row of the computer list: the four columns as the list shows them.
struct ComputerRow {
  std::string system;
  std::string type;
  std::string description;
  std::string agents;
  bool operator==(const ComputerRow&) const = default;
};

// Computer and group names compare ignoring case, as the inventory tables do.
bool SameName(const std::string& a, const std::string& b);

// The display name of an operating-system code ("..." for none or an unknown one).
std::string OsTypeName(long code);

// A user group's rule: an OS family (OS_Type 2, 4 or 5), a subnet ("a.b.c.0"), or neither
// (members picked by hand).
struct GroupRule {
  int osType = 0;
  std::string subnet;
};

// A group's row with its rule row, for the details dialog.
struct GroupDetails {
  std::string name, description, subnet, domain;
  long osType = 0;
};

// What a removal did: the computers skipped because an agent of theirs is registered.
struct RemovalResult {
  std::vector<std::string> removed;
  std::vector<std::string> refused;
};

class InventoryTables {
 public:
  explicit InventoryTables(db::Connection& connection) : db_(&connection) {}

  // Group names in table order (one per System_Group_Detail row).
  std::vector<std::string> groupNames();
  // Every computer, Agents filled from Module_Table.
  std::vector<ComputerRow> allComputers();
  // The members of a group and its title (name, " - ", description); nothing when the
  // group has no System_Group_Master row.
  std::optional<std::pair<std::string, std::vector<ComputerRow>>> groupComputers(
      const std::string& group);
  // The stored address of a computer; nothing when it has no System_Table row.
  std::optional<std::string> computerAddress(const std::string& name);
  // A group with its rule row; nothing when either is missing.
  std::optional<GroupDetails> groupDetails(const std::string& name);
  // Writes a computer's description as typed (the empty text included).
  void setDescription(const std::string& name, const std::string& description);
  // Every System_Name of System_Table, in table order.
  std::vector<std::string> computerNames();

  // Removes each computer that has no Module_Table row, with its memberships, in one
  // transaction; the agent check is made inside it, so a computer whose agent registered
  // meanwhile stays.
  RemovalResult removeComputers(const std::vector<std::string>& names);

  // Every group of System_Group_Master (domain groups included), in table order, with its
  // description.
  std::vector<std::pair<std::string, std::string>> masterGroups();
  // Deletes a group's memberships, rule row and group row in one transaction.
  void deleteGroup(const std::string& name);

  // The members of a group (System_Name of its System_Group rows) and its description.
  std::vector<std::string> groupMembers(const std::string& name);
  std::string groupDescription(const std::string& name);
  // Replaces a group's members and description in one transaction.
  void saveGroup(const std::string& name, const std::vector<std::string>& members,
                 const std::string& description);

  // Adds a user group (Auto 0) with its rule row and, for a hand-picked group, its members, in
  // one transaction. An existing group of that name is left as it is (false).
  bool createGroup(const std::string& name, const std::string& description, const GroupRule& rule,
                   const std::vector<std::string>& members);

 private:
  // Fills the Agents column from Module_Table.
  void applyAgents(std::vector<ComputerRow>& rows);
  std::vector<ComputerRow> computerRows(const std::vector<db::Row>& rows);

  db::Connection* db_;
};

}  // namespace cvd::suite
