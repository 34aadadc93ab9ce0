/*
 * Follows a category's rows down to its trap definitions. The path runs from the master row over
 * Category_Group and Category_Group_Detail to the trap group names, and from each name over
 * Trap_Group to Trap_Group_Detail. ReadCategory gathers the definitions of all groups into one
 * record with their IDs, while ReadTrapCategories keeps one entry per group and drops the IDs.
 * Each step is a query of its own, and nothing here opens a unit of work.
 */
#include "console/store/category_reader.h"

namespace cvd::categories {

namespace {

// The names of the trap groups that a category's Category_Group rows lead to, in row order.
std::vector<std::string> TrapGroupsOf(db::Connection& db, std::string_view category) {
  std::vector<std::string> groups;
  // The type test leaves out the category's other kinds of group, which Category_Group links in
  // the same way.
  for (const auto& row : db.query(
           "SELECT d.Group_Name FROM Category_Group g JOIN Category_Group_Detail d "
           "ON d.Category_ID = g.Category_ID WHERE g.Category_Name = ? AND d.Category_Type = ? "
           "ORDER BY g.Row_Seq",
           {category, static_cast<std::int32_t>(GroupKind::Trap)})) {
    groups.push_back(row.text(0));
  }
  return groups;
}

// The definitions a trap group links to, in member order; members without a definition row
// are left out by the join.
void AppendDefinitions(db::Connection& db, const std::string& group,
                       std::vector<StoredDefinition>& out) {
  for (const auto& row :
       db.query("SELECT d.Trap_Table_ID, d.Source_Agent, d.EnterpriseOid, d.GenericTrap, "
                "d.SpecificTrap, d.Severity, d.EventDescription FROM Trap_Group t "
                "JOIN Trap_Group_Detail d ON d.Trap_Table_ID = t.Trap_ID "
                "WHERE t.Trap_Group_Name = ? ORDER BY t.Row_Seq",
                {group})) {
    out.push_back({row.int32(0),
                   {.sourceAgent = row.text(1),
                    .enterpriseOid = row.text(2),
                    .genericTrap = row.int32(3),
                    .specificTrap = row.int32(4),
                    .severity = row.int32(5),
                    .eventDescription = row.text(6)}});
  }
}

}  // namespace

// A category with a master row but no trap groups gives a record with no definitions, not nullopt.
std::optional<CategoryRecord> ReadCategory(db::Connection& db, std::string_view name) {
  auto master = db.queryOne(
      "SELECT Category_Name, Category_Desc, Severity FROM Category_Group_Master "
      "WHERE Category_Name = ? ORDER BY Row_Seq LIMIT 1",
      {name});
  if (!master) return std::nullopt;
  CategoryRecord record{master->text(0), master->text(1), master->int32(2), {}};
  // A definition that belongs to two of the groups appears twice in the record.
  for (const auto& group : TrapGroupsOf(db, record.name)) {
    AppendDefinitions(db, group, record.definitions);
  }
  return record;
}

std::vector<std::string> TrapCategoryNames(db::Connection& db) {
  std::vector<std::string> names;
  // EXISTS gives one name per master row however many detail rows match. "Routers" is listed when
  // a group named "Routers_Trap" exists, whatever that row's type.
  for (const auto& row :
       db.query("SELECT m.Category_Name FROM Category_Group_Master m WHERE EXISTS "
                "(SELECT 1 FROM Category_Group_Detail d WHERE d.Group_Name = m.Category_Name || ?) "
                "ORDER BY m.Row_Seq",
                {GroupSuffix(GroupKind::Trap)})) {
    names.push_back(row.text(0));
  }
  return names;
}

std::vector<std::string> CategoryNamesByTrapGroup(db::Connection& db) {
  std::vector<std::string> names;
  // Here the group's type and its Category_Group link count, not its name, and the plain join
  // repeats a category for each such group.
  for (const auto& row : db.query("SELECT m.Category_Name FROM Category_Group_Master m "
                                  "JOIN Category_Group g ON g.Category_Name = m.Category_Name "
                                  "JOIN Category_Group_Detail d ON d.Category_ID = g.Category_ID "
                                  "WHERE d.Category_Type = ? ORDER BY m.Row_Seq, g.Row_Seq",
                                  {static_cast<std::int32_t>(GroupKind::Trap)})) {
    names.push_back(row.text(0));
  }
  return names;
}

std::vector<TrapCategory> ReadTrapCategories(db::Connection& db) {
  std::vector<TrapCategory> categories;
  for (const auto& name : TrapCategoryNames(db)) {
    // A category listed for its group's name but linked to no trap group adds no entry.
    for (const auto& group : TrapGroupsOf(db, name)) {
      std::vector<StoredDefinition> stored;
      AppendDefinitions(db, group, stored);
      // The reference stays valid through the loop below because categories does not grow again
      // until the next group.
      TrapCategory& entry = categories.emplace_back(TrapCategory{name, {}});
      for (auto& s : stored) entry.traps.push_back(std::move(s.definition));
    }
  }
  return categories;
}

}  // namespace cvd::categories
