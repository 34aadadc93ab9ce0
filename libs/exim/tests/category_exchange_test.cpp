// Export and import against the event database, on every engine: a category file written
// from the tables, the tables rebuilt from the file, and the library as its callers load it.
#include "libs/exim/category_exchange.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "db/testing/db_test.h"
#include "libs/exim/exim_api.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::exim {
namespace {

namespace fs = std::filesystem;
using db::Connection;
using db::Param;

using testing::FileText;

// Rows as the category manager writes them.
class CategoryRows {
 public:
  explicit CategoryRows(Connection& db) : db_(db) {}

  // A category needs both rows: its master row and the relation row that hangs it from "All
  // Categories" with type 3, the values of kAllCategories and kChildRelation. An import has to
  // write the same pair, or the snapshots differ.
  void category(const std::string& name, const std::string& description, int severity) {
    db_.execute(
        "INSERT INTO Category_Group_Master (Category_Name, Category_Desc, Severity) "
        "VALUES (?, ?, ?)",
        {name, description, severity});
    db_.execute(
        "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
        "Category_Relation_Type) VALUES (?, ?, ?)",
        {"All Categories", name, 3});
  }
  // The detail row comes first because link() stores its generated key in the member table. The
  // type number, suffix and table name repeat by hand what kGroupTables holds for the kind, so a
  // change there must be made here too.
  void file(const std::string& category, const std::string& name, const std::string& folder,
            int severity, const std::string& description, const std::string& notes) {
    auto id = db_.insertReturningKey(
        "INSERT INTO File_Group_Detail (File_Name, Folder, Severity, FileDetail_Description, "
        "FileDetail_UserNotes) VALUES (?, ?, ?, ?, ?)",
        "File_Item_ID", {name, folder, severity, description, notes});
    link(category, 1, "_File", "File_Group", severity, id);
  }
  void registry(const std::string& category, const std::string& key, const std::string& value,
                int severity, const std::string& description, const std::string& notes) {
    auto id = db_.insertReturningKey(
        "INSERT INTO Registry_Group_Detail (Registry_KeyName, Registry_ValueName, Severity, "
        "RegDetail_Description, RegDetail_UserNotes) VALUES (?, ?, ?, ?, ?)",
        "Registry_Item_ID", {key, value, severity, description, notes});
    link(category, 2, "_Registry", "Registry_Group", severity, id);
  }
  // The parameters follow the column list, so index 7 is Severity: in {1, 2, 0, "Router svc",
  // "HOST1", 7036, "SYSTEM", 5, ...} it is the 5. It must be given as an int, since std::get
  // throws for a value of another type.
  void event(const std::string& category, std::vector<Param> columns) {
    auto id = db_.insertReturningKey(
        "INSERT INTO Event_Group_Detail (Log_Type, Event_Type, Category, Source, Computer, Id, "
        "Event_User, Severity, Description, EvtDetail_Description) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        "Event_Table_ID", columns);
    link(category, 3, "_Event", "Event_Group", std::get<std::int32_t>(columns[7].value()), id);
  }
  // The keyword is stored in EventDescription, which the category file carries as VarBind.
  void trap(const std::string& category, const std::string& source, const std::string& oid,
            int generic, int specific, int severity, const std::string& keyword) {
    auto id = db_.insertReturningKey(
        "INSERT INTO Trap_Group_Detail (Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, "
        "Severity, EventDescription) VALUES (?, ?, ?, ?, ?, ?)",
        "Trap_Table_ID", {source, oid, generic, specific, severity, keyword});
    link(category, 4, "_Trap", "Trap_Group", severity, id);
  }

  // Every table of categories: rows with their links resolved to names, sorted.
  std::vector<std::string> snapshot() {
    // The generated keys are never selected, only used to join, because rows that are deleted and
    // imported again may get other numbers. A member row whose detail row is missing drops out of
    // its join, so a lost link shows as a missing line.
    static const char* const kQueries[] = {
        "SELECT Category_Name, Category_Desc, Severity FROM Category_Group_Master",
        "SELECT Category_Name, Related_Category_Name, Category_Relation_Type FROM "
        "Category_Relation_Master",
        "SELECT Category_Type, Group_Name FROM Category_Group_Detail",
        "SELECT g.Category_Name, d.Group_Name FROM Category_Group g JOIN Category_Group_Detail d "
        "ON d.Category_ID = g.Category_ID",
        "SELECT File_Group_Name, Severity FROM File_Group_Master",
        "SELECT Registry_Group_Name, Severity FROM Registry_Group_Master",
        "SELECT Event_Group_Name, Severity FROM Event_Group_Master",
        "SELECT Trap_Group_Name, Trap_Group_Desc, Severity FROM Trap_Group_Master",
        "SELECT File_Name, Folder, Severity, FileDetail_Description, FileDetail_UserNotes FROM "
        "File_Group_Detail",
        "SELECT Registry_KeyName, Registry_ValueName, Severity, RegDetail_Description, "
        "RegDetail_UserNotes FROM Registry_Group_Detail",
        "SELECT Log_Type, Event_Type, Category, Source, Computer, Id, Event_User, Severity, "
        "Description, EvtDetail_Description FROM Event_Group_Detail",
        "SELECT Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, Severity, "
        "EventDescription FROM Trap_Group_Detail",
        "SELECT g.File_Group_Name, d.File_Name FROM File_Group g JOIN File_Group_Detail d ON "
        "d.File_Item_ID = g.File_ID",
        "SELECT g.Registry_Group_Name, d.Registry_ValueName FROM Registry_Group g JOIN "
        "Registry_Group_Detail d ON d.Registry_Item_ID = g.Registry_ID",
        "SELECT g.Event_Group_Name, d.Source FROM Event_Group g JOIN Event_Group_Detail d ON "
        "d.Event_Table_ID = g.Event_ID",
        "SELECT g.Trap_Group_Name, d.EnterpriseOid, d.SpecificTrap FROM Trap_Group g JOIN "
        "Trap_Group_Detail d ON d.Trap_Table_ID = g.Trap_ID"};
    std::vector<std::string> rows;
    for (const char* sql : kQueries) {
      for (const db::Row& row : db_.query(sql)) {
        // The start of the SQL text labels the row. It differs for each query, so equal values
        // from two tables cannot be taken for each other.
        std::string line = std::string(sql).substr(0, 60) + ":";
        // NULL and the empty string print differently, so an import that writes one in place of
        // the other fails the comparison.
        for (std::size_t i = 0; i < row.size(); ++i)
          line += (row.isNull(i) ? std::string("<null>") : row.text(i)) + "|";
        rows.push_back(line);
      }
    }
    // Without ORDER BY the database may return rows in any order, so two snapshots are comparable
    // only once sorted.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Empties the same tables that snapshot() reads. The detail tables are among them, so a
  // following import has to insert its items and cannot find them by their natural keys.
  void deleteAll() {
    for (const char* table :
         {"Category_Group_Master", "Category_Relation_Master", "Category_Group_Detail",
          "Category_Group", "File_Group_Master", "File_Group", "File_Group_Detail",
          "Registry_Group_Master", "Registry_Group", "Registry_Group_Detail", "Event_Group_Master",
          "Event_Group", "Event_Group_Detail", "Trap_Group_Master", "Trap_Group",
          "Trap_Group_Detail"})
      db_.execute(std::string("DELETE FROM ") + table);
  }

  // The table name is joined into the SQL because a parameter cannot stand for a table; pass fixed
  // names only.
  std::int64_t count(const std::string& table) {
    return db_.queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }

 private:
  // The group rows of one item; the group's master row takes the first item's severity.
  void link(const std::string& category, int type, const std::string& suffix,
            const std::string& kind, int severity, std::int64_t id) {
    std::string group = category + suffix;
    // The first item of a kind creates the group, later ones add just a member row. With the
    // fixture's traps, the first creates "Routers_Trap" with severity 5; the second, of severity
    // 3, finds the group and leaves that 5 alone.
    if (!db_.queryOne("SELECT Category_ID FROM Category_Group_Detail WHERE Group_Name = ?",
                      {group})) {
      // This row goes in before the Category_Group row, which needs its generated Category_ID.
      auto detail = db_.insertReturningKey(
          "INSERT INTO Category_Group_Detail (Category_Type, Group_Name) VALUES (?, ?)",
          "Category_ID", {type, group});
      db_.execute("INSERT INTO Category_Group (Category_Name, Category_ID) VALUES (?, ?)",
                  {category, detail});
      // Table and column names are both built from kind: "File_Group" gives File_Group_Master and
      // File_Group_Name.
      db_.execute("INSERT INTO " + kind + "_Master (" + kind + "_Name, Severity) VALUES (?, ?)",
                  {group, severity});
    }
    std::string member = kind == "File_Group"       ? "File_ID"
                         : kind == "Registry_Group" ? "Registry_ID"
                         : kind == "Event_Group"    ? "Event_ID"
                                                    : "Trap_ID";
    db_.execute("INSERT INTO " + kind + " (" + kind + "_Name, " + member + ") VALUES (?, ?)",
                {group, id});
  }

  // Not owned: the connection must outlive this object.
  Connection& db_;
};

// Rows are written and checked through db(), the fixture's connection, while exchange_ is given
// just the source name and a registry. A test thus compares what the exchange does with the tables
// as seen from outside it.
class CategoryExchangeTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip in the base SetUp returns from that function only, so this one has to stop by itself.
    // rows_ and exchange_ then stay empty.
    if (IsSkipped()) return;
    rows_.emplace(db());
    exchange_.emplace("cvddb", registry_);
  }

