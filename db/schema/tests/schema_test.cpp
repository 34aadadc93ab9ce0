/*
 * Checks that a database built from the schema behaves as its readers and writers rely on, on the
 * engine given as the test parameter. The tests state the expected layout a second time, by hand,
 * and compare it with what a real connection reports, so an accidental change to the schema data
 * shows up as a mismatch. From there they cover what the column lists cannot show: seed rows,
 * defaults, case-ignoring keys, key assignment, insertion order, text conversion and repeated
 * application. The login store has a fixture of its own because it is a separate data source with
 * a separate schema.
 */
#include "db/schema/schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::db;
using cvd::db::testing::DatabaseTest;
using ::testing::ElementsAre;

// Every table of the event database with its columns in order, as readers that run SELECT *
// and fetch by position expect them. Row_Seq is the trailing insertion-order column.
const std::map<std::string, std::string> kExpectedColumns = {
    {"EventTrap",
     "SequenceNumber EnterpriseOid GenericTrap SpecificTrap EventTime Community Source "
     "TrapTimeTicks VarCount EventDescription Event_ExtDescr EventNotes EventAck"},
    {"Events_Table",
     "LogTicks LogTime Computer Event_LogType Event_Type Event_Source Event_Category "
     "Event_ID Event_Description Event_User Domain Event_ExtDescr EventAck"},
    {"EventStructure",
     "EnterpriseOid RequestType SpecificTrap GenericTrap Name VarCount VarBind1 "
     "VarBind2 Version TrapSeverity DefaultSeverity Severity TrapDescription Row_Seq"},
    {"System_Table", "System_Name LogTicks LogTime System_Type System_Description IP_Address"},
    {"Module_Table", "System_Name Module_ID Manual Row_Seq"},
    {"System_Group_Master", "Group_Name Description Auto Row_Seq"},
    {"System_Group_Detail", "Group_Name OS_Type IP_Subnet Domain Row_Seq"},
    {"System_Group", "System_Name Group_Name Row_Seq"},
    {"Trap_Action_Group", "Trap_Group_ID Description Trap_ID"},
    {"Trap_Notification_Master", "Trap_Group_ID Beep_ID Email_ID Message_ID Custom_ID Row_Seq"},
    {"Trap_Detail",
     "Trap_Table_ID Source_Agent Community EnterpriseOid GenericTrap SpecificTrap "
     "Severity EventDescription"},
    {"Beep_Detail", "Beep_ID Description Beep_Count Duration Delay Frequency"},
    {"Email_Detail", "Email_ID Smtp_Server Email_To Email_From Subject Message"},
    {"Message_Detail", "Message_ID Message Destination"},
    {"Custom_Action_Detail", "Custom_Action_ID Custom_Action_File Description"},
    {"Events_Action_Group", "Event_Group_ID Description Event_ID"},
    {"Notification_Master", "Event_Group_ID Beep_ID Email_ID Message_ID Custom_ID Row_Seq"},
    {"Event_Detail",
     "Event_Table_ID Event_Type Log_Type Source Computer Description Category Id "
     "Event_User"},
    {"Category_Group_Master", "Category_Name Category_Desc Severity Row_Seq"},
    {"Category_Group_Detail", "Category_ID Category_Type Group_Name"},
    {"Category_Group", "Category_Name Category_ID Row_Seq"},
    {"Category_Relation_Master",
     "Category_Name Related_Category_Name Category_Relation_Type Row_Seq"},
    {"Trap_Group_Master", "Trap_Group_Name Trap_Group_Desc Severity Row_Seq"},
    {"Trap_Group", "Trap_Group_Name Trap_ID Row_Seq"},
    {"Trap_Group_Detail",
     "Trap_Table_ID Source_Agent EnterpriseOid GenericTrap SpecificTrap Severity "
     "EventDescription"},
    {"Trap_Filter_Group", "Description Trap_ID Row_Seq"},
    {"File_Group_Master", "File_Group_Name Severity Row_Seq"},
    {"File_Group", "File_Group_Name File_ID Row_Seq"},
    {"Registry_Group_Master", "Registry_Group_Name Severity Row_Seq"},
    {"Registry_Group", "Registry_Group_Name Registry_ID Row_Seq"},
    {"Event_Group_Master", "Event_Group_Name Severity Row_Seq"},
    {"Event_Group", "Event_Group_Name Event_ID Row_Seq"},
    {"Event_Group_Detail",
     "Event_Table_ID Event_Type Log_Type Source Computer Category Id Event_User "
     "Description EvtDetail_Description Severity"},
};

