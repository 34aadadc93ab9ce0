/*
 * Checks the main window's menu commands: the words each one refuses in, the programs and pages it
 * launches, and the traps an acknowledge marks in the database. The command tests hand in doubles,
 * with the expected box given to the scripted prompt before the call that shows it. The recording
 * launcher keeps argument vectors, and the real one is used where a failed start or an exit status
 * is the point. The acknowledge tests run on each database engine; they insert EventTrap rows,
 * call the command, then read back which rows have EventAck set.
 */
#include "console/shell/main_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/common/trap_acknowledgement.h"
#include "db/testing/db_test.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/stub_opener.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using ui::testing::RecordingLauncher;
using ui::testing::ScriptedPrompt;

// Spells out the single OK button, which the three-field messages in the tests below leave to the
// default of ui::Message.
ui::Message Information(const std::string& text) {
  return {"Kestrion", text, ui::Icon::Information, ui::Buttons::Ok};
}

// The same wrong window gets a different text from each command, so the table pairs commands with
// windows. Acknowledge is the stricter one: it refuses a History window, which PrintPreview and
// TrapDetails accept, and it also needs at least one row in the list.
TEST(MainCommandsTest, CommandsOnTheActiveWindowRefuseWithTheirOwnTexts) {
  using enum TrapWindowCommand;
  struct Case {
    TrapWindowCommand command;
    ActiveChild active;
    bool hasRows;
    // Empty means the command may go ahead; otherwise it holds the full text to show.
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {PrintPreview, ActiveChild::None, true,
       "There is no active window from where the traps can be printed."},
      {PrintPreview, ActiveChild::Systems, true,
       "The current active window should be a 'Traps' or 'Report / History' window from where "
       "traps will be printed."},
      {PrintPreview, ActiveChild::History, true, std::nullopt},
      {WindowProperties, ActiveChild::None, true, "There is no active window."},
      {WindowProperties, ActiveChild::Systems, true,
       "The current active window should be a 'Traps' or 'Report / History' window."},
      {WindowProperties, ActiveChild::LiveTraps, true, std::nullopt},
      {TrapDetails, ActiveChild::None, true,
       "There is no active window from where the selected trap's detail can be shown."},
      {TrapDetails, ActiveChild::Systems, true,
       "The current active window should be a 'Traps' or 'Report / History' window from where "
       "selected trap's detail will be shown."},
      {TrapDetails, ActiveChild::History, true, std::nullopt},
      {Acknowledge, ActiveChild::None, true,
       "There is no active window from where the selected traps can be acknowledged / cleared."},
      {Acknowledge, ActiveChild::History, true,
       "The current active window should be a 'Traps' window from where selected traps will be "
       "acknowledged / cleared."},
      {Acknowledge, ActiveChild::Systems, true,
       "The current active window should be a 'Traps' window from where selected traps will be "
       "acknowledged / cleared."},
      {Acknowledge, ActiveChild::LiveTraps, false,
       "There are no traps that can be acknowledged / cleared."},
      {Acknowledge, ActiveChild::LiveTraps, true, std::nullopt},
  };
  // The two streamed numbers identify the failing row by command and window. The two Acknowledge
  // rows for LiveTraps print the same pair and differ in hasRows and the expected text.
  for (const Case& c : cases)
    EXPECT_EQ(RefusalFor(c.command, c.active, c.hasRows), c.refusal)
        << static_cast<int>(c.command) << " " << static_cast<int>(c.active);
}

// The six counts run from Critical in the first slot to Clear in the last, and the popup's flag
// follows from whether there is anything in them.
TEST(MainCommandsTest, SystemsPopupNamesTheSystemAndOffersAcknowledgeOnlyWithTraps) {
  EXPECT_EQ(PrepareSystemsPopup({"router1", "10.0.0.1", {0, 0, 0, 0, 0, 0}}),
            (SystemsPopup{"View Traps For 'router1'", "Clear / Acknowledge Trap(s) For 'router1'",
                          false}));
  // An empty name drops the whole "For '...'" part rather than showing empty quotes. Two traps in
  // the Clear slot are enough to offer acknowledging, so the flag does not depend on severity.
  EXPECT_EQ(PrepareSystemsPopup({"", "10.0.0.1", {0, 0, 0, 0, 0, 2}}),
            (SystemsPopup{"View Traps", "Clear / Acknowledge Trap(s)", true}));
}

