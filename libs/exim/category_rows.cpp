#include "libs/exim/category_rows.h"

#include <optional>
#include <utility>
#include <vector>

#include "libs/exim/exim_api.h"
#include "libs/exim/exim_error.h"

namespace cvd::exim {

namespace {

// The "all categories" relation every category belongs to.
constexpr const char* kAllCategories = "All Categories";
constexpr int kAllCategoriesRelation = 3;

[[noreturn]] void ReadBackFailed() { throw ExImError(kExImDatabaseFailed, kDatabaseFailedMessage); }

std::vector<db::Row> Members(db::Connection& db, const char* table, const char* nameColumn,
                             const std::string& group) {
  return db.query(
      std::string("SELECT * FROM ") + table + " WHERE " + nameColumn + " = ? ORDER BY Row_Seq",
      {group});
}

}  // namespace

CategoryBlock LoadCategory(db::Connection& db, const std::string& name) {
  auto master = db.queryOne("SELECT * FROM Category_Group_Master WHERE Category_Name = ?", {name});
  if (!master) throw ExImError(kExImDatabaseFailed, kDatabaseFailedMessage);
  CategoryBlock block{.name = name, .description = master->text(1), .severity = master->int32(2)};

  for (const db::Row& link : Members(db, "File_Group", "File_Group_Name", name + "_File")) {
    auto d = db.queryOne("SELECT * FROM File_Group_Detail WHERE File_Item_ID = ?", {link.int64(1)});
    if (!d) continue;
    block.items.push_back(FileItem{.fileName = d->text(1),
                                   .folder = d->text(2),
                                   .severity = d->int32(8),
                                   .description = d->text(13),
                                   .recommendedAction = d->text(14)});
  }
  for (const db::Row& link :
       Members(db, "Registry_Group", "Registry_Group_Name", name + "_Registry")) {
    auto d = db.queryOne("SELECT * FROM Registry_Group_Detail WHERE Registry_Item_ID = ?",
                         {link.int64(1)});
    if (!d) continue;
    block.items.push_back(RegistryItem{.key = d->text(1),
                                       .value = d->text(2),
                                       .severity = d->int32(5),
                                       .description = d->text(10),
                                       .recommendedAction = d->text(11)});
  }
  for (const db::Row& link : Members(db, "Event_Group", "Event_Group_Name", name + "_Event")) {
    auto d = db.queryOne(
        "SELECT Log_Type, Event_Type, Category, Source, Computer, Id, Event_User, Severity, "
        "Description, EvtDetail_Description FROM Event_Group_Detail WHERE Event_Table_ID = ?",
        {link.int64(1)});
    if (!d) continue;
    block.items.push_back(EventItem{.logType = d->int32(0),
                                    .eventType = d->int32(1),
                                    .catId = d->int32(2),
                                    .source = d->text(3),
                                    .computer = d->text(4),
                                    .eventId = d->int32(5),
                                    .user = d->text(6),
                                    .severity = d->int32(7),
                                    .description = d->text(8),
                                    .comments = d->text(9)});
  }
  for (const db::Row& link : Members(db, "Trap_Group", "Trap_Group_Name", name + "_Trap")) {
    auto d = db.queryOne(
        "SELECT Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, Severity, "
        "EventDescription FROM Trap_Group_Detail WHERE Trap_Table_ID = ?",
        {link.int64(1)});
    if (!d) continue;
    block.items.push_back(TrapItem{.source = d->text(0),
                                   .entOid = d->text(1),
                                   .genericId = d->int32(2),
                                   .specificId = d->int32(3),
                                   .severity = d->int32(4),
                                   .varBind = d->text(5)});
  }
  return block;
}

// Where one item goes: its kind's group and tables, its natural key and its columns.
struct CategoryImporter::ItemRows {
  struct Value {
    const char* column;
    db::Param value;
    bool text;
  };
  int type;            // Category_Type: 1 file, 2 registry, 3 event, 4 trap
  const char* suffix;  // of the group name
  const char* master;  // group master table and its name column
  const char* masterName;
  const char* detail;  // detail table and its AutoNumber key
  const char* key;
  const char* group;  // membership table, its name and member columns
  const char* groupName;
  const char* member;
  std::int32_t severity;
  std::vector<Value> naturalKey;
  std::vector<Value> columns;
  std::optional<std::pair<AgentItemKind, std::string>> agentPath;
};

bool CategoryImporter::importBlock(const CategoryBlock& block) {
  bool existed =
      db_.queryOne("SELECT Category_Name FROM Category_Group_Master WHERE Category_Name = ?",
                   {block.name})
          .has_value();
  if (!existed) {
    db_.execute(
        "INSERT INTO Category_Group_Master (Category_Name, Category_Desc, Severity) "
        "VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
        {block.name, block.description, block.severity});
  }
  db_.execute(
      "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
      "Category_Relation_Type) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
      {kAllCategories, block.name, kAllCategoriesRelation});

  for (const CategoryItem& item : block.items) {
    if (auto* file = std::get_if<FileItem>(&item)) {
      importItem(
          block.name,
          {.type = 1,
           .suffix = "_File",
           .master = "File_Group_Master",
           .masterName = "File_Group_Name",
           .detail = "File_Group_Detail",
           .key = "File_Item_ID",
           .group = "File_Group",
           .groupName = "File_Group_Name",
           .member = "File_ID",
           .severity = file->severity,
           .naturalKey = {{"File_Name", file->fileName, true}, {"Folder", file->folder, true}},
           .columns = {{"File_Name", file->fileName, true},
                       {"Folder", file->folder, true},
                       {"Severity", file->severity, false},
                       {"FileDetail_Description", file->description, true},
                       {"FileDetail_UserNotes", file->recommendedAction, true}},
           .agentPath = {{AgentItemKind::File, file->folder + "\\" + file->fileName}}});
    } else if (auto* key = std::get_if<RegistryItem>(&item)) {
      importItem(block.name,
                 {.type = 2,
                  .suffix = "_Registry",
                  .master = "Registry_Group_Master",
                  .masterName = "Registry_Group_Name",
                  .detail = "Registry_Group_Detail",
                  .key = "Registry_Item_ID",
                  .group = "Registry_Group",
                  .groupName = "Registry_Group_Name",
                  .member = "Registry_ID",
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
      importItem(block.name, {.type = 3,
                              .suffix = "_Event",
                              .master = "Event_Group_Master",
                              .masterName = "Event_Group_Name",
                              .detail = "Event_Group_Detail",
                              .key = "Event_Table_ID",
                              .group = "Event_Group",
                              .groupName = "Event_Group_Name",
                              .member = "Event_ID",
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
      std::vector<ItemRows::Value> trapColumns = {
          {"Source_Agent", trap->source, true},    {"EnterpriseOid", trap->entOid, true},
          {"GenericTrap", trap->genericId, false}, {"SpecificTrap", trap->specificId, false},
          {"Severity", trap->severity, false},     {"EventDescription", trap->varBind, true}};
      importItem(block.name, {.type = 4,
                              .suffix = "_Trap",
                              .master = "Trap_Group_Master",
                              .masterName = "Trap_Group_Name",
                              .detail = "Trap_Group_Detail",
                              .key = "Trap_Table_ID",
                              .group = "Trap_Group",
                              .groupName = "Trap_Group_Name",
                              .member = "Trap_ID",
                              .severity = trap->severity,
                              .naturalKey = trapColumns,
                              .columns = trapColumns,
                              .agentPath = std::nullopt});
    }
  }
  return existed;
}

void CategoryImporter::importItem(const std::string& category, const ItemRows& rows) {
  std::string group = category + rows.suffix;
  db_.execute(
      "INSERT INTO Category_Group_Detail (Category_Type, Group_Name) VALUES (?, ?) "
      "ON CONFLICT DO NOTHING",
      {rows.type, group});
  auto detail = db_.queryOne(
      "SELECT Category_ID FROM Category_Group_Detail WHERE Group_Name = ? ORDER BY Category_ID",
      {group});
  if (!detail) ReadBackFailed();
  db_.execute(
      "INSERT INTO Category_Group (Category_Name, Category_ID) VALUES (?, ?) "
      "ON CONFLICT DO NOTHING",
      {category, detail->int64(0)});
  db_.execute(std::string("INSERT INTO ") + rows.master + " (" + rows.masterName +
                  ", Severity) VALUES (?, ?) ON CONFLICT DO NOTHING",
              {group, rows.severity});

  // The item's row, found by its natural key; a Null column reads as empty text or 0, as
  // every reader of these tables takes it.
  std::string lookup = std::string("SELECT ") + rows.key + " FROM " + rows.detail + " WHERE ";
  std::vector<db::Param> keyValues;
  for (std::size_t i = 0; i < rows.naturalKey.size(); ++i) {
    const auto& k = rows.naturalKey[i];
    lookup += std::string(i ? " AND " : "") + "COALESCE(" + k.column + (k.text ? ", '')" : ", 0)") +
              " = ?";
    keyValues.push_back(k.value);
  }
  lookup += std::string(" ORDER BY ") + rows.key;
  auto found = db_.queryOne(lookup, keyValues);
  if (!found) {
    std::string names, markers;
    std::vector<db::Param> values;
    for (const auto& c : rows.columns) {
      names += std::string(names.empty() ? "" : ", ") + c.column;
      markers += markers.empty() ? "?" : ", ?";
      values.push_back(c.value);
    }
    db_.execute(
        std::string("INSERT INTO ") + rows.detail + " (" + names + ") VALUES (" + markers + ")",
        values);
    found = db_.queryOne(lookup, keyValues);
    if (!found) ReadBackFailed();
  }
  db_.execute(std::string("INSERT INTO ") + rows.group + " (" + rows.groupName + ", " +
                  rows.member + ") VALUES (?, ?) ON CONFLICT DO NOTHING",
              {group, found->int64(0)});
  if (rows.agentPath) agent_.addItem(rows.agentPath->first, rows.agentPath->second);
}

}  // namespace cvd::exim
