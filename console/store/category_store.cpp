/*
 * Writes, changes and deletes the rows that make up a category. The small find-or-insert functions
 * each handle one table, and the larger operations string them together in one unit of work. A
 * category is tied to its trap group in two ways: by the group name built from the category's
 * name, and by a Category_Group row holding the ID of the group-detail row. Members of the group
 * are Trap_Group rows that point at shared definitions, so removal takes out links and leaves
 * definitions.
 */
#include "console/store/category_store.h"

#include "console/store/row_lookup.h"

namespace cvd::categories {

using console::ColumnValue;

// Only the name is the key: for a category already present, the given description and severity are
// not written.
bool InsertCategoryMaster(db::Connection& db, std::string_view name, std::string_view description,
                          std::int32_t severity) {
  return console::InsertUnlessPresent(db, "Category_Group_Master", {{"Category_Name", name}},
                                      {{"Category_Desc", description}, {"Severity", severity}});
}

// Kind and name together form the key, so equal names of different kinds get separate IDs.
// Category_ID numbers the group, not the category.
std::int32_t FindOrInsertGroupDetail(db::Connection& db, GroupKind kind,
                                     std::string_view groupName) {
  return console::FindOrInsertRowKey(
      db, "Category_Group_Detail", "Category_ID",
      {{"Category_Type", static_cast<std::int32_t>(kind)}, {"Group_Name", groupName}});
}

bool LinkCategoryGroup(db::Connection& db, std::string_view category, std::int32_t categoryId) {
  return console::InsertUnlessPresent(db, "Category_Group",
                                      {{"Category_Name", category}, {"Category_ID", categoryId}});
}

bool InsertTrapGroupMaster(db::Connection& db, std::string_view groupName,
                           std::string_view description) {
  return console::InsertUnlessPresent(db, "Trap_Group_Master", {{"Trap_Group_Name", groupName}},
                                      {{"Trap_Group_Desc", description}});
}

// All six values form the key, so a change of severity alone leads to another row.
std::int32_t FindOrInsertDefinition(db::Connection& db, const TrapDefinition& d) {
  return console::FindOrInsertRowKey(db, "Trap_Group_Detail", "Trap_Table_ID",
                                     {{"Source_Agent", d.sourceAgent},
                                      {"EnterpriseOid", d.enterpriseOid},
                                      {"GenericTrap", d.genericTrap},
                                      {"SpecificTrap", d.specificTrap},
                                      {"Severity", d.severity},
                                      {"EventDescription", d.eventDescription}});
}

bool LinkDefinition(db::Connection& db, std::string_view groupName, std::int32_t trapTableId) {
  return console::InsertUnlessPresent(db, "Trap_Group",
                                      {{"Trap_Group_Name", groupName}, {"Trap_ID", trapTableId}});
}

bool InsertCategoryRelation(db::Connection& db, std::string_view category) {
  return console::InsertUnlessPresent(
      db, "Category_Relation_Master",
      {{"Category_Name", kAllCategories}, {"Related_Category_Name", category}},
      {{"Category_Relation_Type", kChildRelation}});
}

CreateResult CreateTrapCategory(db::Connection& db, std::string_view name,
                                std::string_view description, std::int32_t severity,
                                const std::vector<TrapDefinition>& definitions) {
  const std::string group = GroupName(name, GroupKind::Trap);
  return console::InUnitOfWork(db, [&] {
    InsertCategoryMaster(db, name, description, severity);
    // The group-detail row is found or added first, since the link needs its ID.
    LinkCategoryGroup(db, name, FindOrInsertGroupDetail(db, GroupKind::Trap, group));
    // Returning here ends the unit of work normally, so the rows above are kept; the existing
    // group's members stay as they are.
    if (!InsertTrapGroupMaster(db, group, description)) return CreateResult::TrapGroupExists;
    for (const auto& definition : definitions) {
      LinkDefinition(db, group, FindOrInsertDefinition(db, definition));
    }
    InsertCategoryRelation(db, name);
    return CreateResult::Created;
  });
}

void UpdateCategoryDescription(db::Connection& db, std::string_view name,
                               std::string_view description) {
  console::InUnitOfWork(db, [&] {
    db.execute(
        "UPDATE Category_Group_Master SET Category_Desc = ?, Severity = 0 "
        "WHERE Category_Name = ?",
        {description, name});
    // For a category without a trap group no row matches, and none is added.
    db.execute("UPDATE Trap_Group_Master SET Trap_Group_Desc = ? WHERE Trap_Group_Name = ?",
               {description, GroupName(name, GroupKind::Trap)});
  });
}

bool AddDefinitions(db::Connection& db, std::string_view name,
                    const std::vector<TrapDefinition>& definitions) {
  const std::string group = GroupName(name, GroupKind::Trap);
  return console::InUnitOfWork(db, [&] {
    bool added = LinkCategoryGroup(db, name, FindOrInsertGroupDetail(db, GroupKind::Trap, group));
    // The calls stand left of || so that they run even when added is already true; the other way
    // round, everything after the first new row would be skipped.
    added = InsertTrapGroupMaster(db, group, "") || added;
    for (const auto& definition : definitions)
      added = LinkDefinition(db, group, FindOrInsertDefinition(db, definition)) || added;
    return added;
  });
}

std::int32_t ReplaceDefinition(db::Connection& db, std::string_view name, std::int32_t oldId,
                               const TrapDefinition& definition) {
  return console::InUnitOfWork(db, [&] {
    // Removal comes first: if the new definition equals the old one, both have the same ID, and
    // linking first would find the link present and then lose it to the removal.
    RemoveDefinition(db, name, oldId);
    const std::int32_t id = FindOrInsertDefinition(db, definition);
    LinkDefinition(db, GroupName(name, GroupKind::Trap), id);
    return id;
  });
}

void RemoveDefinition(db::Connection& db, std::string_view category, std::int32_t trapTableId) {
  // The ID alone would also match links to the shared definition from other categories' groups, so
  // the group name is part of the condition.
  db.execute("DELETE FROM Trap_Group WHERE Trap_Group_Name = ? AND Trap_ID = ?",
             {GroupName(category, GroupKind::Trap), trapTableId});
}

void DeleteTrapCategory(db::Connection& db, std::string_view name) {
  const std::string group = GroupName(name, GroupKind::Trap);
  console::InUnitOfWork(db, [&] {
    db.execute("DELETE FROM Category_Group WHERE Category_Name = ?", {name});
    // The detail row is matched by its name, so it can still be found after the Category_Group
    // rows that held its ID are gone.
    db.execute("DELETE FROM Category_Group_Detail WHERE Group_Name = ?", {group});
    db.execute("DELETE FROM Category_Group_Master WHERE Category_Name = ?", {name});
    db.execute(
        "DELETE FROM Category_Relation_Master WHERE Category_Name = ? AND "
        "Related_Category_Name = ?",
        {kAllCategories, name});
    db.execute("DELETE FROM Trap_Group WHERE Trap_Group_Name = ?", {group});
    db.execute("DELETE FROM Trap_Group_Master WHERE Trap_Group_Name = ?", {group});
  });
}

std::vector<CategoryDeletion> CategoryDeletions(std::string_view categoryName) {
  const std::string name(categoryName);
  std::vector<CategoryDeletion> deletions;
  deletions.push_back({"DELETE FROM Category_Group WHERE Category_Name = ?", {name}});
  // The name "Routers" yields one group name per kind, "Routers_Trap" among them; a kind the
  // category lacks matches no row.
  for (GroupKind kind : kGroupKinds) {
    deletions.push_back(
        {"DELETE FROM Category_Group_Detail WHERE Group_Name = ?", {GroupName(name, kind)}});
  }
  deletions.push_back({"DELETE FROM Category_Group_Master WHERE Category_Name = ?", {name}});
  for (const GroupTables& t : kGroupTables) {
    const std::string group = GroupName(name, t.kind);
    // Members go before the master row of the same group. Table and column names are joined into
    // the text because ? can bind only values.
    for (const char* table : {t.members, t.master}) {
      deletions.push_back(
          {std::string("DELETE FROM ") + table + " WHERE " + t.nameColumn + " = ?", {group}});
    }
  }
  deletions.push_back(
      {"DELETE FROM Category_Relation_Master WHERE Category_Name = ? OR "
       "Related_Category_Name = ?",
       {name, name}});
  return deletions;
}

void DeleteCategory(db::Connection& db, std::string_view name) {
  const auto deletions = CategoryDeletions(name);
  // The list is built beforehand, so the unit of work spans only the database calls.
  console::InUnitOfWork(db, [&] {
    for (const auto& deletion : deletions) db.execute(deletion.sql, deletion.params);
  });
}

}  // namespace cvd::categories