// Tables whose change-tracking columns only hold positions: the known ones by position (1-based).
const std::map<std::string, std::map<int, std::string>> kKnownPositions = {
    {"File_Group_Detail",
     {{1, "File_Item_ID"},
      {2, "File_Name"},
      {3, "Folder"},
      {9, "Severity"},
      {14, "FileDetail_Description"},
      {15, "FileDetail_UserNotes"}}},
    {"Registry_Group_Detail",
     {{1, "Registry_Item_ID"},
      {2, "Registry_KeyName"},
      {3, "Registry_ValueName"},
      {6, "Severity"},
      {11, "RegDetail_Description"},
      {12, "RegDetail_UserNotes"}}},
};

// Tables that start with one row, mapped to their key column. The seed-row test expects a table
// missing from this map to be empty, so a table given seed rows in the schema needs an entry here
// too.
const std::map<std::string, std::string> kSeedTables = {
    {"Beep_Detail", "Beep_ID"},
    {"Email_Detail", "Email_ID"},
    {"Message_Detail", "Message_ID"},
    {"Custom_Action_Detail", "Custom_Action_ID"}};

// Splits on whitespace. The column lists above are adjacent literals that the compiler joins, so a
// literal that is continued must end in a space: without it "Source" and "TrapTimeTicks" would
// become one word and the comparison would fail.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class SchemaTest : public DatabaseTest {
 protected:
  // Takes the names from the result's column description, not from a row, so it also works on
  // empty tables. Names come back in lower case; expected names have to go through Lower before
  // they are compared.
  std::vector<std::string> ColumnsOf(const std::string& table) {
    Statement select(db(), "SELECT * FROM " + table);
    select.execute();
    std::vector<std::string> names;
    for (const auto& name : select.columnNames()) names.push_back(Lower(name));  // PostgreSQL folds
    return names;
  }
  // COUNT(*) without GROUP BY yields one row even for an empty table, which is why the result is
  // dereferenced without a check. The table name is pasted into the SQL, since a table name cannot
  // be a bound parameter.
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
};

TEST_P(SchemaTest, EveryTableHasItsColumnsInOrder) {
  // The loops below visit only tables named in the two maps. This size check is what catches a
  // table added to the schema but to neither map.
  EXPECT_EQ(schema::EventDatabase().tables.size(),
            kExpectedColumns.size() + kKnownPositions.size());
  for (const auto& [table, columns] : kExpectedColumns) {
    std::vector<std::string> expected;
    for (const auto& word : Words(columns)) expected.push_back(Lower(word));
    // Comparing whole lists makes a missing, an extra and a swapped column all fail.
    EXPECT_EQ(ColumnsOf(table), expected) << table;
  }
  for (const auto& [table, positions] : kKnownPositions) {
    auto actual = ColumnsOf(table);
    // The map is ordered by position, so its last key is the highest known one: 15 for
    // File_Group_Detail, 12 for Registry_Group_Detail. Requiring it to equal the column count
    // means nothing may follow the last known column.
    EXPECT_EQ(actual.size(), positions.rbegin()->first) << table;
    for (const auto& [pos, name] : positions) {
      // The size check above lets the test go on after a mismatch, so this one has to stop it
      // before the index could run past the end.
      ASSERT_LT(std::size_t(pos - 1), actual.size()) << table;
      EXPECT_EQ(actual[pos - 1], Lower(name)) << table << " position " << pos;
    }
  }
  EXPECT_EQ(ColumnsOf("EventTrap")[6], "source");
  EXPECT_EQ(ColumnsOf("System_Table")[5], "ip_address");
}