  // The two categories of the fixture file.
  void storeRoutersAndPrinters() {
    // These values must agree with routers_printers.cvdcat, which the export is compared with as a
    // whole. "Routers" has an item of each kind, and its two traps cover an empty source, a
    // specific trap of 0 and an empty keyword.
    CategoryRows& r = *rows_;
    r.category("Routers", "Core routers", 3);
    r.file("Routers", "router.cfg", "C:\\Configs", 2, "Running config", "Check it");
    r.registry("Routers", "HKLM\\SOFTWARE\\Router", "Mode", 4, "Mode value", "Reset");
    r.event("Routers",
            {1, 2, 0, "Router svc", "HOST1", 7036, "SYSTEM", 5, "stopped", "Restart it"});
    r.trap("Routers", "", "1.3.6.1.4.1.9", 6, 1, 5, "linkDown");
    r.trap("Routers", "192.0.2.7", "1.3.6.1.4.1.9", 2, 0, 3, "");
    r.category("Printers", "Paper and toner", 1);
    // The "=" inside the keyword checks that a value is split from its key at the first "=" only.
    r.trap("Printers", "", "1.3.6.1.2.1.43", 6, 2, 4, "toner = low");
  }

  // Both exports go to one file, the second appended to the first, so the order of the calls
  // decides the file's content. A failed first export is returned at once, and the second is not
  // tried.
  ExImOutcome exportBoth(const fs::path& file) {
    ExImOutcome first = exchange_->exportCategory("Routers", file);
    if (first.code != kExImDone) return first;
    return exchange_->exportCategory("Printers", file);
  }

