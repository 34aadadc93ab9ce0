/*
 * Moves categories between the database tables and CategoryBlock. LoadCategory reads the master
 * row and then has ForEachItem walk the groups of the four item kinds. CategoryImporter goes the
 * other way: importBlock writes the category and its relation, describes each item as an ItemRows,
 * and leaves the writing to importItem, which is the same for every kind. Both directions name a
 * group as the category name plus the suffix of its kind, so an export finds what an import
 * stored. Failed lookups are thrown as ExImError.
 */
#include "libs/exim/category_rows.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "libs/exim/category_tables.h"
#include "libs/exim/exim_api.h"
#include "libs/exim/exim_error.h"

namespace cvd::exim {

namespace {

using categories::GroupKind;
using categories::GroupTables;
using categories::TablesOf;

[[noreturn]] void ReadBackFailed() { throw ExImError(kExImDatabaseFailed, kDatabaseFailedMessage); }

// Hands `take` the `columns` of each item of the category's group of one kind, in the order
// the items were added; members whose detail row is gone are left out.
void ForEachItem(db::Connection& db, GroupKind kind, const std::string& category,
                 const std::string& columns, const std::function<void(const db::Row&)>& take) {
  const GroupTables& tables = TablesOf(kind);
  const std::vector<db::Row> members =
      db.query(std::string("SELECT * FROM ") + tables.members + " WHERE " + tables.nameColumn +
                   " = ? ORDER BY Row_Seq",
               {category + tables.suffix});
  // One detail query per member. The detail key is the second column of the members table, taken
  // by position from SELECT *, so that table's column order matters.
  for (const db::Row& member : members) {
    auto detail = db.queryOne(
        "SELECT " + columns + " FROM " + tables.detail + " WHERE " + tables.detailKey + " = ?",
        {member.int64(1)});
    if (detail) take(*detail);
  }
}

}  // namespace

CategoryBlock LoadCategory(db::Connection& db, const std::string& name) {
  auto master = db.queryOne("SELECT * FROM Category_Group_Master WHERE Category_Name = ?", {name});
  // An unknown category gets the same code as a failed database, but as an ExImError, so the
  // caller keeps its connection.
  if (!master) throw ExImError(kExImDatabaseFailed, kDatabaseFailedMessage);
  // Columns count from 0: the description is the second column of the table and the severity the
  // third.
  CategoryBlock block{.name = name, .description = master->text(1), .severity = master->int32(2)};

  // The four calls run one after another, so a block holds its files first, then registry items,
  // events and traps, whatever order the kinds were added in.
  ForEachItem(db, GroupKind::File, name, "*", [&](const db::Row& d) {
    // The indexes are positions in the whole detail table because the columns are "*". A column
    // added before the last one used here would shift them; the registry items below depend on
    // their table in the same way.
    block.items.push_back(FileItem{.fileName = d.text(1),
                                   .folder = d.text(2),
                                   .severity = d.int32(8),
                                   .description = d.text(13),
                                   .recommendedAction = d.text(14)});
  });
  ForEachItem(db, GroupKind::Registry, name, "*", [&](const db::Row& d) {
    block.items.push_back(RegistryItem{.key = d.text(1),
                                       .value = d.text(2),
                                       .severity = d.int32(5),
                                       .description = d.text(10),
                                       .recommendedAction = d.text(11)});
  });
  ForEachItem(db, GroupKind::Event, name,
              "Log_Type, Event_Type, Category, Source, Computer, Id, Event_User, Severity, "
              "Description, EvtDetail_Description",
              [&](const db::Row& d) {
                // Here the indexes follow the column list just above, so the two must be changed
                // together.
                block.items.push_back(EventItem{.logType = d.int32(0),
                                                .eventType = d.int32(1),
                                                .catId = d.int32(2),
                                                .source = d.text(3),
                                                .computer = d.text(4),
                                                .eventId = d.int32(5),
                                                .user = d.text(6),
                                                .severity = d.int32(7),
                                                .description = d.text(8),
                                                .comments = d.text(9)});
              });
  ForEachItem(db, GroupKind::Trap, name,
              "Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, Severity, EventDescription",
              [&](const db::Row& d) {
                // Again positions in the list above, not in the table.
                block.items.push_back(TrapItem{.source = d.text(0),
                                               .entOid = d.text(1),
                                               .genericId = d.int32(2),
                                               .specificId = d.int32(3),
                                               .severity = d.int32(4),
                                               .varBind = d.text(5)});
              });
  return block;
}

// Where one item goes: its kind's group and tables, its natural key and its columns.
struct CategoryImporter::ItemRows {
  // One column with the value to bind. The text flag picks what a Null column counts as in the
  // lookup: '' for text, 0 for a number.
  struct Value {
    const char* column;
    db::Param value;
    bool text;
  };
  const GroupTables& tables;
  std::int32_t severity;
  // The columns that decide whether the item is already stored. A column that is written but
  // missing here, such as an event's comments, does not make a new row.
  std::vector<Value> naturalKey;
  std::vector<Value> columns;
  // Kind and path for the agent's file; empty for events and traps, which have no entry there.
  std::optional<std::pair<AgentItemKind, std::string>> agentPath;
};

// Returns whether the category was there before. Either way its items are imported, so importing
// into an existing category adds to it.
bool CategoryImporter::importBlock(const CategoryBlock& block) {
  // Asked before the insert, as afterwards the row would be found in both cases.
  bool existed =
      db_.queryOne("SELECT Category_Name FROM Category_Group_Master WHERE Category_Name = ?",
                   {block.name})
          .has_value();
  // An existing category keeps its own description and severity; those of the file are not used.
  if (!existed) {
    db_.execute(
        "INSERT INTO Category_Group_Master (Category_Name, Category_Desc, Severity) "
        "VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
        {block.name, block.description, block.severity});
  }
  // Run for existing categories too, which puts back a missing relation to the parent of all
  // categories.
  db_.execute(
      "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
      "Category_Relation_Type) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
      {categories::kAllCategories, block.name, categories::kChildRelation});

  // The branches must cover every alternative of CategoryItem: a kind without one would be passed
  // over with no compile error.
  for (const CategoryItem& item : block.items) {
    if (auto* file = std::get_if<FileItem>(&item)) {
      // Folder and name are joined for the agent, so "C:\cfg" and "a.ini" give "C:\cfg\a.ini".
      importItem(
          block.name,
          {.tables = TablesOf(GroupKind::File),
           .severity = file->severity,
           .naturalKey = {{"File_Name", file->fileName, true}, {"Folder", file->folder, true}},
           .columns = {{"File_Name", file->fileName, true},
                       {"Folder", file->folder, true},
                       {"Severity", file->severity, false},
                       {"FileDetail_Description", file->description, true},
                       {"FileDetail_UserNotes", file->recommendedAction, true}},
           .agentPath = {{AgentItemKind::File, file->folder + "\\" + file->fileName}}});
    } else if (auto* key = std::get_if<RegistryItem>(&item)) {
      // The agent's path is the key, a backslash and the value, the reverse of the order in the
      // column lists.
      importItem(block.name,
                 {.tables = TablesOf(GroupKind::Registry),
                  .severity = key->severity,
                  .naturalKey = {{"Registry_ValueName", key->value, true},
                                 {"Registry_KeyName", key->key, true}},
                  .columns = {{"Registry_ValueName", key->value, true},
                              {"Registry_KeyName", key->key, true},
                              {"Severity", key->severity, false},
                              {"RegDetail_Description", key->description, true},
                              {"RegDetail_UserNotes", key->recommendedAction, true}},
                  .agentPath = {{AgentItemKind::Registry, key->key + "\\" + key->value}}});
    } else if (auto* event = std::get_if<EventItem>(&item)) {
      // The natural key has nine of the ten columns; EvtDetail_Description is left out.
      importItem(block.name, {.tables = TablesOf(GroupKind::Event),
                              .severity = event->severity,
                              .naturalKey = {{"Event_Type", event->eventType, false},
                                             {"Log_Type", event->logType, false},
                                             {"Source", event->source, true},
                                             {"Category", event->catId, false},
                                             {"Id", event->eventId, false},
                                             {"Event_User", event->user, true},
                                             {"Computer", event->computer, true},
                                             {"Description", event->description, true},
                                             {"Severity", event->severity, false}},
                              .columns = {{"Event_Type", event->eventType, false},
                                          {"Log_Type", event->logType, false},
                                          {"Source", event->source, true},
                                          {"Computer", event->computer, true},
                                          {"Category", event->catId, false},
                                          {"Id", event->eventId, false},
                                          {"Event_User", event->user, true},
                                          {"Description", event->description, true},
                                          {"EvtDetail_Description", event->comments, true},
                                          {"Severity", event->severity, false}},
                              .agentPath = std::nullopt});
    } else if (auto* trap = std::get_if<TrapItem>(&item)) {
      // A trap is identified by everything it stores, so one list serves as natural key and as
      // columns.
      std::vector<ItemRows::Value> trapColumns = {
          {"Source_Agent", trap->source, true},    {"EnterpriseOid", trap->entOid, true},
          {"GenericTrap", trap->genericId, false}, {"SpecificTrap", trap->specificId, false},
          {"Severity", trap->severity, false},     {"EventDescription", trap->varBind, true}};
      importItem(block.name, {.tables = TablesOf(GroupKind::Trap),
                              .severity = trap->severity,
                              .naturalKey = trapColumns,
                              .columns = trapColumns,
                              .agentPath = std::nullopt});
    }
  }
  return existed;
}

// Writes one item in the order its rows depend on each other: the group and its ID, the link from
// category to group, the group's master row, the detail row, and last the membership, which needs
// the detail row's key. The agent's file follows once the database steps have gone through.
void CategoryImporter::importItem(const std::string& category, const ItemRows& rows) {
  const GroupTables& tables = rows.tables;
  // Category "Routers" gets a group named "Routers" plus the suffix of the kind, so the items of
  // one kind share a group.
  std::string group = category + tables.suffix;
  db_.execute(
      "INSERT INTO Category_Group_Detail (Category_Type, Group_Name) VALUES (?, ?) "
      "ON CONFLICT DO NOTHING",
      {static_cast<std::int32_t>(tables.kind), group});
  // The insert neither supplies nor returns Category_ID, and it may have added nothing, so the ID
  // is read back by name. Should several rows match, the lowest ID is taken.
  auto detail = db_.queryOne(
      "SELECT Category_ID FROM Category_Group_Detail WHERE Group_Name = ? ORDER BY Category_ID",
      {group});
  if (!detail) ReadBackFailed();
  db_.execute(
      "INSERT INTO Category_Group (Category_Name, Category_ID) VALUES (?, ?) "
      "ON CONFLICT DO NOTHING",
      {category, detail->int64(0)});
  // On a conflict the master row stays as it is, so a later item does not change the severity
  // stored for the group.
  db_.execute(std::string("INSERT INTO ") + tables.master + " (" + tables.nameColumn +
                  ", Severity) VALUES (?, ?) ON CONFLICT DO NOTHING",
              {group, rows.severity});

  // The item's row, found by its natural key; a Null column reads as empty text or 0, as
  // every reader of these tables takes it.
  std::string lookup =
      std::string("SELECT ") + tables.detailKey + " FROM " + tables.detail + " WHERE ";
  // Filled in step with the conditions below: the n-th value belongs to the n-th marker.
  std::vector<db::Param> keyValues;
  for (std::size_t i = 0; i < rows.naturalKey.size(); ++i) {
    const auto& k = rows.naturalKey[i];
    // For a file the conditions come out as "COALESCE(File_Name, '') = ? AND COALESCE(Folder, '')
    // = ?". Column names come from the fixed lists in importBlock, while the item's values are
    // bound as parameters.
    lookup += std::string(i ? " AND " : "") + "COALESCE(" + k.column + (k.text ? ", '')" : ", 0)") +
              " = ?";
    keyValues.push_back(k.value);
  }
  // If several rows match, the lowest key wins, so repeated imports settle on the same row.
  lookup += std::string(" ORDER BY ") + tables.detailKey;
  auto found = db_.queryOne(lookup, keyValues);
  // A row that is found is reused unchanged: a file already stored keeps its severity, description
  // and notes, and the item just joins this group as well.
  if (!found) {
    std::string names, markers;
    std::vector<db::Param> values;
    // Names, markers and values grow together; two columns give "A, B" and "?, ?".
    for (const auto& c : rows.columns) {
      names += std::string(names.empty() ? "" : ", ") + c.column;
      markers += markers.empty() ? "?" : ", ?";
      values.push_back(c.value);
    }
    db_.execute(
        std::string("INSERT INTO ") + tables.detail + " (" + names + ") VALUES (" + markers + ")",
        values);
    // The same lookup again fetches the key of the new row, which the insert did not supply. It
    // finds the row only if the natural key reads back as it was bound.
    found = db_.queryOne(lookup, keyValues);
    if (!found) ReadBackFailed();
  }
  db_.execute(std::string("INSERT INTO ") + tables.members + " (" + tables.nameColumn + ", " +
                  tables.memberColumn + ") VALUES (?, ?) ON CONFLICT DO NOTHING",
              {group, found->int64(0)});
  // Also reached for items that were stored before, so their paths are handed to the agent's file
  // on every import.
  if (rows.agentPath) agent_.addItem(rows.agentPath->first, rows.agentPath->second);
}

}  // namespace cvd::exim