TEST_P(SchemaTest, NewDatabaseHoldsExactlyTheFourNoActionRows) {
  for (const auto& table : schema::EventDatabase().tables) {
    auto seed = kSeedTables.find(table.name);
    if (seed == kSeedTables.end()) {
      EXPECT_EQ(Count(table.name), 0) << table.name;
      continue;
    }
    auto rows = db().query("SELECT * FROM " + table.name);
    // Stops the test when the row is absent, because the next lines read rows[0].
    ASSERT_EQ(rows.size(), 1u) << table.name;
    EXPECT_EQ(rows[0].int64(seed->second), 1) << table.name;
    // Starts at 1 to skip the key, the first column in these four tables. The others must be null,
    // so a default added to one of them would break this test.
    for (std::size_t i = 1; i < rows[0].size(); ++i) EXPECT_TRUE(rows[0].isNull(i)) << table.name;
  }
}

TEST_P(SchemaTest, DefaultsFillWhatWritersLeaveOut) {
  db().execute(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
      "Source, "
      "TrapTimeTicks, VarCount, EventDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {"1.3.6.1.4.1.9", 6, 1, 1700000000, "public", "10.0.0.1", 1700000000, 0, "text"});
  auto trap = db().queryOne("SELECT * FROM EventTrap");
  ASSERT_TRUE(trap);
  // Positions count from 0 in SELECT * order: 10 is Event_ExtDescr, 11 EventNotes and 12 EventAck.
  // The insert leaves out all three; the first two stay null while EventAck becomes 0.
  EXPECT_TRUE(trap->isNull(10));
  EXPECT_TRUE(trap->isNull(11));
  EXPECT_EQ(trap->optInt64(12), 0);
  EXPECT_EQ(trap->text(6), "10.0.0.1");

  db().execute("INSERT INTO Events_Table (LogTicks) VALUES (?)", {5});
  EXPECT_EQ(db().queryOne("SELECT EventAck FROM Events_Table")->optInt64(0), 0);

  db().execute("INSERT INTO Trap_Notification_Master (Trap_Group_ID, Email_ID) VALUES (?, ?)",
               {7, 3});
  auto actions = db().queryOne(
      "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master");
  // An action left out defaults to 1, the key of the seed row in the matching detail table. Only
  // Email_ID was given, so it keeps its 3.
  EXPECT_EQ(actions->optInt64(0), 1);
  EXPECT_EQ(actions->optInt64(1), 3);
  EXPECT_EQ(actions->optInt64(2), 1);
  EXPECT_EQ(actions->optInt64(3), 1);

  db().execute(
      "INSERT INTO Trap_Detail (Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, "
      "EventDescription) VALUES (?, ?, ?, ?, ?)",
      {"", "", 6, 0, ""});
  auto criteria = db().queryOne("SELECT Community, Severity FROM Trap_Detail");
  EXPECT_EQ(criteria->optText(0), "");
  EXPECT_EQ(criteria->optInt64(1), 0);

  db().execute("INSERT INTO Trap_Group_Detail (Source_Agent) VALUES (?)", {""});
  EXPECT_EQ(db().queryOne("SELECT Severity FROM Trap_Group_Detail")->optInt64(0), 0);
}

TEST_P(SchemaTest, NamesThatDifferOnlyInCaseAreOneName) {
  // The second set of values repeats the first in another case. System_Group varies both of its
  // columns, so both must ignore case for the pair to collide.
  struct Case {
    std::string insert;
    std::vector<Param> first, second;
  } cases[] = {
      {"INSERT INTO System_Table (System_Name) VALUES (?)", {"HOST1"}, {"host1"}},
      {"INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)",
       {"HOST1", "Lab"},
       {"host1", "LAB"}},
      {"INSERT INTO System_Group_Master (Group_Name) VALUES (?)", {"Lab"}, {"lab"}},
      {"INSERT INTO Category_Group_Master (Category_Name) VALUES (?)", {"Routers"}, {"ROUTERS"}},
      {"INSERT INTO Category_Group_Detail (Category_Type, Group_Name) VALUES (4, ?)",
       {"Routers_Trap"},
       {"routers_trap"}},
      {"INSERT INTO Trap_Group_Master (Trap_Group_Name) VALUES (?)",
       {"Routers_Trap"},
       {"ROUTERS_TRAP"}},
  };
  for (const auto& c : cases) {
    db().execute(c.insert, c.first);
    // Caught by hand instead of with EXPECT_THROW because the kind of error matters too: a failure
    // for some other reason must not pass as a duplicate key.
    try {
      db().execute(c.insert, c.second);
      ADD_FAILURE() << "stored a second row for " << c.insert;
    } catch (const DbError& e) {
      EXPECT_TRUE(e.isDuplicateKey()) << e.what();
    }
  }
  EXPECT_EQ(Count("System_Table"), 1);
  auto row = db().queryOne("SELECT System_Name FROM System_Table WHERE System_Name = ?", {"Host1"});
  ASSERT_TRUE(row);
  // A third spelling finds the row, yet the text comes back as first stored: comparison ignores
  // case, storage keeps it.
  EXPECT_EQ(row->text(0), "HOST1");
  // Names outside the case-ignoring set keep their case: addresses and OIDs compare exactly.
  db().execute("INSERT INTO Trap_Detail (EnterpriseOid) VALUES (?)", {"ABC"});
  EXPECT_FALSE(db().queryOne("SELECT 1 FROM Trap_Detail WHERE EnterpriseOid = ?", {"abc"}));
}

TEST_P(SchemaTest, RepeatedLinkIsKeptOnceWithoutError) {
  const char* link =
      "INSERT INTO Trap_Group (Trap_Group_Name, Trap_ID) VALUES (?, ?) ON CONFLICT DO NOTHING";
  db().execute(link, {"Routers_Trap", 5});
  EXPECT_NO_THROW(db().execute(link, {"Routers_Trap", 5}));
  // The link differs only in the case of the group name, so it counts as the same link and is
  // dropped like the exact repeat.
  EXPECT_NO_THROW(db().execute(link, {"routers_trap", 5}));
  EXPECT_EQ(Count("Trap_Group"), 1);
}

TEST_P(SchemaTest, KeysKeepRisingAfterDeletes) {
  const char* insert = "INSERT INTO Trap_Detail (Source_Agent) VALUES (?)";
  db().insertReturningKey(insert, "Trap_Table_ID", {"a"});
  std::int64_t last = db().insertReturningKey(insert, "Trap_Table_ID", {"b"});
  // Deletes the row with the highest key. An engine that assigns the current maximum plus one
  // would hand the same key out again, as SQLite does for an integer key without AUTOINCREMENT.
  db().execute("DELETE FROM Trap_Detail WHERE Trap_Table_ID = ?", {last});
  EXPECT_GT(db().insertReturningKey(insert, "Trap_Table_ID", {"c"}), last);
  db().execute("DELETE FROM Trap_Detail");
  // Row "c" took at least last + 1 and is now gone with the rest. If "b" got 2 and "c" got 3, "d"
  // must be above 3 even though the table is empty.
  EXPECT_GT(db().insertReturningKey(insert, "Trap_Table_ID", {"d"}), last + 1);
  // The seed row keeps key 1; the first action a console adds gets a key above it.
  EXPECT_GT(
      db().insertReturningKey("INSERT INTO Beep_Detail (Beep_Count) VALUES (?)", "Beep_ID", {2}),
      1);
}

TEST_P(SchemaTest, MaximumOfAnEmptyTableIsNull) {
  auto row = db().queryOne("SELECT MAX(EventTime) FROM EventTrap");
  // An aggregate over no rows still returns one row, so a reader must test the value for null, not
  // the row for absence.
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isNull(0));
}

