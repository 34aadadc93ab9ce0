// What the main window does at load and at close, on a seeded database of each engine: the
// load's failure messages, the console values, the exit question answered Yes and No (only
// traps below the bound acknowledged), new systems stored once each, and the feed's stop.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/common/tests/recording_busy.h"
#include "console/shell/main_logic.h"
#include "db/testing/db_test.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using ui::Answer;
using ui::Icon;

using testing::RecordingBusy;

class MainLogicTest : public db::testing::DatabaseTest {
 protected:
  MainLogic make(bool debug = true) {
    return MainLogic(
        registry_.registry(), context_, prompt_, DebugLog(debug, folder_.path() / "KxConsole.Log"),
        [this] { return source().connect(); }, [this] { return stopAnswer_; });
  }
  std::string debugLog() const {
    std::ifstream in(folder_.path() / "KxConsole.Log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void addSystem(const std::string& name, const std::string& address, bool module) {
    db().execute("INSERT INTO System_Table (System_Name, System_Type, IP_Address) VALUES (?, 0, ?)",
                 {name, address});
    if (module)
      db().execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, 4, 0)",
                   {name});
  }
  void addTrap(std::int32_t time, std::int32_t ack) {
    db().execute(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, "
        "Source, EventAck) VALUES ('1.3.6.1.4.1.9', 6, 1, ?, '10.0.0.1', ?)",
        {time, ack});
  }
  std::vector<std::int32_t> unacknowledgedTimes() {
    std::vector<std::int32_t> times;
    for (const auto& row :
         db().query("SELECT EventTime FROM EventTrap WHERE EventAck = 0 ORDER BY EventTime"))
      times.push_back(static_cast<std::int32_t>(row.int32(0)));
    return times;
  }
  std::vector<std::string> systems() {
    std::vector<std::string> names;
    for (const auto& row : db().query("SELECT System_Name, IP_Address FROM System_Table ORDER BY "
                                      "IP_Address"))
      names.push_back(row.text(0) + "@" + row.text(1));
    return names;
  }
  std::vector<std::string> modules() {
    std::vector<std::string> names;
    for (const auto& row : db().query(
             "SELECT System_Name FROM Module_Table WHERE Module_ID = 4 ORDER BY System_Name"))
      names.push_back(row.text(0));
    return names;
  }
  std::optional<std::string> setting(const char* key) {
    auto value = registry_.get(reg::Hive::CurrentUser,
                               "Software\\Program Settings\\Kestrion\\Settings", key);
    return value ? value->text() : std::nullopt;
  }

  ui::testing::TempRegistry registry_;
  ui::testing::ScriptedPrompt prompt_;
  cvd::testing::TempDir folder_;
  ConsoleContext context_;
  std::int32_t stopAnswer_ = kFeedStopped;
};

TEST_P(MainLogicTest, LoadSetsTheConsoleValuesAndFillsTheCaches) {
  addSystem("host1", "10.0.0.1", true);
  addSystem("other", "10.0.0.2", false);
  context_.gViewOption = 15;
  context_.gExitAckAnswer = 6;
  context_.gTotalTraps = 9;
  context_.gArrangeMode = 0;
  MainLogic logic = make();
  ASSERT_TRUE(logic.load());
  EXPECT_EQ(context_.gMaxViewTraps, 1000);
  EXPECT_EQ(context_.gViewOption, 13);
  EXPECT_EQ(context_.gExitAckAnswer, 7);
  EXPECT_EQ(context_.gTotalTraps, 0);
  EXPECT_EQ(context_.gArrangeMode, 1);
  EXPECT_FALSE(context_.gMainUnloading);
  ASSERT_EQ(logic.caches().systems().size(), 1u);
  EXPECT_EQ(logic.caches().systems()[0].DeviceName, "host1");
}

TEST_P(MainLogicTest, TrapLimitFromTheRegistry) {
  struct Case {
    std::optional<reg::Value> stored;
    std::int32_t limit;
  } cases[] = {{{}, 1000},
               {reg::Value::Dword(5000), 5000},
               {reg::Value::String("3000"), 3000},
               {reg::Value::String("lots"), 1000}};
  for (const Case& c : cases) {
    ui::testing::TempRegistry fresh;
    if (c.stored) {
      ASSERT_TRUE(fresh.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                            "MaxViewTraps", *c.stored));
    }
    MainLogic logic(
        fresh.registry(), context_, prompt_, DebugLog(false), [this] { return source().connect(); },
        [] { return kFeedStopped; });
    ASSERT_TRUE(logic.load());
    EXPECT_EQ(context_.gMaxViewTraps, c.limit);
  }
}

