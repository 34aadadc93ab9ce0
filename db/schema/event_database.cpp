// The tables of cvddb and kxwdb.
#include "db/schema/schema.h"

namespace cvd::db::schema {

namespace {

// These helpers set only the fields they name; the rest keep the defaults of Column. Designated
// initializers must follow the order in which Column declares its members.
Column Key(std::string name) { return {.name = std::move(name), .type = ColumnType::AutoNumber}; }
// A Text column holds at most 255 characters (kTextColumnCharacters); longer values need Memo.
Column Text(std::string name) { return {.name = std::move(name), .type = ColumnType::Text}; }
// Names that the suite compares ignoring case: systems, groups, categories, trap
// definitions and alert descriptions ("HOST1" and "host1" are one computer).
Column Name(std::string name) {
  return {.name = std::move(name), .type = ColumnType::Text, .ignoreCase = true};
}
Column Memo(std::string name) { return {.name = std::move(name), .type = ColumnType::Memo}; }
Column Long(std::string name) { return {.name = std::move(name), .type = ColumnType::Long}; }
// The default is written as SQL text, not as a number: "0" here, and in TextDefault the quotes
// belong to the value. Without `notNull` a row can still store an explicit null in place of the
// default.
Column LongDefault(std::string name, std::string value, bool notNull = false) {
  return {.name = std::move(name),
          .type = ColumnType::Long,
          .byDefault = std::move(value),
          .notNull = notNull};
}
Column TextDefault(std::string name, std::string value) {
  return {.name = std::move(name), .type = ColumnType::Text, .byDefault = std::move(value)};
}
// Trailing insertion-order key of tables whose readers rely on their row order.
Column RowSeq() { return Key("Row_Seq"); }
// An insert that leaves EventAck out stores 0. Null is ruled out because a condition such as
// `EventAck = 0` would not match it.
Column Ack() { return LongDefault("EventAck", "0", true); }

// ApplySchema goes through the tables in the order they are added here and creates those whose
// name the database lacks. It does not compare columns, so an edit to a table below reaches new
// databases but leaves a table that already exists as it is.
Schema MakeEventDatabase() {
  Schema s{.name = "cvddb"};
  auto& t = s.tables;

  // Received traps and events.
  t.push_back(
      {.name = "EventTrap",
       .columns = {Key("SequenceNumber"), Text("EnterpriseOid"), Long("GenericTrap"),
                   Long("SpecificTrap"), Long("EventTime"), Text("Community"), Text("Source"),
                   Long("TrapTimeTicks"), Long("VarCount"), Text("EventDescription"),
                   Text("Event_ExtDescr"), Text("EventNotes"), Ack()},
       .indexed = {"EventTime"}});
  // Event_Description and Event_ExtDescr are Memo here, so they are kept at any length, whereas
  // the matching columns of EventTrap are Text and limited to 255 characters.
  t.push_back({.name = "Events_Table",
               .columns = {Long("LogTicks"), Text("LogTime"), Text("Computer"),
                           Long("Event_LogType"), Long("Event_Type"), Text("Event_Source"),
                           Long("Event_Category"), Long("Event_ID"), Memo("Event_Description"),
                           Text("Event_User"), Text("Domain"), Memo("Event_ExtDescr"), Ack()},
               .indexed = {"LogTicks"}});
  // SpecificTrap is a text column in this table but a Long in EventTrap, Trap_Detail and
  // Trap_Group_Detail, so comparing them needs a conversion. A definition is identified by
  // EnterpriseOid and RequestType together; either may repeat alone.
  t.push_back(
      {.name = "EventStructure",
       .columns = {Text("EnterpriseOid"), Long("RequestType"), Name("SpecificTrap"),
                   Long("GenericTrap"), Name("Name"), Long("VarCount"), Text("VarBind1"),
                   Text("VarBind2"), Long("Version"), Long("TrapSeverity"), Text("DefaultSeverity"),
                   Text("Severity"), Memo("TrapDescription"), RowSeq()},
       .uniqueKeys = {{"EnterpriseOid", "RequestType"}}});

  // Computer inventory.
  t.push_back({.name = "System_Table",
               .columns = {Name("System_Name"), Long("LogTicks"), Text("LogTime"),
                           Long("System_Type"), Text("System_Description"), Text("IP_Address")},
               .primaryKey = {"System_Name"}});
  // The pair is unique, not the system: ("A", 1) and ("A", 2) can both be stored, while a second
  // ("A", 1) is refused as a duplicate key.
  t.push_back({.name = "Module_Table",
               .columns = {Name("System_Name"), Long("Module_ID"), Long("Manual"), RowSeq()},
               .uniqueKeys = {{"System_Name", "Module_ID"}}});
  t.push_back({.name = "System_Group_Master",
               .columns = {Name("Group_Name"), Text("Description"), Long("Auto"), RowSeq()},
               .uniqueKeys = {{"Group_Name"}}});
  // Group_Name is unique here as well as in System_Group_Master, so a group has at most one detail
  // row. Its members are in System_Group, where a system may appear once under each of several
  // groups.
  t.push_back({.name = "System_Group_Detail",
               .columns = {Name("Group_Name"), Long("OS_Type"), Text("IP_Subnet"), Name("Domain"),
                           RowSeq()},
               .uniqueKeys = {{"Group_Name"}}});
  t.push_back({.name = "System_Group",
               .columns = {Name("System_Name"), Name("Group_Name"), RowSeq()},
               .uniqueKeys = {{"System_Name", "Group_Name"}}});

  // Alert rules and actions.
  t.push_back({.name = "Trap_Action_Group",
               .columns = {Key("Trap_Group_ID"), Name("Description"), Long("Trap_ID")}});
  // An insert that gives only Trap_Group_ID gets 1 in all four action columns. The tables those
  // numbers point to, Beep_Detail to Custom_Action_Detail, each ask for one seed row, and
  // numbering starts at 1, so the default and `seedRows` should be changed together. No unique key
  // is set, so a trap group can have several rows.
  t.push_back(
      {.name = "Trap_Notification_Master",
       .columns = {Long("Trap_Group_ID"), LongDefault("Beep_ID", "1"), LongDefault("Email_ID", "1"),
                   LongDefault("Message_ID", "1"), LongDefault("Custom_ID", "1"), RowSeq()}});
  // The Community default is the SQL literal for an empty text, so a row inserted without it holds
  // an empty value and not null.
  t.push_back(
      {.name = "Trap_Detail",
       .columns = {Key("Trap_Table_ID"), Text("Source_Agent"), TextDefault("Community", "''"),
                   Text("EnterpriseOid"), Long("GenericTrap"), Long("SpecificTrap"),
                   LongDefault("Severity", "0"), Text("EventDescription")}});
  t.push_back({.name = "Beep_Detail",
               .columns = {Key("Beep_ID"), Text("Description"), Long("Beep_Count"),
                           Long("Duration"), Long("Delay"), Long("Frequency")},
               .seedRows = 1});
  t.push_back({.name = "Email_Detail",
               .columns = {Key("Email_ID"), Text("Smtp_Server"), Text("Email_To"),
                           Text("Email_From"), Text("Subject"), Text("Message")},
               .seedRows = 1});
  t.push_back({.name = "Message_Detail",
               .columns = {Key("Message_ID"), Text("Message"), Text("Destination")},
               .seedRows = 1});
  t.push_back(
      {.name = "Custom_Action_Detail",
       .columns = {Key("Custom_Action_ID"), Text("Custom_Action_File"), Text("Description")},
       .seedRows = 1});
  // Laid out like Trap_Action_Group: the key is numbered by the database and Description is not
  // unique, so several rows can carry the same description with different Event_IDs.
  t.push_back({.name = "Events_Action_Group",
               .columns = {Key("Event_Group_ID"), Name("Description"), Long("Event_ID")}});
  // The counterpart of Trap_Notification_Master for event groups, with the same four defaults of
  // 1.
  t.push_back({.name = "Notification_Master",
               .columns = {Long("Event_Group_ID"), LongDefault("Beep_ID", "1"),
                           LongDefault("Email_ID", "1"), LongDefault("Message_ID", "1"),
                           LongDefault("Custom_ID", "1"), RowSeq()}});
  // Event_Group_Detail below has nearly the same columns in another order: Description stands
  // before Category here but after Event_User there. Code that reads by position cannot treat the
  // two alike.
  t.push_back({.name = "Event_Detail",
               .columns = {Key("Event_Table_ID"), Long("Event_Type"), Long("Log_Type"),
                           Text("Source"), Text("Computer"), Text("Description"), Long("Category"),
                           Long("Id"), Text("Event_User")}});

  // Trap categories, filters and the change-tracking groups.
  t.push_back(
      {.name = "Category_Group_Master",
       .columns = {Name("Category_Name"), Text("Category_Desc"), Long("Severity"), RowSeq()},
       .uniqueKeys = {{"Category_Name"}}});
  // Only Group_Name is unique, without Category_Type, so the same name cannot be entered again
  // under a second type.
  t.push_back({.name = "Category_Group_Detail",
               .columns = {Key("Category_ID"), Long("Category_Type"), Name("Group_Name")},
               .uniqueKeys = {{"Group_Name"}}});
  t.push_back({.name = "Category_Group",
               .columns = {Name("Category_Name"), Long("Category_ID"), RowSeq()},
               .uniqueKeys = {{"Category_Name", "Category_ID"}}});
  // The pair has a direction: ("X", "Y") and ("Y", "X") are different keys and can both be stored.
  t.push_back({.name = "Category_Relation_Master",
               .columns = {Name("Category_Name"), Name("Related_Category_Name"),
                           Long("Category_Relation_Type"), RowSeq()},
               .uniqueKeys = {{"Category_Name", "Related_Category_Name"}}});
  t.push_back(
      {.name = "Trap_Group_Master",
       .columns = {Name("Trap_Group_Name"), Text("Trap_Group_Desc"), Long("Severity"), RowSeq()},
       .uniqueKeys = {{"Trap_Group_Name"}}});
  t.push_back({.name = "Trap_Group",
               .columns = {Name("Trap_Group_Name"), Long("Trap_ID"), RowSeq()},
               .uniqueKeys = {{"Trap_Group_Name", "Trap_ID"}}});
  // Shares the key name Trap_Table_ID with Trap_Detail, but each table numbers its own rows, so
  // equal numbers do not mean the same trap. Unlike Trap_Detail it has no Community column.
  t.push_back({.name = "Trap_Group_Detail",
               .columns = {Key("Trap_Table_ID"), Text("Source_Agent"), Text("EnterpriseOid"),
                           Long("GenericTrap"), Long("SpecificTrap"), LongDefault("Severity", "0"),
                           Text("EventDescription")}});
  // Description is plain Text, not a Name, and no key is unique, so repeated rows are accepted.
  t.push_back(
      {.name = "Trap_Filter_Group", .columns = {Text("Description"), Long("Trap_ID"), RowSeq()}});
  // Files, registry values and events follow one pattern: a master table with a unique group name,
  // a table pairing group names with item numbers, and a detail table with numbered items. No
  // foreign keys are declared, so whoever deletes a group or an item must also remove its pairs.
  t.push_back({.name = "File_Group_Master",
               .columns = {Name("File_Group_Name"), Long("Severity"), RowSeq()},
               .uniqueKeys = {{"File_Group_Name"}}});
  t.push_back({.name = "File_Group",
               .columns = {Name("File_Group_Name"), Long("File_ID"), RowSeq()},
               .uniqueKeys = {{"File_Group_Name", "File_ID"}}});
  // Positions 4-8 and 10-13 hold data of the change-tracking product, passed through as is.
  t.push_back(
      {.name = "File_Group_Detail",
       .columns = {Key("File_Item_ID"), Text("File_Name"), Text("Folder"), Text("File_Size"),
                   Text("File_Date"), Text("File_Attributes"), Text("File_Checksum"),
                   Text("File_Version"), Long("Severity"), Text("Watch_Flags"),
                   Text("Last_Checked"), Text("Last_Changed"), Text("Change_Count"),
                   Text("FileDetail_Description"), Text("FileDetail_UserNotes")}});
  t.push_back({.name = "Registry_Group_Master",
               .columns = {Name("Registry_Group_Name"), Long("Severity"), RowSeq()},
               .uniqueKeys = {{"Registry_Group_Name"}}});
  // Registry_ID pairs with the detail key, which is named Registry_Item_ID there; joins have to
  // spell out both names.
  t.push_back({.name = "Registry_Group",
               .columns = {Name("Registry_Group_Name"), Long("Registry_ID"), RowSeq()},
               .uniqueKeys = {{"Registry_Group_Name", "Registry_ID"}}});
  // Positions 4-5 and 7-10 hold data of the change-tracking product.
  t.push_back({.name = "Registry_Group_Detail",
               .columns = {Key("Registry_Item_ID"), Text("Registry_KeyName"),
                           Text("Registry_ValueName"), Text("Registry_ValueType"),
                           Text("Registry_Value"), Long("Severity"), Text("Watch_Flags"),
                           Text("Last_Checked"), Text("Last_Changed"), Text("Change_Count"),
                           Text("RegDetail_Description"), Text("RegDetail_UserNotes")}});
  t.push_back({.name = "Event_Group_Master",
               .columns = {Name("Event_Group_Name"), Long("Severity"), RowSeq()},
               .uniqueKeys = {{"Event_Group_Name"}}});
  t.push_back({.name = "Event_Group",
               .columns = {Name("Event_Group_Name"), Long("Event_ID"), RowSeq()},
               .uniqueKeys = {{"Event_Group_Name", "Event_ID"}}});
  t.push_back(
      {.name = "Event_Group_Detail",
       .columns = {Key("Event_Table_ID"), Long("Event_Type"), Long("Log_Type"), Text("Source"),
                   Text("Computer"), Long("Category"), Long("Id"), Text("Event_User"),
                   Text("Description"), Text("EvtDetail_Description"), Long("Severity")}});
  return s;
}

// A single table without a key, unique key or Row_Seq, so the schema sets no row order.
Schema MakeViewerLoginStore() {
  return Schema{
      .name = "kxwdb",
      .tables = {Table{.name = "Security", .columns = {Text("Username"), Text("Password")}}}};
}

}  // namespace

// Built on the first call and then shared. C++ makes that initialization happen once even with
// several threads, and the object lives until the program ends, so callers may keep the reference
// and pointers into it.
const Schema& EventDatabase() {
  static const Schema schema = MakeEventDatabase();
  return schema;
}

const Schema& ViewerLoginStore() {
  static const Schema schema = MakeViewerLoginStore();
  return schema;
}

// The match is exact and respects case: "cvddb" is found, "CVDDB" gives null, as does any unknown
// name. Callers must check for null.
const Schema* SchemaNamed(std::string_view name) {
  if (name == EventDatabase().name) return &EventDatabase();
  if (name == ViewerLoginStore().name) return &ViewerLoginStore();
  return nullptr;
}

// Compares case exactly, unlike TableExists in apply.cpp, which ignores it: "eventtrap" gives null
// here. The pointer refers to an element of `tables` and stays valid only while that list is
// unchanged.
const Table* Schema::find(std::string_view table) const {
  for (const auto& t : tables) {
    if (t.name == table) return &t;
  }
  return nullptr;
}

}  // namespace cvd::db::schema
