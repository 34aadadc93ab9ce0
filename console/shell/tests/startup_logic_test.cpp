// The console's start-up checks, the Debug switch, the about box's version and the main
// window's placement rules, as tables without a screen.
#include <gtest/gtest.h>

#include "console/common/kxsins_binding.h"
#include "console/settings/console_names.h"
#include "console/shell/about_logic.h"
#include "console/shell/main_logic.h"
#include "console/shell/startup_logic.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using reg::Hive;
using reg::Value;
using ui::Icon;

// Each failing row breaks one check and lets those after it pass, so the outcome, the box and the
// splash state can be put down to that check alone.
TEST(StartupChecks, EachFailureShowsItsMessageAndEnds) {
  struct Case {
    const char* what;
    bool firstInstance, activated, administrator;
    // Unset and empty differ: no value ends with kNoInstallPathText, while an empty string ends
    // with kNoWorkingDirectoryText, even though folderEnters is true in that row.
    std::optional<Value> installPath;
    bool folderEnters;
    // kEndQuietly goes with the one ending that shows no box, where the running instance came to
    // the front; the failures that show a box end with kEndAfterError.
    StartupOutcome outcome;
    std::optional<ui::Message> message;
    // False only in the row that passes; every way of ending early must take the splash down.
    bool splashClosed;
  } cases[] = {
      {"all checks pass",
       true,
       false,
       true,
       Value::String("/opt/kx"),
       true,
       StartupOutcome::kRun,
       {},
       false},
      {"second instance brought to the front",
       false,
       true,
       true,
       Value::String("/opt/kx"),
       true,
       StartupOutcome::kEndQuietly,
       {},
       true},
      {"second instance that cannot be switched to", false, false, true, Value::String("/opt/kx"),
       true, StartupOutcome::kEndAfterError, ui::Message{"Kestrion", kRunningText, Icon::Warning},
       true},
      {"not an administrator", true, false, false, Value::String("/opt/kx"), true,
       StartupOutcome::kEndAfterError,
       ui::Message{"Kestrion", kNotAdministratorText, Icon::Critical}, true},
      {"no install path",
       true,
       false,
       true,
       {},
       true,
       StartupOutcome::kEndAfterError,
       ui::Message{"Kestrion", kNoInstallPathText, Icon::Critical},
       true},
      {"a folder that cannot be entered", true, false, true, Value::String("/no/such"), false,
       StartupOutcome::kEndAfterError,
       ui::Message{"Kestrion", kNoWorkingDirectoryText, Icon::Critical}, true},
      {"an empty install path", true, false, true, Value::String(""), true,
       StartupOutcome::kEndAfterError,
       ui::Message{"Kestrion", kNoWorkingDirectoryText, Icon::Critical}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry for each row, so an install path set by an earlier row cannot satisfy the row
    // that has none.
    ui::testing::TempRegistry registry;
    if (c.installPath) {
      ASSERT_TRUE(registry.set(Hive::LocalMachine, kManagerKey, "KxInstallPath", *c.installPath));
    }
    ui::testing::ScriptedPrompt prompt;
    if (c.message) prompt.expect(*c.message);
    // asked keeps the order of the questions put to the callbacks. entered is empty until a folder
    // is tried, which lets the administrator callback prove that it ran first.
    std::vector<std::string> asked, entered;
    bool splashClosed = false;
    StartupChecks checks{.claimInstance = [&] { return c.firstInstance; },
                         .activatePrevInstance =
                             [&] {
                               asked.push_back("activate");
                               return c.activated;
                             },
                         .isUserAdministrator =
                             [&] {
                               // The rights are checked before the registry is read.
                               EXPECT_TRUE(entered.empty());
                               asked.push_back("administrator");
                               return c.administrator;
                             },
                         .enterFolder =
                             [&](const std::string& folder) {
                               entered.push_back(folder);
                               return c.folderEnters;
                             },
                         .closeSplash = [&] { splashClosed = true; }};
    ConsoleContext context;
    EXPECT_EQ(RunStartupChecks(checks, registry.registry(), prompt, {"KxConsole"}, context),
              c.outcome);
    prompt.verify();
    EXPECT_EQ(splashClosed, c.splashClosed);
    // The path reaches the context only after the folder was entered: the "/no/such" row has a
    // path in the registry and still leaves gInstallPath empty.
    EXPECT_EQ(context.gInstallPath, c.outcome == StartupOutcome::kRun ? "/opt/kx" : "");
    // A second instance ends after the attempt to switch, whether or not it worked, so the
    // question about rights is not reached.
    if (!c.firstInstance) {
      EXPECT_EQ(asked, std::vector<std::string>{"activate"});
    }
  }
}

// The word is looked for inside each argument, ignoring case, so "/verbosedebugging" counts.
// Arguments are not joined, so "Deb" followed by "ug" does not.
TEST(StartupChecks, DebugSwitchInAnyCaseAnywhere) {
  struct Case {
    std::vector<std::string> line;
    bool debug;
  } cases[] = {
      {{}, false},
      {{"Debug"}, true},
      {{"DEBUG"}, true},
      {{"-x", "debug"}, true},
      {{"/verbosedebugging"}, true},
      {{"Deb", "ug"}, false},
      {{"bug"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasDebugSwitch(c.line), c.debug) << c.line.size();

  ui::testing::TempRegistry registry;
  ASSERT_TRUE(registry.set(Hive::LocalMachine, kManagerKey, "KxInstallPath", Value::String("/")));
  ui::testing::ScriptedPrompt prompt;
  // Filled by position, in the order the table test names the members. closeSplash stays empty,
  // which works because passing checks leave the splash alone.
  StartupChecks checks{[] { return true; },
                       [] { return true; },
                       [] { return true; },
                       [](const std::string&) { return true; },
                       {}};
  ConsoleContext context;
  // The switch is the second argument and in mixed case, to show that the full run of checks
  // applies the same rule as HasDebugSwitch and stores the result in the context.
  ASSERT_EQ(RunStartupChecks(checks, registry.registry(), prompt, {"x", "dEbUg"}, context),
            StartupOutcome::kRun);
  EXPECT_TRUE(context.gDebugMode);
}

// The same registry is asked before and after KxVersion is set, so the program's own 1.0.0 must be
// a fallback for that call and not a remembered answer.
TEST(AboutBox, VersionFromTheRegistryElseTheProgram) {
  ui::testing::TempRegistry registry;
  EXPECT_EQ(AboutVersionText(registry.registry()), "Version: 1.0.0");
  ASSERT_TRUE(registry.set(Hive::LocalMachine, kManagerKey, "KxVersion", Value::String("3.2")));
  EXPECT_EQ(AboutVersionText(registry.registry()), "Version: 3.2");
}

// The state decides what a close writes: 0, normal, stores all five values; 2, maximised, stores
// the state alone; 1, minimised, stores nothing. The size of a maximised or minimised window thus
// never replaces the last normal one.
TEST(MainPlacement, DefaultsAndWhatEachStateWrites) {
  ui::testing::TempRegistry registry;
  EXPECT_EQ(ReadMainPlacement(registry.registry()), (MainPlacement{1000, 1000, 6500, 6500, 2}));

  // In the order of the MainPlacement fields, which the stored lists below follow by index.
  const char* kKeys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight", "MainWindowState"};
  struct Case {
    const char* what;
    MainPlacement current;
    std::vector<std::optional<std::string>> stored;  // in kKeys order
  } cases[] = {
      {"normal", {120, 240, 9000, 7000, 0}, {"120", "240", "9000", "7000", "0"}},
      {"maximised keeps its normal geometry", {1, 2, 3, 4, 2}, {{}, {}, {}, {}, "2"}},
      {"minimised writes nothing", {1, 2, 3, 4, 1}, {{}, {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with no values, so a key found afterwards was written by this row's save.
    ui::testing::TempRegistry fresh;
    SaveMainPlacement(fresh.registry(), c.current);
    for (int i = 0; i < 5; ++i) {
      auto value =
          fresh.get(Hive::CurrentUser, "Software\\Program Settings\\Kestrion\\Settings", kKeys[i]);
      // Stays empty when the key is absent, which keeps "not written" apart from a value that was
      // written as an empty text.
      std::optional<std::string> text;
      if (value) text = value->text();
      EXPECT_EQ(text, c.stored[i]) << kKeys[i];
    }
  }
  // What a normal close wrote is read back as it was.
  ui::testing::TempRegistry again;
  // The values are kept as text, so this also covers turning "120" back into 120. State 0 differs
  // from the default 2, so a read that ignored the stored values would fail.
  SaveMainPlacement(again.registry(), {120, 240, 9000, 7000, 0});
  EXPECT_EQ(ReadMainPlacement(again.registry()), (MainPlacement{120, 240, 9000, 7000, 0}));
}

// The feed is bound by name from the library when first called; a missing library is a failed
// call, not a crash.
TEST(EventFeedBinding, StopRecvEventsByName) {
  // Both calls run in one process, so the binding must follow the name given: a library bound by
  // this call may not answer for the missing one in the next.
  EXPECT_EQ(StopRecvEvents(CVD_KXSINS_LIBRARY), kFeedStopped);
  EXPECT_EQ(StopRecvEvents("libNoSuchKxsIns.so"), kNotBound);
}

}  // namespace
}  // namespace cvd::console