// Cancel arrives as nullopt and an empty answer as "". Both come back as nullopt, so a caller has
// one case to test for before it changes the caption.
TEST(MainCommandsTest, RenameKeepsTheCaptionOnAnEmptyAnswerOrCancel) {
  EXPECT_EQ(RenameAnswer(std::nullopt), std::nullopt);
  EXPECT_EQ(RenameAnswer(""), std::nullopt);
  EXPECT_EQ(RenameAnswer("Routers"), "Routers");
}

TEST(MainCommandsTest, AMissingMibCompilerSaysSo) {
  cvd::testing::TempDir install;  // holds no oidscope
  // The real launcher is needed: the recording one reports success for a path that does not exist,
  // as the next test relies on.
  ui::ProcessLauncher launcher;
  ScriptedPrompt prompt;
  prompt.expect({"Kestrion", "Could not start 'Mib Compiler'.", ui::Icon::Warning});
  EXPECT_FALSE(StartMibCompiler(launcher, prompt, install.path()));
}

// A path with a blank must stay one element of the vector. Joined into a command line and split
// again, "/opt/Trap Manager/oidscope" would become "/opt/Trap" and "Manager/oidscope".
TEST(MainCommandsTest, ProgramsStartFromArgumentVectorsEvenWithBlanksInTheirPaths) {
  RecordingLauncher launcher;
  ScriptedPrompt prompt;
  EXPECT_TRUE(StartMibCompiler(launcher, prompt, "/opt/Trap Manager"));
  ui::testing::TempRegistry registry;
  // LocalRootDir takes precedence over the install folder passed as the last argument, so the
  // second launch comes from "/opt/Corvida Suite" and not from "/opt/Trap Manager".
  registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "LocalRootDir",
               reg::Value::String("/opt/Corvida Suite"));
  EXPECT_TRUE(StartSupport(launcher, prompt, registry.registry(), "/opt/Trap Manager"));
  // An assertion rather than an expectation, since the lines below index the list and would read
  // past its end if a launch were missing.
  ASSERT_EQ(launcher.launches().size(), 2u);
  EXPECT_EQ(launcher.launches()[0].argv, std::vector<std::string>{"/opt/Trap Manager/oidscope"});
  EXPECT_EQ(launcher.launches()[1].argv, std::vector<std::string>{"/opt/Corvida Suite/cvdSupport"});
}

TEST(MainCommandsTest, SupportFallsBackToTheInstallFolderThenAsksForMail) {
  ui::testing::TempRegistry registry;  // no LocalRootDir
  RecordingLauncher launcher;
  ScriptedPrompt prompt;
  EXPECT_TRUE(StartSupport(launcher, prompt, registry.registry(), "/opt/kx"));
  EXPECT_EQ(launcher.launches().back().argv, std::vector<std::string>{"/opt/kx/cvdSupport"});

  // From here on the launcher refuses this one path, which brings StartSupport to its message.
  // Without a SupportContact value the text falls back to "your support contact".
  launcher.failWith("/opt/kx/cvdSupport", 2);
  prompt.expect(
      Information("The support centre could not be started. Please e-mail your support contact for "
                  "support."));
  EXPECT_FALSE(StartSupport(launcher, prompt, registry.registry(), "/opt/kx"));
  // The address is looked up when the message is built, so a value set between two calls already
  // appears in the second one.
  registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "SupportContact",
               reg::Value::String("noc-help@example.net"));
  prompt.expect(
      Information("The support centre could not be started. Please e-mail noc-help@example.net for "
                  "support."));
  EXPECT_FALSE(StartSupport(launcher, prompt, registry.registry(), "/opt/kx"));
}