// Each failure stops the load at once with its message; later failures are set up first, so
// each row's failure is the first one the load meets.
TEST_P(MainLogicTest, LoadFailuresShowTheirMessage) {
  struct Case {
    const char* what;
    const char* breakIt;  // SQL that breaks the database, or nullptr for no data source
    const char* message;
  } cases[] = {
      {"no data source", nullptr, kDbOpenFailedText},
      {"filters unreadable", "DROP TABLE Trap_Filter_Group", kFiltersFailedText},
      {"categories unreadable", "DROP TABLE Category_Group_Master", kCategoriesFailedText},
      {"systems unreadable", "DROP TABLE Module_Table", kSystemsFailedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::function<std::unique_ptr<db::Connection>()> open = [this] { return source().connect(); };
    if (c.breakIt)
      db().execute(c.breakIt);
    else
      open = [this]() -> std::unique_ptr<db::Connection> {
        return std::make_unique<db::Connection>(source().odbc(), "no-such-source",
                                                std::chrono::seconds(5));
      };
    prompt_.expect({"Kestrion", c.message, Icon::Critical});
    MainLogic logic(registry_.registry(), context_, prompt_,
                    DebugLog(true, folder_.path() / "KxConsole.Log"), open,
                    [] { return kFeedStopped; });
    EXPECT_FALSE(logic.load());
    prompt_.verify();
  }
  EXPECT_NE(debugLog(), "") << "the database's own error goes to the debug log";
}

// Closing with traps shown: Yes acknowledges the traps below the Systems window's bound and
// those of the bound's second that the live feed delivered, not one stored in that second
// after them; No acknowledges nothing; both store the new systems and the placement.
TEST_P(MainLogicTest, ExitQuestionYesAndNo) {
  struct Case {
    Answer answer;
    std::vector<std::int32_t> unacknowledged;
  } cases[] = {{Answer::Yes, {200, 250}}, {Answer::No, {100, 199, 200, 200, 250}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::AnswerName(c.answer));
    db().execute("DELETE FROM EventTrap");
    db().execute("DELETE FROM Module_Table");
    db().execute("DELETE FROM System_Table");
    for (std::int32_t time : {100, 199, 200}) addTrap(time, 0);
    const std::int32_t delivered =
        db().queryOne("SELECT MAX(SequenceNumber) FROM EventTrap")->int32(0);
    for (std::int32_t time : {200, 250}) addTrap(time, 0);
    addTrap(150, 1);
    ConsoleContext context;
    context_ = context;
    MainLogic logic = make();
    ASSERT_TRUE(logic.load());

    std::vector<SystemRow> rows = {{"quiet", "10.0.0.7", {0, 0, 0, 0, 0, 0}},
                                   {"busy", "10.0.0.8", {0, 0, 0, 0, 2, 0}}};
    prompt_.expect({"Kestrion", kAckQuestionText, Icon::Question, ui::Buttons::YesNo}, c.answer);
    RecordingBusy busy;
    logic.queryUnload(rows, busy);
    prompt_.verify();
    EXPECT_TRUE(context_.gMainUnloading);
    EXPECT_TRUE(context_.gTrapsPending);
    EXPECT_EQ(context_.gExitAckAnswer, static_cast<std::int16_t>(c.answer));
    // The Systems window closes with the console and hands over its bound.
    context_.gAckBeforeTime = 200;
    context_.gAckThroughSequence = delivered;
    logic.unload({15, 30, 9000, 6000, 0}, busy);

    EXPECT_EQ(unacknowledgedTimes(), c.unacknowledged);
    EXPECT_EQ(systems(), (std::vector<std::string>{"quiet@10.0.0.7", "busy@10.0.0.8"}));
    EXPECT_EQ(modules(), (std::vector<std::string>{"busy", "quiet"}));
    EXPECT_EQ(setting("MainLeft"), "15");
    EXPECT_EQ(setting("MainHeight"), "6000");
    EXPECT_EQ(setting("MainWindowState"), "0");
    EXPECT_EQ(busy.shown,
              (std::vector<std::string>{"Saving New Data", "(free)", "Acknowledging Trap(s)",
                                        "Unloading...", "(free)"}));
  }
}

TEST_P(MainLogicTest, NoTrapsShownNoQuestionNothingAcknowledged) {
  addTrap(100, 0);
  MainLogic logic = make();
  ASSERT_TRUE(logic.load());
  std::vector<SystemRow> rows = {{"a", "10.0.0.1", {}}, {"b", "10.0.0.2", {}}};
  RecordingBusy busy;
  logic.queryUnload(rows, busy);  // the scripted prompt fails on any box
  context_.gAckBeforeTime = 1000;
  context_.gExitAckAnswer = 6;
  logic.unload({0, 0, 100, 100, 2}, busy);
  EXPECT_FALSE(context_.gTrapsPending);
  EXPECT_EQ(unacknowledgedTimes(), std::vector<std::int32_t>{100});
  EXPECT_EQ(busy.shown,
            (std::vector<std::string>{"Saving New Data", "(free)", "Unloading...", "(free)"}));
  EXPECT_EQ(setting("MainLeft"), std::nullopt);
  EXPECT_EQ(setting("MainWindowState"), "2");
}

// A stored system keeps its row; a new name on a stored address takes the stored name and
// gets no second row; a name met twice is stored once; a second close adds nothing.
TEST_P(MainLogicTest, NewSystemsAreStoredOnceEach) {
  addSystem("known", "10.0.0.1", false);
  addSystem("stored5", "10.0.0.5", false);
  addSystem("watched", "10.0.0.6", true);
  MainLogic logic = make();
  ASSERT_TRUE(logic.load());
  std::vector<SystemRow> rows = {{"KNOWN", "10.0.0.1", {}},
                                 {"alias", "10.0.0.5", {}},
                                 {"watched", "10.0.0.6", {}},
                                 {"fresh", "10.0.0.9", {}},
                                 {"fresh", "10.0.0.9", {}}};
  RecordingBusy busy;
  logic.queryUnload(rows, busy);
  EXPECT_EQ(rows[1].name, "stored5");
  EXPECT_EQ(rows[0].name, "KNOWN");
  EXPECT_EQ(systems(), (std::vector<std::string>{"known@10.0.0.1", "stored5@10.0.0.5",
                                                 "watched@10.0.0.6", "fresh@10.0.0.9"}));
  EXPECT_EQ(modules(), (std::vector<std::string>{"fresh", "known", "stored5", "watched"}));

  logic.queryUnload(rows, busy);
  EXPECT_EQ(systems().size(), 4u);
  EXPECT_EQ(modules().size(), 4u);
}

// On a shared site another console or a receiver may store a system between our look-up and
// our insert: its duplicate key means the row is there, and the systems after it are saved
// too. Triggers refuse our inserts as that program's row would, for a system and for a trap
// manager's module row.
TEST_P(MainLogicTest, ADuplicateKeyMeansTheRowIsThereAndTheRestAreSaved) {
  if (engine() == db::Engine::SQLite) {
    db().execute(
        "CREATE TRIGGER first_system BEFORE INSERT ON System_Table WHEN NEW.System_Name = "
        "'raced' BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: "
        "System_Table.System_Name'); END");
    db().execute(
        "CREATE TRIGGER first_module BEFORE INSERT ON Module_Table WHEN NEW.System_Name = "
        "'moduled' BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: "
        "Module_Table.System_Name, Module_Table.Module_ID'); END");
  } else {
    db().execute(
        "CREATE FUNCTION first_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF (TG_TABLE_NAME = 'system_table' AND NEW.System_Name = 'raced') OR "
        "(TG_TABLE_NAME = 'module_table' AND NEW.System_Name = 'moduled') THEN "
        "RAISE unique_violation USING MESSAGE = 'duplicate key value'; END IF; "
        "RETURN NEW; END $$");
    for (const char* table : {"System_Table", "Module_Table"})
      db().execute(std::string("CREATE TRIGGER first_row BEFORE INSERT ON ") + table +
                   " FOR EACH ROW EXECUTE FUNCTION first_row()");
  }
  MainLogic logic = make();
  ASSERT_TRUE(logic.load());
  // Saved last to first.
  std::vector<SystemRow> rows = {
      {"after", "10.0.0.3", {}}, {"moduled", "10.0.0.8", {}}, {"raced", "10.0.0.7", {}}};
  RecordingBusy busy;
  logic.queryUnload(rows, busy);
  EXPECT_EQ(systems(), (std::vector<std::string>{"after@10.0.0.3", "moduled@10.0.0.8"}));
  EXPECT_EQ(modules(), (std::vector<std::string>{"after", "raced"}));
  EXPECT_EQ(debugLog().find("Could not save"), std::string::npos) << debugLog();
}

TEST_P(MainLogicTest, AFeedThatDoesNotStopIsLoggedAndTheCloseGoesOn) {
  stopAnswer_ = 2007;
  for (bool debug : {false, true}) {
    MainLogic logic = make(debug);
    ASSERT_TRUE(logic.load());
    std::vector<SystemRow> rows = {{"fresh", "10.0.0.9", {}}};
    RecordingBusy busy;
    logic.queryUnload(rows, busy);
    EXPECT_EQ(debugLog(),
              debug ? "\"Could not stop the thread that receives new traps.\"\r\n" : "");
    EXPECT_EQ(systems(), std::vector<std::string>{"fresh@10.0.0.9"});
  }
}

CVD_DB_TEST_ON_ALL_ENGINES(MainLogicTest);

}  // namespace
}  // namespace cvd::console