  // registry_ lives in a folder below files_, so files_ must be declared first. exchange_ is built
  // from registry_ and, declared last, is destroyed before it.
  cvd::testing::TempDir files_;
  reg::Registry registry_ = reg::Registry::Open(files_ / "machine");
  std::optional<CategoryRows> rows_;
  std::optional<CategoryExchange> exchange_;
};

TEST_P(CategoryExchangeTest, ExportWritesTheFixtureAndImportRebuildsEveryTable) {
  storeRoutersAndPrinters();
  std::vector<std::string> stored = rows_->snapshot();
  fs::path file = files_ / "both.cvdcat";
  ASSERT_EQ(exportBoth(file).code, kExImDone);
  // Comparing with a stored file pins the format itself. The round trip below would not notice a
  // change made alike in the writer and the reader.
  EXPECT_EQ(FileText(file), FileText(fs::path(EXIM_FIXTURES) / "routers_printers.cvdcat"));

  rows_->deleteAll();
  ExImOutcome imported = exchange_->importFile(file);
  EXPECT_EQ(imported.code, kExImDone);
  EXPECT_EQ(imported.message, "");
  // Equal snapshots mean equal values and links, including each group's severity, which comes from
  // its first item: the import has to keep the items in their order.
  EXPECT_EQ(rows_->snapshot(), stored);

  // Importing again adds nothing: both categories existed.
  ExImOutcome again = exchange_->importFile(file);
  EXPECT_EQ(again.code, kExImSomeCategoriesExisted);
  EXPECT_EQ(again.message,
            "Current file contains multiple categories and some or all of the categories were "
            "already existing. These categories were automatically updated. The rest were "
            "imported successfully.");
  EXPECT_EQ(rows_->snapshot(), stored);

  // What was imported exports to the same file.
  fs::path back = files_ / "back.cvdcat";
  ASSERT_EQ(exportBoth(back).code, kExImDone);
  EXPECT_EQ(FileText(back), FileText(file));
}

// Imports into a category that exists already, with one trap it has and one that only another
// category has.
TEST_P(CategoryExchangeTest, ExistingCategoryKeepsItsDetailsAndGainsNewItems) {
  CategoryRows& r = *rows_;
  r.category("Routers", "Kept description", 2);
  r.trap("Routers", "", "1.3.6.1.4.1.9", 6, 1, 5, "linkDown");
  // An item that some other category already has is linked, not stored twice.
  r.category("Switches", "", 0);
  r.trap("Switches", "192.0.2.7", "1.3.6.1.4.1.9", 2, 0, 3, "");
  fs::path file = files_ / "routers.cvdcat";
  // The name is in lower case, so the stored "Routers" must be found ignoring case. The second
  // trap has no SpecificId and no VarBind line: they have to be read as 0 and empty, or the trap
  // would not match the row of "Switches" and would be stored twice.
  std::ofstream(file, std::ios::binary)
      << "[cvd - Category]\n[CategoryDetails]\nCatName = routers\nDescription = New\n"
         "Severity = 5\n[End]\n"
         "[Traps]\nEntOid = 1.3.6.1.4.1.9\nGenericId = 6\nSpecificId = 1\nSeverity = 5\n"
         "VarBind = linkDown\n[End]\n"
         "[Traps]\nSource = 192.0.2.7\nEntOid = 1.3.6.1.4.1.9\nGenericId = 2\nSeverity = 3\n[End]\n"
         "[End]\n";
  ExImOutcome outcome = exchange_->importFile(file);
  EXPECT_EQ(outcome.code, kExImCategoryExisted);
  // The message gives the name as the file spells it, not as the table does.
  EXPECT_EQ(outcome.message, "routers");

  auto master = db().query(
      "SELECT Category_Name, Category_Desc, Severity FROM Category_Group_Master "
      "WHERE Category_Name = ?",
      {"Routers"});
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(master[0].text(0), "Routers");
  EXPECT_EQ(master[0].text(1), "Kept description");
  EXPECT_EQ(master[0].int32(2), 2);
  // One relation row for each of the two categories; a third would mean that "routers" was added
  // as a category of its own.
  EXPECT_EQ(r.count("Category_Relation_Master"), 2);
  // Still the two rows stored above: both traps of the file were found by their natural key.
  EXPECT_EQ(r.count("Trap_Group_Detail"), 2);
  EXPECT_EQ(r.count("Trap_Group"), 3);  // Routers: both traps; Switches: its one
  // "Routers_Trap" and "Switches_Trap". The new member joined the existing group, with no second
  // one made for the lower-case name.
  EXPECT_EQ(r.count("Category_Group_Detail"), 2);
  EXPECT_EQ(r.count("Category_Group"), 2);
}

// The product key is written after SetUp has built exchange_, so the import must look the folder
// up later than that.
TEST_P(CategoryExchangeTest, ImportTellsTheChangeTrackingAgent) {
  fs::path product = files_ / "yqw";
  fs::create_directories(product / "Agent");
  reg::Key key;
  ASSERT_EQ(registry_.createKey(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\YQWindows",
                                reg::access::kAllAccess, key),
            0);
  ASSERT_EQ(key.set("LocalRootDir", reg::Value::String(product.string())), 0);
  storeRoutersAndPrinters();
  fs::path file = files_ / "both.cvdcat";
  ASSERT_EQ(exportBoth(file).code, kExImDone);
  rows_->deleteAll();
  ASSERT_EQ(exchange_->importFile(file).code, kExImDone);
  // Each path is the two stored parts joined by a backslash, such as "C:\Configs" and
  // "router.cfg". The file item creates the ini file and the registry item then appends the
  // section it lacks; the event and the traps add nothing.
  std::string expected =
      "[CatFileItems]\nfile_system_path = C:\\Configs\\router.cfg\n[End]\n"
      "\n\n[CatRegItems]\nregistry_path = HKLM\\SOFTWARE\\Router\\Mode\n[End]";
  EXPECT_EQ(FileText(product / "Yqw.ini"), expected);
  // The copy equals the finished file, so it has to be made after the last item is added.
  EXPECT_EQ(FileText(product / "Agent" / "Yqw.ini"), expected);
}

// A value takes one line in the file and is cut at the first CR or LF when read, so the export
// must replace line breaks. Each character becomes one blank: "\r\n" gives two, "\n" gives one.
TEST_P(CategoryExchangeTest, DescriptionWithLineBreaksImportsBack) {
  CategoryRows& r = *rows_;
  r.category("Printers", "Paper\r\nand toner", 1);
  r.trap("Printers", "", "1.3.6.1.2.1.43", 6, 2, 4, "line one\nline two");
  fs::path file = files_ / "printers.cvdcat";
  ASSERT_EQ(exchange_->exportCategory("Printers", file).code, kExImDone);
  r.deleteAll();
  ASSERT_EQ(exchange_->importFile(file).code, kExImDone);
  EXPECT_EQ(db().queryOne("SELECT Category_Desc FROM Category_Group_Master")->text(0),
            "Paper  and toner");
  EXPECT_EQ(db().queryOne("SELECT EventDescription FROM Trap_Group_Detail")->text(0),
            "line one line two");
  EXPECT_EQ(r.count("Trap_Group"), 1);
}

TEST_P(CategoryExchangeTest, ExportSkipsItemsWhoseRowIsGone) {
  CategoryRows& r = *rows_;
  r.category("Routers", "d", 1);
  r.trap("Routers", "", "1.3.6.1.4.1.9", 6, 1, 5, "gone");
  r.trap("Routers", "", "1.3.6.1.4.1.9", 6, 2, 5, "kept");
  // Only the detail row goes; the member row in Trap_Group stays and points to nothing.
  db().execute("DELETE FROM Trap_Group_Detail WHERE EventDescription = ?", {"gone"});
  fs::path file = files_ / "routers.cvdcat";
  ASSERT_EQ(exchange_->exportCategory("Routers", file).code, kExImDone);
  std::string text = FileText(file);
  EXPECT_EQ(text.find("gone"), std::string::npos);
  // The line feeds on both sides make this match a whole line, so extra text around the value
  // would fail too.
  EXPECT_NE(text.find("\nVarBind = kept\n"), std::string::npos);
}

TEST_P(CategoryExchangeTest, FailuresGiveTheirCodeAndMessage) {
  rows_->category("Routers", "d", 1);
  ExImOutcome missing = exchange_->exportCategory("Nothing", files_ / "x.cvdcat");
  EXPECT_EQ(missing.code, kExImDatabaseFailed);
  EXPECT_EQ(missing.message, "Database operation failed.");
  // An unknown category must leave no empty file behind, so the category has to be read before the
  // file is opened for writing.
  EXPECT_FALSE(fs::exists(files_ / "x.cvdcat"));

  // The folder "no" does not exist, so the file cannot be created there although the category is
  // found.
  ExImOutcome unwritable = exchange_->exportCategory("Routers", files_ / "no" / "x.cvdcat");
  EXPECT_EQ(unwritable.code, kExImCannotWrite);
  EXPECT_EQ(unwritable.message,
            "Could not open file for writing. Please check your file write permissions.");

  // The second path is a folder. On Linux a folder can be opened for reading and fails at the
  // first read, so a successful open alone does not prove the file readable.
  for (fs::path unreadable : {files_ / "absent.cvdcat", files_.path()}) {
    ExImOutcome outcome = exchange_->importFile(unreadable);
    EXPECT_EQ(outcome.code, kExImCannotRead);
    EXPECT_EQ(outcome.message,
              "Could not open file for reading. Please check the file exists "
              "and your file read permissions.");
  }

  // A readable file without a category is no failure: there is nothing to import, and the result
  // is 0.
  std::ofstream(files_ / "none.cvdcat") << "no categories here\n";
  EXPECT_EQ(exchange_->importFile(files_ / "none.cvdcat").code, kExImDone);

  // The file for the import is readable, so the missing data source is the one thing that can
  // fail. Both calls use the same exchange: after one failed connection the next call must report
  // the same.
  CategoryExchange nowhere("nosuchsource", registry_);
  for (ExImOutcome outcome : {nowhere.exportCategory("Routers", files_ / "y.cvdcat"),
                              nowhere.importFile(files_ / "none.cvdcat")}) {
    EXPECT_EQ(outcome.code, kExImNoConnection);
    EXPECT_EQ(outcome.message,
              "Failed to connect to data source. Please check your "
              "installation before calling support.");
  }
}

TEST_P(CategoryExchangeTest, TheLibraryExportsAndImportsThroughItsPlainNames) {
  // The library uses Registry::Machine(), not the fixture's registry_, so CVD_ROOT names the
  // folder that registry_ was opened in. It must be set before the first call, because Exchange()
  // builds its object once and keeps it.
  cvd::testing::ScopedEnv machine("CVD_ROOT", (files_ / "machine").string());
  storeRoutersAndPrinters();
  // RTLD_NOW resolves the library's functions at load, so a missing one fails here with a text
  // from dlerror() and not in the middle of a call.
  void* library = dlopen(CVD_EXIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Fn = int (*)(ExImRequest*);
  // The lookup by plain name works because the exports are declared extern "C" with default
  // visibility.
  auto exportFn = reinterpret_cast<Fn>(dlsym(library, "cvdExImExport"));
  auto importFn = reinterpret_cast<Fn>(dlsym(library, "cvdExImImport"));
  ASSERT_NE(exportFn, nullptr);
  ASSERT_NE(importFn, nullptr);

  // Buffers as the console passes them: sized and filled with NUL characters.
  std::string path = (files_ / "lib.cvdcat").string();
  std::vector<char> name(256, '\0'), file(256, '\0'), message(512, '\0');
  std::copy(path.begin(), path.end(), file.begin());
  ExImRequest request{name.data(), file.data(), message.data()};
  for (const char* category : {"Routers", "Printers"}) {
    // copy_n copies the letters without a NUL, so the zeros filled in here end the name and clear
    // what the previous one left.
    std::fill(name.begin(), name.end(), '\0');
    std::copy_n(category, std::strlen(category), name.begin());
    EXPECT_EQ(exportFn(&request), kExImDone);
  }
  // Report() leaves the buffer alone when the outcome has no message, so two successful exports
  // must not have touched it.
  EXPECT_EQ(message[0], '\0');
  EXPECT_EQ(FileText(path), FileText(fs::path(EXIM_FIXTURES) / "routers_printers.cvdcat"));

  // Eight characters are the seven letters and the NUL, which together cover the eight letters of
  // "Printers" left in the buffer.
  std::copy_n("Nothing", 8, name.begin());
  EXPECT_EQ(exportFn(&request), kExImDatabaseFailed);
  EXPECT_STREQ(message.data(), "Database operation failed.");

  // A file with one category that exists: 6 and its name.
  std::string one = (files_ / "one.cvdcat").string();
  // The block needs no items: the name alone decides whether the category existed.
  std::ofstream(one) << "[cvd - Category]\n[CategoryDetails]\nCatName = Printers\n[End]\n[End]\n";
  std::fill(file.begin(), file.end(), '\0');
  std::copy(one.begin(), one.end(), file.begin());
  EXPECT_EQ(importFn(&request), kExImCategoryExisted);
  // The buffer still held the longer failure text; the NUL that Report() writes after the name
  // cuts off the rest.
  EXPECT_STREQ(message.data(), "Printers");
  // Run() answers a null request with its failure code before it touches the exchange, as there is
  // no message buffer to write to.
  EXPECT_EQ(importFn(nullptr), kExImDatabaseFailed);
  dlclose(library);
}

// Gives the TEST_P cases above their engines; without an instantiation GoogleTest has no
// parameters to run them with.
CVD_DB_TEST_ON_ALL_ENGINES(CategoryExchangeTest);

}  // namespace
}  // namespace cvd::exim