// The page is tested in three states: missing, present and opened, and present with no browser to
// open it. While it is missing, the last argument chooses the box: false gives the critical text,
// true the information that no Help exists.
TEST(MainCommandsTest, HelpOpensTheLocalPageInTheBrowserOrSaysThereIsNone) {
  cvd::testing::TempDir install;
  RecordingLauncher launcher;
  ScriptedPrompt prompt;
  auto page = install.path() / "kxconsole-help.html";
  prompt.expect({"Kestrion", "Unable to display Help Contents.", ui::Icon::Critical});
  EXPECT_FALSE(ShowHelpContents(launcher, prompt, page, false));
  prompt.expect(Information(
      "Unable to display Help Contents. There is no Help associated with this project."));
  EXPECT_FALSE(ShowHelpContents(launcher, prompt, page, true));
  // Neither call above may have reached the launcher, because a missing page is noticed before
  // anything is started.
  EXPECT_TRUE(launcher.launches().empty());

  // The stream is a temporary, closed at the end of this statement, so the page is complete on
  // disk before the next call looks for it.
  std::ofstream(page) << "<html></html>";
  EXPECT_TRUE(ShowHelpContents(launcher, prompt, page, false));
  ASSERT_EQ(launcher.launches().size(), 1u);
  EXPECT_EQ(launcher.launches()[0].argv, (std::vector<std::string>{"xdg-open", page.string()}));

  // The desktop's opener is there but finds no browser: said, with what to install.
  ui::testing::StubOpener opener(ui::kNoHandlerExit);
  // The missing browser is known only from the exit status of xdg-open, so a process has to run.
  // The stub opener takes the place of xdg-open and supplies the 3 quoted in the message; it must
  // stay alive until the call returns.
  ui::ProcessLauncher desktop;
  prompt.expect({"Kestrion",
                 "Unable to display Help Contents.\rThe program 'xdg-open' found no program to "
                 "open it with (exit status 3). Please install a web browser (Debian package "
                 "firefox-esr, for one) to read the help.",
                 ui::Icon::Critical});
  EXPECT_FALSE(ShowHelpContents(desktop, prompt, page, false));
  prompt.verify();
}

// Adds to the database fixture one helper that stores an unacknowledged trap and one that reads
// back what was acknowledged, so each test compares the table itself and not just the command's
// return value.
class AcknowledgeTest : public db::testing::DatabaseTest {
 protected:
  // Returns the SequenceNumber the database assigned, which is how the tests name a trap
  // afterwards. The placeholders take the event time first and the source second, the reverse of
  // the parameters here.
  std::int32_t addTrap(const std::string& source, std::int32_t eventTime) {
    return static_cast<std::int32_t>(db().insertReturningKey(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
        "Source, TrapTimeTicks, VarCount, EventDescription, Event_ExtDescr, EventNotes, EventAck) "
        "VALUES ('1.3.6.1.4.1.9', 6, 1, ?, 'public', ?, 0, 0, '', '', '', 0)",
        "SequenceNumber", {eventTime, source}));
  }
  // Sorted by sequence number, so the expected lists can be written in the order the traps were
  // added, whatever order the command updated them in.
  std::vector<std::int32_t> acknowledged() {
    std::vector<std::int32_t> sequences;
    for (const auto& row :
         db().query("SELECT SequenceNumber FROM EventTrap WHERE EventAck = 1 ORDER BY 1"))
      sequences.push_back(row.int32(0));
    return sequences;
  }
};

