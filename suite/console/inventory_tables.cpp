/*
 * Reads and changes the computers and groups of the inventory with SQL over one connection. A
 * group is spread over three tables: System_Group_Master holds its description,
 * System_Group_Detail its rule, and System_Group a row for each member. Lists of computers pass
 * through computerRows(), which turns codes into texts and has applyAgents() add what Module_Table
 * says. Methods that write to several tables do so in one transaction and commit at the end.
 * Database errors are not caught here and reach the caller.
 */
#include "suite/console/inventory_tables.h"

#include <strings.h>

#include "suite/console/console_names.h"

namespace cvd::suite {

namespace {

// computerRows() reads these columns by position: name 0, type 1, description 2. The table prefix
// is needed because System_Group, joined in groupComputers(), has a System_Name too.
constexpr const char* kComputerColumns =
    "System_Table.System_Name, System_Table.System_Type, System_Table.System_Description";

}  // namespace

// "PC1" and "pc1" are the same name here. The SQL comparisons in this class do not use this
// function; they follow the database's own rules for case.
bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Codes without a case of their own give "...", among them the 0 that computerRows() passes for a
// missing type.
std::string OsTypeName(long code) {
  switch (code) {
    case 2:
      return "Windows 95";
    case 3:
      return "Windows 98";
    case 4:
      return "Windows NT - Workstation";
    case 5:
      return "Windows NT - Server";
    case 6:
      return "Windows 2000 - Professional";
    case 7:
      return "Windows 2000 - Server";
    case 8:
      return "Windows 2000 - Advanced Server";
    case 9:
      return "Windows NT - Cluster";
    case 10:
    case 11:
    case 12:
      return "Windows XP";
    case 13:
      return "Windows Me";
    default:
      return "...";
  }
}

std::vector<std::string> InventoryTables::groupNames() {
  std::vector<std::string> names;
  // Reads the rule table, while masterGroups() reads the master table; createGroup() and
  // deleteGroup() write to both, which keeps the two lists in step.
  for (const auto& row : db_->query("SELECT Group_Name FROM System_Group_Detail ORDER BY Row_Seq"))
    names.push_back(row.text(0));
  return names;
}

std::vector<ComputerRow> InventoryTables::computerRows(const std::vector<db::Row>& rows) {
  std::vector<ComputerRow> computers;
  for (const auto& row : rows) {
    std::string description = row.text(2);
    // The agents text starts empty because applyAgents() takes an empty text to mean that no
    // module has been seen yet.
    computers.push_back({row.text(0), OsTypeName(row.optInt64(1).value_or(0)),
                         description.empty() ? "-none-" : description, ""});
  }
  applyAgents(computers);
  return computers;
}

std::vector<ComputerRow> InventoryTables::allComputers() {
  return computerRows(db_->query(std::string("SELECT ") + kComputerColumns + " FROM System_Table"));
}

std::optional<std::pair<std::string, std::vector<ComputerRow>>> InventoryTables::groupComputers(
    const std::string& group) {
  // The name is bound to the placeholder, so a quote in it needs no escaping.
  auto members = db_->query(std::string("SELECT ") + kComputerColumns +
                                " FROM System_Table INNER JOIN System_Group ON "
                                "System_Table.System_Name = System_Group.System_Name "
                                "WHERE System_Group.Group_Name = ?",
                            {group});
  auto master = db_->queryOne(
      "SELECT Group_Name, Description FROM System_Group_Master WHERE Group_Name = ?", {group});
  // The master row decides whether the group exists. A group without members still returns its
  // title, such as "Lab - Test machines", with an empty list.
  if (!master) return std::nullopt;
  return std::make_pair(group + " - " + master->text(1), computerRows(members));
}

std::optional<std::string> InventoryTables::computerAddress(const std::string& name) {
  auto row = db_->queryOne("SELECT IP_Address FROM System_Table WHERE System_Name = ?", {name});
  // No value means that the computer is unknown, which differs from a known computer with an empty
  // address.
  if (!row) return std::nullopt;
  return row->text(0);
}

std::optional<GroupDetails> InventoryTables::groupDetails(const std::string& name) {
  // The inner join finds a group only if it has a row in both tables; with either one missing the
  // result is empty.
  auto row = db_->queryOne(
      "SELECT System_Group_Master.Group_Name, System_Group_Master.Description, "
      "System_Group_Detail.OS_Type, System_Group_Detail.IP_Subnet, System_Group_Detail.Domain "
      "FROM System_Group_Master INNER JOIN System_Group_Detail ON "
      "System_Group_Master.Group_Name = System_Group_Detail.Group_Name "
      "WHERE System_Group_Master.Group_Name = ?",
      {name});
  if (!row) return std::nullopt;
  // The fields are not in the order of the SELECT: the OS type, column 2, comes last, and a null
  // there becomes 0.
  return GroupDetails{row->text(0), row->text(1), row->text(3), row->text(4),
                      static_cast<long>(row->optInt64(2).value_or(0))};
}

void InventoryTables::setDescription(const std::string& name, const std::string& description) {
  // A name that matches no row changes nothing and raises no error.
  db_->execute("UPDATE System_Table SET System_Description = ? WHERE System_Name = ?",
               {description, name});
}

std::vector<std::string> InventoryTables::computerNames() {
  std::vector<std::string> names;
  for (const auto& row : db_->query("SELECT System_Name FROM System_Table"))
    names.push_back(row.text(0));
  return names;
}

// Goes through the module rows and adds each to the computer of that name. Rows for computers
// outside the list are passed over, as when only one group is shown.
void InventoryTables::applyAgents(std::vector<ComputerRow>& rows) {
  for (const auto& module :
       db_->query("SELECT System_Name, Module_ID FROM Module_Table ORDER BY Row_Seq")) {
    const std::string name = module.text(0);
    const auto id = module.optInt64(1).value_or(0);
    for (auto& row : rows) {
      if (!SameName(row.system, name)) continue;
      // A computer with one row of each id gets the joined text in either order: id 2 sets
      // "Tracking Changes", then id 1 finds it filled and makes it "Tracking Changes & Events".
      // Other ids leave the text alone.
      if (id == 2)
        row.agents = row.agents.empty() ? "Tracking Changes" : "Tracking Changes & Events";
      if (id == 1)
        row.agents = row.agents.empty() ? "Tracking Events" : "Tracking Changes & Events";
      // A computer is expected once in the list, so the first match ends the search.
      break;
    }
  }
  // Has to wait until all modules are read, because the tests above would take this text for an
  // agent already found.
  for (auto& row : rows)
    if (row.agents.empty()) row.agents = kNoAgents;
}

RemovalResult InventoryTables::removeComputers(const std::vector<std::string>& names) {
  RemovalResult result;
  db::Transaction transaction(*db_);
  for (const auto& name : names) {
    // A computer that still has a module row is refused and reported, and the loop goes on with
    // the others.
    if (db_->queryOne("SELECT System_Name FROM Module_Table WHERE System_Name = ?", {name})) {
      result.refused.push_back(name);
      continue;
    }
    // Memberships go before the computer, so no group row is left naming a computer that is gone.
    db_->execute("DELETE FROM System_Group WHERE System_Name = ?", {name});
    db_->execute("DELETE FROM System_Table WHERE System_Name = ?", {name});
    result.removed.push_back(name);
  }
  // If a statement throws earlier, this line is not reached and none of the removals is committed,
  // including those of computers already handled.
  transaction.commit();
  return result;
}

std::vector<std::pair<std::string, std::string>> InventoryTables::masterGroups() {
  std::vector<std::pair<std::string, std::string>> groups;
  for (const auto& row :
       db_->query("SELECT Group_Name, Description FROM System_Group_Master ORDER BY Row_Seq"))
    groups.emplace_back(row.text(0), row.text(1));
  return groups;
}

void InventoryTables::deleteGroup(const std::string& name) {
  db::Transaction transaction(*db_);
  // Members and rule go first and the master row last, so that no row refers to a group already
  // deleted.
  db_->execute("DELETE FROM System_Group WHERE Group_Name = ?", {name});
  db_->execute("DELETE FROM System_Group_Detail WHERE Group_Name = ?", {name});
  db_->execute("DELETE FROM System_Group_Master WHERE Group_Name = ?", {name});
  transaction.commit();
}

std::vector<std::string> InventoryTables::groupMembers(const std::string& name) {
  std::vector<std::string> members;
  for (const auto& row : db_->query(
           "SELECT System_Name FROM System_Group WHERE Group_Name = ? ORDER BY Row_Seq", {name}))
    members.push_back(row.text(0));
  return members;
}

std::string InventoryTables::groupDescription(const std::string& name) {
  auto row =
      db_->queryOne("SELECT Description FROM System_Group_Master WHERE Group_Name = ?", {name});
  // An unknown group and an empty description both give an empty text.
  return row ? row->text(0) : std::string();
}

void InventoryTables::saveGroup(const std::string& name, const std::vector<std::string>& members,
                                const std::string& description) {
  db::Transaction transaction(*db_);
  // The stored members are replaced as a whole, so an empty list leaves the group without any.
  // Sharing a transaction with the inserts keeps a failure from committing half a list.
  db_->execute("DELETE FROM System_Group WHERE Group_Name = ?", {name});
  for (const auto& member : members)
    db_->execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)",
                 {member, name});
  // Only the description changes here; the group's rule in System_Group_Detail stays as it was.
  db_->execute("UPDATE System_Group_Master SET Description = ? WHERE Group_Name = ?",
               {description, name});
  transaction.commit();
}

