// The launches of the Help and Tools menus, the About box's texts and the installed-components
// rows, on a registry of their own.
#include <gtest/gtest.h>

#include <fstream>

#include "suite/console/about_logic.h"
#include "suite/console/components_logic.h"
#include "suite/console/help_logic.h"
#include "suite/console/launch_logic.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/recording_prompt.h"
#include "ui/doubles/stub_opener.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::suite {
namespace {

using reg::Hive;
using reg::Value;

// Checks what the Help and Tools menus start, what the About box and the components list read from
// the registry, and what the user is told when something cannot be opened. The functions under
// test receive their registry, launcher and prompt as arguments, so the tests pass doubles and
// then compare the launches and boxes recorded. Failures to start come from RecordingLauncher;
// cases that depend on a program's exit status run a stub through the real ProcessLauncher. The
// table-driven tests build their doubles anew in each pass, so no value or box carries over to the
// next case.
constexpr const char* kSuite = "SOFTWARE\\Halcyra\\Corvida";
// Both the About box's title and the caption of the message boxes, which are compared whole,
// caption and icon included.
constexpr const char* kTitle = "Corvida Management Console";

TEST(AboutTextsTest, TheVersionComesFromTheSuiteKeyElseFromTheProgram) {
  struct Case {
    const char* what;
    // No value here means that nothing is written to the registry, which differs from writing an
    // empty text: the first shows "Version: 2.2.3", the second "Version: " with nothing after it.
    std::optional<Value> version;
    std::string shown;
  } cases[] = {
      {"missing", std::nullopt, "Version: 2.2.3"},
      {"a text", Value::String("3.0.12"), "Version: 3.0.12"},
      {"a number", Value::Dword(261), "Version: 261"},
      // Only a missing value falls back; one that is there is shown as it stands.
      {"empty", Value::String(""), "Version: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry for each pass, or the "missing" case would depend on what other cases wrote.
    ui::testing::TempRegistry registry;
    if (c.version) {
      ASSERT_TRUE(registry.set(Hive::LocalMachine, kSuite, "Version", *c.version));
    }
    AboutTexts texts = LoadAboutTexts(registry.registry());
    EXPECT_EQ(texts.title, kTitle);
    EXPECT_EQ(texts.version, c.shown);
  }
}

TEST(AboutTextsTest, TheWebSiteAndSupportAddressAreTheOnesTheirProgramsUse) {
  ui::testing::TempRegistry registry;
  AboutTexts defaults = LoadAboutTexts(registry.registry());
  EXPECT_EQ(defaults.webSite, "http://www.halcyra.com/");
  EXPECT_EQ(defaults.sales, "Product sales: sales@halcyra.com");
  EXPECT_EQ(defaults.support, "Product support: support@halcyra.com");
  EXPECT_EQ(defaults.contact[0], "Halcyra Corporation");

  // A site that points them at its own help desk sees it in the box too.
  ASSERT_TRUE(registry.set(Hive::LocalMachine, kSuite, "WebSite",
                           Value::String("https://intranet.example/help")));
  // The support address lies under a key of its own, not under the suite's key that holds the web
  // site.
  ASSERT_TRUE(registry.set(Hive::LocalMachine, "SOFTWARE\\Halcyra\\CorvidaSupport",
                           "SupportMailAddress", Value::String("desk@example.org")));
  // The texts are loaded again to pick up the two values. Only the address after "Product support:
  // " changes.
  AboutTexts site = LoadAboutTexts(registry.registry());
  EXPECT_EQ(site.webSite, "https://intranet.example/help");
  EXPECT_EQ(site.support, "Product support: desk@example.org");
}

// A click on the web site hands it to the browser the registry names (the opener along PATH
// when none is named) and waits; one that is missing or finds no browser is said over the box,
// with what to install.
TEST(AboutTextsTest, TheWebSiteOpensInTheRegisteredBrowserOrSaysWhyNot) {
  const std::string site = "https://intranet.example/help";
  const std::string failed = "Could not open '" + site + "'.\r";
  // The common end of two messages; each case puts the program in front, with its full path if it
  // was registered and as plain 'xdg-open' if not.
  const std::string noBrowser =
      "found no program to open it with (exit status 3). Please install a web browser (Debian "
      "package firefox-esr, for one).";
  struct Case {
    const char* what;
    std::optional<std::string> registered;  // the browser's name in the registry
    std::optional<int> exitCode;            // the stub's; none: no such program
    std::string why;                        // empty: opened
  } cases[] = {
      {"the registered opener opens it", "xdg-open", 0, ""},
      {"it finds no browser", "xdg-open", ui::kNoHandlerExit,
       "The program '<stub>/xdg-open' " + noBrowser},
      {"a browser of the site's choice", "cvd-browser", 0, ""},
      {"that browser is not there", "cvd-browser", std::nullopt,
       "The program '<stub>/cvd-browser' was not found."},
      {"none registered: the desktop's opener", std::nullopt, ui::kNoHandlerExit,
       "The program 'xdg-open' " + noBrowser},
      {"none registered and no opener", std::nullopt, std::nullopt,
       "The program 'xdg-open' was not found. It opens web pages in the desktop's browser "
       "(Debian package xdg-utils)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty folder with two uses: as the whole PATH, and as the place where a registered
    // browser is looked for and not found.
    cvd::testing::TempDir nowhere;
    // The stub and the changed PATH are held in optionals outside the branch below, so that they
    // last until the end of the pass and not just to the end of the branch.
    std::optional<ui::testing::StubOpener> stub;
    std::optional<cvd::testing::ScopedEnv> emptyPath;
    // With an exit code, a stub is made under the registered name, or as xdg-open when none is
    // registered. Without one, PATH is narrowed to the empty folder, so that an xdg-open installed
    // on the test machine cannot be found.
    if (c.exitCode)
      stub.emplace(*c.exitCode, c.registered.value_or("xdg-open"));
    else
      emptyPath.emplace("PATH", nowhere.path().string());
    const std::filesystem::path stubFolder =
        stub ? stub->arguments().parent_path() : nowhere.path();
    ui::testing::TempRegistry registry;
    // The registered browser is a full path into the stub's folder or the empty one, so a missing
    // browser is a path that leads to no file.
    if (c.registered) {
      ASSERT_TRUE(
          registry.set(Hive::LocalMachine,
                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "",
                       Value::String((stubFolder / *c.registered).string())));
    }
    // The real launcher is needed here, since the result depends on the exit status of a program
    // that has run.
    ui::ProcessLauncher launcher;
    ui::testing::RecordingPrompt prompt;
    EXPECT_EQ(GoToWebSite(registry.registry(), launcher, prompt, site), c.why.empty());
    if (stub) {
      // The stub records its arguments. The address must have reached it in the failing cases too,
      // where it ran and then reported that it has no handler.
      EXPECT_EQ(cvd::testing::FileText(stub->arguments()), site + "\n");
    }
    if (c.why.empty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      std::string why = c.why;
      // The folder is known only at run time, so the six characters of "<stub>" are replaced by
      // it. Messages about the unregistered 'xdg-open' have no such mark and stay as they are.
      if (auto at = why.find("<stub>"); at != std::string::npos)
        why.replace(at, 6, stubFolder.string());
      EXPECT_EQ(prompt.shown,
                (std::vector<ui::Message>{{kTitle, failed + why, ui::Icon::Warning}}));
    }
  }
}

TEST(InstalledComponentsTest, EachComponentShowsItsRecordedVersionOrThatItIsMissing) {
  // The trailing underscore keeps this name apart from reg::Value, which is the type of its last
  // member.
  struct Value_ {
    const char* key;
    const char* name;
    Value value;
  };
  struct Case {
    const char* what;
    std::vector<Value_> values;
    // Handed to InstalledComponents as the result of the search for the explorer's program. It
    // counts only when no version is recorded: alone it gives "1.1", while a recorded "1.4" wins
    // over it.
    bool explorerFound;
    // In the order of the rows, which is also the order of the table of names below.
    std::vector<std::string> versions;  // explorer, Tidemark, Marlowen, Belvanto
  } cases[] = {
      {"nothing installed",
       {},
       false,
       {"-Not Installed-", "-Not Installed-", "-Not Installed-", "-Not Installed-"}},
      {"explorer found by its program",
       {},
       true,
       {"1.1", "-Not Installed-", "-Not Installed-", "-Not Installed-"}},
      {"every version recorded",
       {{"SOFTWARE\\Halcyra\\cvdExplorer", "Version", Value::String("1.4")},
        {"SOFTWARE\\Halcyra\\YQWindows", "Version", Value::String("3.1")},
        {"SOFTWARE\\Halcyra\\Marlowen\\Manager", "QWVersion", Value::String("5.0.2")},
        {"SOFTWARE\\Halcyra\\Belvanto", "Version", Value::Dword(7)}},
       true,
       {"1.4", "3.1", "5.0.2", "7"}},
      // The event manager's version is QWVersion, not Version; an empty value is no version.
      {"wrong names and empty values",
       {{"SOFTWARE\\Halcyra\\cvdExplorer", "Version", Value::String("")},
        {"SOFTWARE\\Halcyra\\YQWindows", "Version", Value::String("")},
        {"SOFTWARE\\Halcyra\\Marlowen\\Manager", "Version", Value::String("5.0.2")},
        {"SOFTWARE\\Halcyra\\Belvanto", "InstallPath", Value::String("/opt/belvanto")}},
       true,
       {"1.1", "-Not Installed-", "-Not Installed-", "-Not Installed-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::TempRegistry registry;
    for (const auto& v : c.values)
      ASSERT_TRUE(registry.set(Hive::LocalMachine, v.key, v.name, v.value));
    std::vector<ComponentRow> rows = InstalledComponents(registry.registry(), c.explorerFound);
    // Must stop the test: the loop below runs over the rows and uses the same index in two lists
    // of four, so a fifth row would read past their ends.
    ASSERT_EQ(rows.size(), 4u);
    // The two fixed texts of each row; only the version differs from case to case.
    const std::pair<const char*, const char*> shown[] = {{"Corvida Explorer", "explorer"},
                                                         {"Tidemark? for Windows", "tidemark"},
                                                         {"Marlowen for Windows", "marlowen"},
                                                         {"Belvanto", "belvanto"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i], (ComponentRow{shown[i].first, shown[i].second, c.versions[i]}));
    }
  }
}

TEST(HelpTest, ContentsOpensThePageOrSaysWhyItCannot) {
  cvd::testing::TempDir folder;
  const auto page = folder / "cvdHelp.htm";
  // The temporary stream is closed at the end of this statement, so the page is complete on disk
  // before it is opened.
  std::ofstream(page) << "<html></html>";
  const std::string failed = "HELP! Error occured while trying to display 'Help'.\r";
  const std::string noOpener =
      "The program 'xdg-open' was not found. It opens the help page in the desktop's browser "
      "(Debian package xdg-utils).";
  struct Case {
    const char* what;
    std::filesystem::path page;
    // The error the launcher gives for xdg-open: 0 lets it start, 2 means not found and 5 access
    // denied. The two cases with a missing page use 0, so their message can come only from the
    // check of the page.
    long openerError;
    std::string why;  // empty: opened
  } cases[] = {
      {"the page is there", page, 0, ""},
      {"no page", folder / "missing.htm", 0,
       "The help page '" + (folder / "missing.htm").string() + "' is missing."},
      {"a folder of that name", folder.path(), 0,
       "The help page '" + folder.path().string() + "' is missing."},
      {"no opener on this desktop", page, 2, noOpener},
      {"an opener that may not run", page, 5,
       "The program 'xdg-open' may not be run (access denied). It opens the help page in the "
       "desktop's browser (Debian package xdg-utils)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::RecordingLauncher launcher;
    ui::testing::RecordingPrompt prompt;
    launcher.failWith("xdg-open", c.openerError);
    EXPECT_EQ(ShowHelpContents(launcher, prompt, c.page), c.why.empty());
    if (c.why.empty()) {
      // Exactly one launch, with the page as its single argument; the check also guards the index
      // on the next line.
      ASSERT_EQ(launcher.launches().size(), 1u);
      EXPECT_EQ(launcher.launches()[0].argv, (std::vector<std::string>{"xdg-open", page.string()}));
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0], (ui::Message{kTitle, failed + c.why, ui::Icon::Critical}));
    }
  }
  // The desktop's opener is there but finds no browser: said, with what to install.
  ui::testing::StubOpener opener(ui::kNoHandlerExit);
  // Now the real launcher, with a stub that starts properly and then exits with the no-handler
  // status. The recording launcher above covers only programs that fail to start.
  ui::ProcessLauncher launcher;
  ui::testing::RecordingPrompt prompt;
  EXPECT_FALSE(ShowHelpContents(launcher, prompt, page));
  // The page was handed over, so the failure lies in the opener's exit status and not in the
  // start.
  EXPECT_EQ(cvd::testing::FileText(opener.arguments()), page.string() + "\n");
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0],
            (ui::Message{kTitle,
                         failed + "The program 'xdg-open' found no program to open it with (exit "
                                  "status 3). Please install a web browser (Debian package "
                                  "firefox-esr, for one) to read the help.",
                         ui::Icon::Critical}));
}

TEST(HelpTest, SupportStartsTheSupportCentreOfTheInstallFolderThenOfTheWorkingFolder) {
  struct Case {
    const char* what;
    // A missing and an empty install folder are treated alike: nothing is started and no box is
    // shown.
    std::optional<std::string> rootDir;
    // Programs the launcher refuses to start, with error 2. The working folder is tried only after
    // the install folder's program has failed.
    std::vector<std::string> failing;
    std::vector<std::string> tried;
    bool mailMessage;
  } cases[] = {
      {"no install folder", std::nullopt, {}, {}, false},
      {"an empty install folder", "", {}, {}, false},
      {"in the install folder", "/opt/corvida", {}, {"/opt/corvida/cvdSupport"}, false},
      {"in the working folder",
       "/opt/corvida",
       {"/opt/corvida/cvdSupport"},
       {"/opt/corvida/cvdSupport", "./cvdSupport"},
       false},
      {"nowhere",
       "/opt/corvida",
       {"/opt/corvida/cvdSupport", "./cvdSupport"},
       {"/opt/corvida/cvdSupport", "./cvdSupport"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::TempRegistry registry;
    // A site's own address, so that the message of the "nowhere" case shows that it is read from
    // the registry.
    ASSERT_TRUE(registry.set(Hive::LocalMachine, "SOFTWARE\\Halcyra\\CorvidaSupport",
                             "SupportMailAddress", Value::String("desk@example.org")));
    if (c.rootDir) {
      ASSERT_TRUE(
          registry.set(Hive::LocalMachine, kSuite, "LocalRootDir", Value::String(*c.rootDir)));
    }
    ui::testing::RecordingLauncher launcher;
    ui::testing::RecordingPrompt prompt;
    for (const auto& program : c.failing) launcher.failWith(program, 2);
    StartSupportCentre(registry.registry(), launcher, prompt);
    std::vector<std::string> tried;
    // The launcher records failed attempts as well, so this list shows both places and the order
    // in which they were tried.
    for (const auto& launch : launcher.launches()) {
      // The support centre is started without arguments.
      ASSERT_EQ(launch.argv.size(), 1u);
      tried.push_back(launch.argv[0]);
    }
    EXPECT_EQ(tried, c.tried);
    // The address is offered only when both places failed. A start that succeeds at the second
    // place says nothing about the first.
    if (c.mailMessage) {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0],
                (ui::Message{kTitle, "Please email desk@example.org", ui::Icon::Information}));
    } else {
      EXPECT_TRUE(prompt.shown.empty());
    }
  }
}

// Tools > Corvida Explorer makes its second attempt: the program found by the program search
// when the explorer start-up found cannot be started, or when start-up found none.
TEST(LaunchTest, TheExplorerStartsFromItsFolderElseByTheProgramSearch) {
  const std::string installed = "/opt/corvida/cvdExplorer", searched = "/usr/local/bin/cvdExplorer";
  const ui::Message failed{kTitle,
                           "Error encountered while trying to start cvdExplorer.\rMake sure your "
                           "installation is complete.",
                           ui::Icon::Critical};
  struct Case {
    const char* what;
    // The command start-up worked out for the explorer; an empty one stands for none found, and
    // then the program search is the first and only attempt.
    std::vector<std::string> command;
    std::vector<std::string> failing;
    // Whether the program search finds anything. When it does not, there is no second launch and
    // the failure is reported at once.
    bool found;
    std::vector<std::string> tried;
    bool started;
  } cases[] = {
      {"from its folder", {installed}, {}, true, {installed}, true},
      {"its folder's cannot start", {installed}, {installed}, true, {installed, searched}, true},
      {"start-up found none", {}, {}, true, {searched}, true},
      {"none anywhere", {}, {}, false, {}, false},
      {"neither starts", {installed}, {installed, searched}, true, {installed, searched}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::RecordingLauncher launcher;
    ui::testing::RecordingPrompt prompt;
    for (const auto& program : c.failing) launcher.failWith(program, 2);
    std::vector<std::string> searchedFor;
    // Stands in for the program search: it notes the name asked for and answers with a fixed path
    // or with nothing, whatever the test machine has installed.
    auto search = [&](std::string_view name) -> std::optional<std::filesystem::path> {
      searchedFor.emplace_back(name);
      if (!c.found) return std::nullopt;
      return searched;
    };
    EXPECT_EQ(LaunchExplorer(launcher, prompt, c.command, search), c.started);
    std::vector<std::string> tried;
    // Failed launches are listed too: when neither program starts, both paths appear, the
    // installed one first.
    for (const auto& launch : launcher.launches()) tried.push_back(launch.argv.at(0));
    EXPECT_EQ(tried, c.tried);
    // The search runs only when the first attempt gave nothing.
    bool secondAttempt = c.command.empty() || !c.failing.empty();
    // The search runs at most once and by the bare program name. It is not asked at all in the
    // first case, where the installed explorer starts.
    EXPECT_EQ(searchedFor,
              secondAttempt ? std::vector<std::string>{"cvdExplorer"} : std::vector<std::string>{});
    // One box at the most, even after two failed attempts, and none when the second attempt
    // succeeds.
    EXPECT_EQ(prompt.shown,
              c.started ? std::vector<ui::Message>{} : std::vector<ui::Message>{failed});
  }
}

}  // namespace
}  // namespace cvd::suite