TEST_P(AcknowledgeTest, SelectedRowsAcknowledgeExactlyTheirTrapsAndLowerTheirSystemsCounts) {
  std::int32_t a1 = addTrap("10.0.0.1", 100), a2 = addTrap("10.0.0.1", 101),
               b1 = addTrap("10.0.0.2", 102), c1 = addTrap("10.9.9.9", 103);
  // Not selected, so it proves that acknowledging b1 leaves the other trap of the same address
  // alone.
  addTrap("10.0.0.2", 104);
  std::vector<SystemRow> systems = {
      {"a", "10.0.0.1", {0, 0, 0, 0, 0, 0}},  // an earlier row of the same address
      {"a", "10.0.0.1", {1, 0, 0, 0, 0, 1}},  // Critical 1, Clear 1
      {"b", "10.0.0.2", {0, 2, 0, 0, 0, 0}},  // Warning 2
  };
  // Last row first: a Critical trap with user notes (5 + 7), a Clear trap, a second Critical
  // of the same system whose count is already 0, a Warning, and a trap of no listed system.
  std::vector<SelectedTrap> selected = {
      {a1, 12, "10.0.0.1"}, {a2, 1, "10.0.0.1"}, {a2, 6, "10.0.0.1"},
      {b1, 5, "10.0.0.2"},  {c1, 3, "10.9.9.9"},
  };
  AcknowledgedTraps done = AcknowledgeSelectedTraps(db(), selected, systems);
  // The returned list follows the selection, repeats included, so a2 is in it twice while the
  // table below shows it once. c1 is acknowledged too, although no listed system has its address.
  EXPECT_EQ(done.sequenceNumbers, (std::vector<std::int32_t>{a1, a2, a2, b1, c1}));
  EXPECT_EQ(done.error, std::nullopt);
  EXPECT_EQ(acknowledged(), (std::vector<std::int32_t>{a1, a2, b1, c1}));
  EXPECT_EQ(systems[0].counts, (std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 0}));
  // The earlier row with the same address has nothing to lower. Stopping at the first match would
  // leave this row at its old counts.
  EXPECT_EQ(systems[1].counts, (std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(systems[2].counts, (std::array<std::int32_t, 6>{0, 1, 0, 0, 0, 0}));
}

// One unacknowledged trap and a count of 1 are present, so a command that took an empty selection
// to mean all traps would change both and fail here.
TEST_P(AcknowledgeTest, NoSelectionRunsNoStatement) {
  addTrap("10.0.0.1", 100);
  std::vector<SystemRow> systems = {{"a", "10.0.0.1", {1, 0, 0, 0, 0, 0}}};
  EXPECT_TRUE(AcknowledgeSelectedTraps(db(), {}, systems).sequenceNumbers.empty());
  EXPECT_TRUE(acknowledged().empty());
  EXPECT_EQ(systems[0].counts[0], 1);
}

// A trap qualifies if its time is below the bound, or if it falls in the bound's own second and
// its sequence number is not above the last delivered one. Time alone cannot separate two traps
// stored in the same second.
TEST_P(AcknowledgeTest, AWholeSystemAcknowledgesItsDeliveredTrapsByAddress) {
  std::int32_t early = addTrap("10.0.0.1", 100), late = addTrap("10.0.0.1", 199);
  std::int32_t delivered = addTrap("10.0.0.1", 200);  // delivered by the live feed
  addTrap("10.0.0.1", 200);                           // stored after it: not yet delivered
  addTrap("10.0.0.1", 201);
  addTrap("10.0.0.2", 100);  // another system
  // With 0 as the last delivered number, nothing from second 200 qualifies; 100 and 199 do, hence
  // 2.
  EXPECT_EQ(AcknowledgeSystem(db(), "10.0.0.1", 200, 0), 2);
  EXPECT_EQ(acknowledged(), (std::vector<std::int32_t>{early, late}));
  // Now the first trap of second 200 is let in, while the one stored after it and the one at 201
  // stay out. The result is 1 because early and late were already marked and are not counted
  // again.
  EXPECT_EQ(AcknowledgeSystem(db(), "10.0.0.1", 200, delivered), 1);
  EXPECT_EQ(acknowledged(), (std::vector<std::int32_t>{early, late, delivered}));
  EXPECT_EQ(AcknowledgeSystemQuestion("router1"),
            "Do you want to acknowledge all traps for 'router1'?");
}

// A TEST_P body runs only for the parameters its suite is instantiated with; this line makes the
// three tests above run, once for each engine.
CVD_DB_TEST_ON_ALL_ENGINES(AcknowledgeTest);

}  // namespace
}  // namespace cvd::console