bool InventoryTables::createGroup(const std::string& name, const std::string& description,
                                  const GroupRule& rule, const std::vector<std::string>& members) {
  db::Transaction transaction(*db_);
  // Both tables are searched, since a name left in just one of them would also clash. The return
  // comes before the first insert, so nothing has been written.
  if (db_->queryOne("SELECT Group_Name FROM System_Group_Master WHERE Group_Name = ?", {name}) ||
      db_->queryOne("SELECT Group_Name FROM System_Group_Detail WHERE Group_Name = ?", {name}))
    return false;
  db_->execute("INSERT INTO System_Group_Master (Group_Name, Description, Auto) VALUES (?, ?, 0)",
               {name, description});
  // A hand-picked group gets a row here too, though its rule is left at the defaults: groupNames()
  // and groupDetails() read this table and would otherwise miss the group.
  db_->execute(
      "INSERT INTO System_Group_Detail (Group_Name, OS_Type, IP_Subnet, Domain) VALUES (?, ?, ?, "
      "'')",
      {name, rule.osType, rule.subnet});
  // The group wizard passes no members for a rule group, so this loop then does nothing and its
  // members come from the later populating.
  for (const auto& member : members)
    db_->execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)",
                 {member, name});
  transaction.commit();
  return true;
}

}  // namespace cvd::suite