TEST_P(SchemaTest, InsertionOrderTablesReadBackInOrder) {
  const char* insert = "INSERT INTO Category_Group_Master (Category_Name, Severity) VALUES (?, ?)";
  for (const char* name : {"zeta", "alpha", "Mid", "beta"}) db().execute(insert, {name, 1});
  db().execute("DELETE FROM Category_Group_Master WHERE Category_Name = ?", {"alpha"});
  // Inserting "alpha" again gives it a new, higher Row_Seq, so it moves to the end instead of
  // returning to its old place. The names are chosen so that sorting by name would give a
  // different order.
  db().execute(insert, {"alpha", 1});
  std::vector<std::string> names;
  for (const auto& row : db().query("SELECT * FROM Category_Group_Master ORDER BY Row_Seq")) {
    names.push_back(row.text(0));
  }
  EXPECT_THAT(names, ElementsAre("zeta", "Mid", "beta", "alpha"));
}

TEST_P(SchemaTest, UnusualTextIsStoredReadably) {
  // The explicit length 15 is needed because the text contains a zero byte; without it the string
  // would end after nine bytes.
  std::string binary("agent \x01\xFF\xFE\0 caf\xE9", 15);
  std::string longText(300, 'x');
  const char* insert =
      "INSERT INTO EventTrap (EventTime, EventDescription, EventNotes) VALUES (?, ?, ?)";
  db().execute(insert, {1, binary, longText});
  std::string longUtf8;
  for (int i = 0; i < 300; ++i) longUtf8 += "\xC3\xA9";  // 300 two-byte characters
  db().execute(insert, {2, longUtf8, "ok"});
  // Passed as Memo, the 1000 characters come back whole, whereas the plain strings above are cut
  // at 255.
  db().execute("INSERT INTO Events_Table (LogTicks, Event_Description) VALUES (?, ?)",
               {3, Memo{std::string(1000, 'y')}});

  auto rows = db().query("SELECT EventDescription, EventNotes FROM EventTrap ORDER BY EventTime");
  ASSERT_EQ(rows.size(), 2u);
  // The bytes FF, FE and E9 are not valid UTF-8 here and come back as the Latin-1 characters with
  // those codes, two bytes each. The zero byte becomes U+FFFD (EF BF BD), and the control byte 01
  // stays.
  EXPECT_EQ(rows[0].text(0), "agent \x01\xC3\xBF\xC3\xBE\xEF\xBF\xBD caf\xC3\xA9");
  EXPECT_EQ(rows[0].text(1), std::string(255, 'x'));
  // 300 characters of two bytes make 600 bytes; keeping 255 characters leaves 510. A cut at 255
  // bytes would split a character in half.
  EXPECT_EQ(rows[1].text(0), longUtf8.substr(0, 510));  // 255 characters, not bytes
  EXPECT_EQ(db().queryOne("SELECT Event_Description FROM Events_Table")->text(0).size(), 1000u);
}

