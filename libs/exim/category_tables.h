// The shape of the category tables, kept with the category exchange (libcvdExIm.so) that
// writes them to files and shared with the trap console's category storage: the four kinds of group
// a category may have, the tables of each kind and the suffix of its groups' names, and the root
// every category hangs from.
//
// A category "Web" has at most one group of each kind, named "Web_File", "Web_Registry",
// "Web_Event" and "Web_Trap": a Category_Group_Detail row (Category_Type, Group_Name) joined
// to the category by Category_Group, the group's master row, and one member row per item that
// links the item's detail row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvd::categories {

// The root that every category hangs from in Category_Relation_Master, and the relation type.
inline constexpr std::string_view kAllCategories = "All Categories";
inline constexpr std::int32_t kChildRelation = 3;

// The kinds of group a category may have (Category_Type).
enum class GroupKind : std::int32_t { File = 1, Registry = 2, Event = 3, Trap = 4 };
inline constexpr GroupKind kGroupKinds[] = {GroupKind::File, GroupKind::Registry, GroupKind::Event,
                                            GroupKind::Trap};

// The tables of one kind of group.
struct GroupTables {
  GroupKind kind;
  const char* suffix;        // of the group's name: "_File"
  const char* master;        // one row per group: "File_Group_Master"
  const char* members;       // one row per member: "File_Group"
  const char* nameColumn;    // the group's name, in the master and the member table
  const char* memberColumn;  // the member's detail key, in the member table: "File_ID"
  const char* detail;        // the items: "File_Group_Detail"
  const char* detailKey;     // their AutoNumber key: "File_Item_ID"
};

inline constexpr GroupTables kGroupTables[] = {
    {GroupKind::File, "_File", "File_Group_Master", "File_Group", "File_Group_Name", "File_ID",
     "File_Group_Detail", "File_Item_ID"},
    {GroupKind::Registry, "_Registry", "Registry_Group_Master", "Registry_Group",
     "Registry_Group_Name", "Registry_ID", "Registry_Group_Detail", "Registry_Item_ID"},
    {GroupKind::Event, "_Event", "Event_Group_Master", "Event_Group", "Event_Group_Name",
     "Event_ID", "Event_Group_Detail", "Event_Table_ID"},
    {GroupKind::Trap, "_Trap", "Trap_Group_Master", "Trap_Group", "Trap_Group_Name", "Trap_ID",
     "Trap_Group_Detail", "Trap_Table_ID"},
};

// The tables of one of the four kinds.
constexpr const GroupTables& TablesOf(GroupKind kind) {
  for (const GroupTables& tables : kGroupTables)
    if (tables.kind == kind) return tables;
  return kGroupTables[0];  // not reached for the four kinds
}

// "_File", "_Registry", "_Event", "_Trap"; empty for a number that is no kind.
constexpr std::string_view GroupSuffix(GroupKind kind) {
  for (const GroupTables& tables : kGroupTables)
    if (tables.kind == kind) return tables.suffix;
  return {};
}

// The name of a category's group of one kind: the category's name and the kind's suffix.
inline std::string GroupName(std::string_view category, GroupKind kind) {
  return std::string(category) + std::string(GroupSuffix(kind));
}

}  // namespace cvd::categories
