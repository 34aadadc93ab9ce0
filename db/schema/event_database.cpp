// The tables of cvddb and kxwdb.
#include "schema.h"

namespace cvd::db::schema {

namespace {

Column Key(std::string name) { return {std::move(name), ColumnType::AutoNumber}; }
Column Text(std::string name) { return {std::move(name), ColumnType::Text}; }
// Names that the suite compares ignoring case: systems, groups, categories, trap
// definitions and alert descriptions ("HOST1" and "host1" are one computer).
Column Name(std::string name) { return {std::move(name), ColumnType::Text, true}; }
Column Memo(std::string name) { return {std::move(name), ColumnType::Memo}; }
Column Long(std::string name) { return {std::move(name), ColumnType::Long}; }
Column LongDefault(std::string name, std::string value, bool notNull = false) {
  return {std::move(name), ColumnType::Long, false, std::move(value), notNull};
}
Column TextDefault(std::string name, std::string value) {
  return {std::move(name), ColumnType::Text, false, std::move(value)};
}
// Trailing insertion-order key of tables whose readers rely on their row order.
Column RowSeq() { return Key("Row_Seq"); }
Column Ack() { return LongDefault("EventAck", "0", true); }

Schema MakeEventDatabase() {
  Schema s{"cvddb", {}};
  auto& t = s.tables;

  // Received traps and events.
  t.push_back({"EventTrap",
               {Key("SequenceNumber"), Text("EnterpriseOid"), Long("GenericTrap"),
                Long("SpecificTrap"), Long("EventTime"), Text("Community"), Text("Source"),
                Long("TrapTimeTicks"), Long("VarCount"), Text("EventDescription"),
                Text("Event_ExtDescr"), Text("EventNotes"), Ack()},
               {}, {}, {"EventTime"}});
  t.push_back({"Events_Table",
               {Long("LogTicks"), Text("LogTime"), Text("Computer"), Long("Event_LogType"),
                Long("Event_Type"), Text("Event_Source"), Long("Event_Category"), Long("Event_ID"),
                Memo("Event_Description"), Text("Event_User"), Text("Domain"),
                Memo("Event_ExtDescr"), Ack()},
               {}, {}, {"LogTicks"}});
  t.push_back({"EventStructure",
               {Text("EnterpriseOid"), Long("RequestType"), Name("SpecificTrap"),
                Long("GenericTrap"), Name("Name"), Long("VarCount"), Text("VarBind1"),
                Text("VarBind2"), Long("Version"), Long("TrapSeverity"), Text("DefaultSeverity"),
                Text("Severity"), Memo("TrapDescription"), RowSeq()},
               {}, {{"EnterpriseOid", "RequestType"}}});

  // Computer inventory.
  t.push_back({"System_Table",
               {Name("System_Name"), Long("LogTicks"), Text("LogTime"), Long("System_Type"),
                Text("System_Description"), Text("IP_Address")},
               {"System_Name"}});
  t.push_back({"Module_Table",
               {Name("System_Name"), Long("Module_ID"), Long("Manual"), RowSeq()},
               {}, {{"System_Name", "Module_ID"}}});
  t.push_back({"System_Group_Master",
               {Name("Group_Name"), Text("Description"), Long("Auto"), RowSeq()},
               {}, {{"Group_Name"}}});
  t.push_back({"System_Group_Detail",
               {Name("Group_Name"), Long("OS_Type"), Text("IP_Subnet"), Name("Domain"), RowSeq()},
               {}, {{"Group_Name"}}});
  t.push_back({"System_Group",
               {Name("System_Name"), Name("Group_Name"), RowSeq()},
               {}, {{"System_Name", "Group_Name"}}});

  // Alert rules and actions.
  t.push_back({"Trap_Action_Group", {Key("Trap_Group_ID"), Name("Description"), Long("Trap_ID")}});
  t.push_back({"Trap_Notification_Master",
               {Long("Trap_Group_ID"), LongDefault("Beep_ID", "1"), LongDefault("Email_ID", "1"),
                LongDefault("Message_ID", "1"), LongDefault("Custom_ID", "1"), RowSeq()}});
  t.push_back({"Trap_Detail",
               {Key("Trap_Table_ID"), Text("Source_Agent"), TextDefault("Community", "''"),
                Text("EnterpriseOid"), Long("GenericTrap"), Long("SpecificTrap"),
                LongDefault("Severity", "0"), Text("EventDescription")}});
  t.push_back({"Beep_Detail",
               {Key("Beep_ID"), Text("Description"), Long("Beep_Count"), Long("Duration"),
                Long("Delay"), Long("Frequency")},
               {}, {}, {}, 1});
  t.push_back({"Email_Detail",
               {Key("Email_ID"), Text("Smtp_Server"), Text("Email_To"), Text("Email_From"),
                Text("Subject"), Text("Message")},
               {}, {}, {}, 1});
  t.push_back({"Message_Detail", {Key("Message_ID"), Text("Message"), Text("Destination")},
               {}, {}, {}, 1});
  t.push_back({"Custom_Action_Detail",
               {Key("Custom_Action_ID"), Text("Custom_Action_File"), Text("Description")},
               {}, {}, {}, 1});
  t.push_back({"Events_Action_Group", {Key("Event_Group_ID"), Name("Description"), Long("Event_ID")}});
  t.push_back({"Notification_Master",
               {Long("Event_Group_ID"), LongDefault("Beep_ID", "1"), LongDefault("Email_ID", "1"),
                LongDefault("Message_ID", "1"), LongDefault("Custom_ID", "1"), RowSeq()}});
  t.push_back({"Event_Detail",
               {Key("Event_Table_ID"), Long("Event_Type"), Long("Log_Type"), Text("Source"),
                Text("Computer"), Text("Description"), Long("Category"), Long("Id"),
                Text("Event_User")}});

  // Trap categories, filters and the change-tracking groups.
  t.push_back({"Category_Group_Master",
               {Name("Category_Name"), Text("Category_Desc"), Long("Severity"), RowSeq()},
               {}, {{"Category_Name"}}});
  t.push_back({"Category_Group_Detail",
               {Key("Category_ID"), Long("Category_Type"), Name("Group_Name")},
               {}, {{"Group_Name"}}});
  t.push_back({"Category_Group",
               {Name("Category_Name"), Long("Category_ID"), RowSeq()},
               {}, {{"Category_Name", "Category_ID"}}});
  t.push_back({"Category_Relation_Master",
               {Name("Category_Name"), Name("Related_Category_Name"),
                Long("Category_Relation_Type"), RowSeq()},
               {}, {{"Category_Name", "Related_Category_Name"}}});
  t.push_back({"Trap_Group_Master",
               {Name("Trap_Group_Name"), Text("Trap_Group_Desc"), Long("Severity"), RowSeq()},
               {}, {{"Trap_Group_Name"}}});
  t.push_back({"Trap_Group",
               {Name("Trap_Group_Name"), Long("Trap_ID"), RowSeq()},
               {}, {{"Trap_Group_Name", "Trap_ID"}}});
  t.push_back({"Trap_Group_Detail",
               {Key("Trap_Table_ID"), Text("Source_Agent"), Text("EnterpriseOid"),
                Long("GenericTrap"), Long("SpecificTrap"), LongDefault("Severity", "0"),
                Text("EventDescription")}});
  t.push_back({"Trap_Filter_Group", {Text("Description"), Long("Trap_ID"), RowSeq()}});
  t.push_back({"File_Group_Master",
               {Name("File_Group_Name"), Long("Severity"), RowSeq()},
               {}, {{"File_Group_Name"}}});
  t.push_back({"File_Group",
               {Name("File_Group_Name"), Long("File_ID"), RowSeq()},
               {}, {{"File_Group_Name", "File_ID"}}});
  // Positions 4-8 and 10-13 hold data of the change-tracking product, passed through as is.
  t.push_back({"File_Group_Detail",
               {Key("File_Item_ID"), Text("File_Name"), Text("Folder"), Text("File_Size"),
                Text("File_Date"), Text("File_Attributes"), Text("File_Checksum"),
                Text("File_Version"), Long("Severity"), Text("Watch_Flags"),
                Text("Last_Checked"), Text("Last_Changed"), Text("Change_Count"),
                Text("FileDetail_Description"), Text("FileDetail_UserNotes")}});
  t.push_back({"Registry_Group_Master",
               {Name("Registry_Group_Name"), Long("Severity"), RowSeq()},
               {}, {{"Registry_Group_Name"}}});
  t.push_back({"Registry_Group",
               {Name("Registry_Group_Name"), Long("Registry_ID"), RowSeq()},
               {}, {{"Registry_Group_Name", "Registry_ID"}}});
  // Positions 4-5 and 7-10 hold data of the change-tracking product.
  t.push_back({"Registry_Group_Detail",
               {Key("Registry_Item_ID"), Text("Registry_KeyName"), Text("Registry_ValueName"),
                Text("Registry_ValueType"), Text("Registry_Value"), Long("Severity"),
                Text("Watch_Flags"), Text("Last_Checked"), Text("Last_Changed"),
                Text("Change_Count"), Text("RegDetail_Description"), Text("RegDetail_UserNotes")}});
  t.push_back({"Event_Group_Master",
               {Name("Event_Group_Name"), Long("Severity"), RowSeq()},
               {}, {{"Event_Group_Name"}}});
  t.push_back({"Event_Group",
               {Name("Event_Group_Name"), Long("Event_ID"), RowSeq()},
               {}, {{"Event_Group_Name", "Event_ID"}}});
  t.push_back({"Event_Group_Detail",
               {Key("Event_Table_ID"), Long("Event_Type"), Long("Log_Type"), Text("Source"),
                Text("Computer"), Long("Category"), Long("Id"), Text("Event_User"),
                Text("Description"), Text("EvtDetail_Description"), Long("Severity")}});
  return s;
}

Schema MakeViewerLoginStore() {
  return Schema{"kxwdb", {Table{"Security", {Text("Username"), Text("Password")}}}};
}

}  // namespace

const Schema& EventDatabase() {
  static const Schema schema = MakeEventDatabase();
  return schema;
}

const Schema& ViewerLoginStore() {
  static const Schema schema = MakeViewerLoginStore();
  return schema;
}

const Schema* SchemaNamed(std::string_view name) {
  if (name == EventDatabase().name) return &EventDatabase();
  if (name == ViewerLoginStore().name) return &ViewerLoginStore();
  return nullptr;
}

const Table* Schema::find(std::string_view table) const {
  for (const auto& t : tables) {
    if (t.name == table) return &t;
  }
  return nullptr;
}

}  // namespace cvd::db::schema