TEST_P(SchemaTest, ApplyingAgainKeepsTheData) {
  db().execute("INSERT INTO System_Table (System_Name) VALUES (?)", {"KEEP"});
  // Leaves a database with one table missing, so the next call has to create that one and leave
  // the others alone.
  db().execute("DROP TABLE Trap_Filter_Group");
  auto result = schema::ApplySchema(db(), schema::EventDatabase());
  EXPECT_THAT(result.created, ElementsAre("Trap_Filter_Group"));
  EXPECT_EQ(result.present.size(), schema::EventDatabase().tables.size() - 1);
  EXPECT_EQ(Count("System_Table"), 1);
  // Still one row: seed rows go in only when their table is created, not on each application.
  EXPECT_EQ(Count("Beep_Detail"), 1);
  EXPECT_TRUE(schema::ApplySchema(db(), schema::EventDatabase()).created.empty());
}

// GoogleTest runs TEST_P cases only for the parameter values a suite is instantiated with, so a
// new parameterized fixture needs this line as well.
CVD_DB_TEST_ON_ALL_ENGINES(SchemaTest);

// Has no shared connection: the test makes its own data source, because it needs the login store's
// schema instead of the event database.
class ViewerLoginStoreTest : public ::testing::TestWithParam<Engine> {};

TEST_P(ViewerLoginStoreTest, HoldsTheSecurityTable) {
  if (GetParam() == Engine::PostgreSQL && !cvd::db::testing::TestPostgresServer()) {
    // GTEST_SKIP returns from the test body, so nothing below tries to reach a server.
    GTEST_SKIP() << "PostgreSQL: no server for this run";
  }
  // Declared before the connection on purpose: locals are destroyed in reverse order, so the
  // connection closes before its data source goes away.
  cvd::db::testing::TestDataSource store(GetParam(), schema::ViewerLoginStore(), "kxwdb");
  auto db = store.connect();
  Statement select(*db, "SELECT * FROM Security");
  select.execute();
  std::vector<std::string> names;
  for (const auto& n : select.columnNames()) names.push_back(Lower(n));
  // The match is exact, so this table must not gain a trailing Row_Seq or any other column.
  EXPECT_THAT(names, ElementsAre("username", "password"));
}

CVD_DB_TEST_ON_ALL_ENGINES(ViewerLoginStoreTest);

}  // namespace
