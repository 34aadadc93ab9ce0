// The main window as a window: its menus, shortcuts and toolbar by name against their
// captions, the severity images, the placement it opens with and writes back in twips, the
// start-up routine's failures, and the pictures of the main window and the about box.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "console/settings/console_names.h"
#include "console/shell/frm_main.h"
#include "console/shell/frm_splash.h"
#include "console/shell/md_main.h"
#include "db/testing/db_test.h"
#include "libs/exim/category_file.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/placement.h"

namespace cvd::console {
namespace {

using reg::Hive;
using ui::Icon;
using ui::testing::FormDriver;

// Each test builds its main window with make() on the fixture's registry, prompts, timers and
// launcher, then calls load() where it needs a started window. The context is shared by the
// windows a test makes, so what one window sets there is seen by the next.
class FrmMainTest : public ::testing::Test {
 protected:
  std::unique_ptr<FrmMain> make() {
    // The window receives functions rather than a connection and a feed: one connects to the
    // test's data source when called, the other reports the feed as stopped.
    return std::make_unique<FrmMain>(
        h_.services(), h_.registry.registry(), context_, DebugLog(false),
        [this] { return source_.connect(); }, [] { return kFeedStopped; });
  }
  // Gives nullopt both for a missing value and for one that has no text. The placement is kept per
  // user, unlike the manager's own values under the local machine.
  std::optional<std::string> setting(const char* key) {
    auto value =
        h_.registry.get(Hive::CurrentUser, "Software\\Program Settings\\Kestrion\\Settings", key);
    return value ? value->text() : std::nullopt;
  }
  // A missing action throws with its name, so the test fails with a readable message instead of
  // dereferencing a null pointer.
  QAction& action(QWidget& form, const char* name) {
    auto* found = form.findChild<QAction*>(name);
    if (!found) throw FormDriver::Error(std::string("no action ") + name);
    return *found;
  }

  db::testing::TestDataSource source_{db::Engine::SQLite};
  ui::testing::WindowHarness h_;
  ConsoleContext context_;
};

TEST_F(FrmMainTest, MenusShortcutsAndToolbarCarryTheirNamesAndCaptions) {
  auto main = make();
  EXPECT_EQ(main->objectName(), "frmMain");
  struct Menu {
    const char* name;
    const char* title;
    // The expected entries have the form the loop below builds from the real menu, so names,
    // captions, shortcuts, separators and their order are all compared in one step.
    std::vector<std::string> items;  // "name=caption[=shortcut]", "-" a separator
  } menus[] = {
      {"mnuFile",
       "&File",
       {"mnuFileNew=&New Window=Ctrl+N", "-", "mnuFilePrint=&Print Preview=Ctrl+P", "-",
        "mnuFileExit=E&xit"}},
      {"mnuEdit",
       "&Edit",
       {"mnuEditRenameWindow=Re&name Window", "-",
        "mnuEditClearTrap=Clear / &Acknowledge Trap(s)"}},
      {"mnuView",
       "&View",
       {"mnuViewToolbar=&Toolbar", "-", "mnuViewTrapDetails=&Trap Details",
        "mnuViewWindowProperties=&Window Properties"}},
      {"mnuOptions",
       "&Options",
       {"mnuOptionsFilters=&Filters", "mnuOptionsAlerts=&Alerts", "-",
        "mnuOptionsConfiguration=&Configuration"}},
      {"mnuReports",
       "&Reports",
       {"mnuReportsHistory=&Report / History", "-", "mnuReportsCategories=&Categories", "-",
        "mnuReportsExportCategories=&Export Categories",
        "mnuReportsImportCategories=&Import Categories"}},
      {"mnuTools", "&Tools", {"mnuToolsCompiler=Mib &Compiler"}},
      {"mnuWindow",
       "&Window",
       {"mnuWindowNewWindow=&New Window", "-", "mnuWindowCascade=Ca&scade",
        "mnuWindowTileHorizontal=Tile &Horizontal", "mnuWindowTileVertical=Tile &Vertical", "-",
        "mnuWindowClose=&Close", "mnuWindowCloseAll=Close &All"}},
      {"mnuHelp",
       "&Help",
       {"mnuHelpContents=&Contents=F1", "mnuHelpSupport=&Support", "-", "mnuHelpAbout=&About "}},
      {"mnufrmTrapsPopUpMenu",
       nullptr,
       {"mnuPopUpMenuTrapDetails=Trap Details", "mnuPopUpMenuClearTrap=Clear / Acknowledge Trap(s)",
        "mnuPopUpMenuWindowProperties=Window Properties"}},
      {"mnufrmDevicesPopUpMenu",
       nullptr,
       {"frmPopUpMenuViewTraps=View Traps", "frmPopUpMenuClearTraps=Clear / Acknowledge Trap(s)"}},
  };
  // Only menus attached to the bar are collected here. The two popup menus are looked up by name
  // further down, as children of the window.
  std::vector<std::string> bar;
  for (QAction* top : main->menuBar()->actions())
    bar.push_back(top->menu()->objectName().toStdString());
  EXPECT_EQ(bar, (std::vector<std::string>{"mnuFile", "mnuEdit", "mnuView", "mnuOptions",
                                           "mnuReports", "mnuTools", "mnuWindow", "mnuHelp"}))
      << "the two popup menus stay out of the menu bar";
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.name);
    auto* menu = main->findChild<QMenu*>(m.name);
    ASSERT_NE(menu, nullptr);
    // The popup menus have a null title in the table, which skips this check for them.
    if (m.title) {
      EXPECT_EQ(menu->title().toStdString(), m.title);
    }
    std::vector<std::string> items;
    for (QAction* item : menu->actions()) {
      if (item->isSeparator()) {
        items.push_back("-");
        continue;
      }
      // An action without a shortcut gets no third part: "mnuFileExit=E&xit" as against
      // "mnuFileNew=&New Window=Ctrl+N".
      std::string text = item->objectName().toStdString() + "=" + item->text().toStdString();
      if (!item->shortcut().isEmpty()) text += "=" + item->shortcut().toString().toStdString();
      items.push_back(text);
    }
    EXPECT_EQ(items, m.items);
  }
  EXPECT_TRUE(action(*main, "mnuViewToolbar").isCheckable());
  EXPECT_TRUE(action(*main, "mnuViewToolbar").isChecked());

  struct Button {
    const char *text, *key, *tip;
  } buttons[] = {{"Trap Details", "Trap Details", ""},
                 {"Trap Categories ", "Trap Categories", "Manage Trap Categories"},
                 {"Alerts ", "Alerts", "Alerts Configuration"},
                 {"Filters ", "Filters", "Filter Traps"},
                 {"Report ", "Report", "Generate Report"},
                 {"Help", "Help", ""}};
  FormDriver form(*main);
  // Some captions end in a space while their keys do not, as with "Alerts " and "Alerts", so text
  // and key are compared separately. The key is what a click is dispatched on.
  for (int i = 0; i < 6; ++i) {
    std::string name = "tbToolbar_" + std::to_string(i);
    SCOPED_TRACE(name);
    auto& button = form.control<QToolButton>(name.c_str());
    EXPECT_EQ(button.text().toStdString(), buttons[i].text);
    EXPECT_EQ(button.property("key").toString().toStdString(), buttons[i].key);
    EXPECT_EQ(button.toolTip().toStdString(), buttons[i].tip);
    EXPECT_FALSE(button.icon().isNull());
  }
  // The seventh place on the strip exists as a control but holds no tool button.
  EXPECT_EQ(form.control("tbToolbar_6").findChildren<QToolButton*>().size(), 0);
  EXPECT_EQ(&form.control("picToolbar"), form.control("tbToolbar_0").parentWidget());

  // imlSeverity: image = severity + 1 by key, then the six images of traps with notes.
  const auto& images = main->imlSeverity();
  ASSERT_EQ(images.size(), 12);
  // The list is zero-based: image 0 has the key "Clear" and image 5 "Critical". Images 6 to 11
  // have an empty key and can be reached by position only.
  const char* keys[] = {"Clear", "Minor", "Info", "Major", "Warning", "Critical"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(images[i].key.toStdString(), i < 6 ? keys[i] : "") << i;
    EXPECT_FALSE(images[i].icon.pixmap(16, 16).isNull()) << i;
  }
  EXPECT_EQ(main->dlgCommonDialog().objectName(), "dlgCommonDialog");
}

// Each command by its action's name, with no child window open: those that need an active
// window say so, the dialogs of other subsystems say they are not there, the programs start
// from argument vectors.
TEST_F(FrmMainTest, CommandsWithoutAnActiveWindowAndThoseThatStartPrograms) {
  // The space in the path shows further down that a program's path stays one argument and is not
  // split.
  context_.gInstallPath = "/opt/Trap Manager";
  auto main = make();
  ASSERT_TRUE(main->load());
  struct Case {
    const char* command;
    std::string text;
  };
  const Case cases[] = {
      {"mnuFilePrint", "There is no active window from where the traps can be printed."},
      {"mnuViewWindowProperties", "There is no active window."},
      {"mnuPopUpMenuWindowProperties", "There is no active window."},
      {"mnuViewTrapDetails",
       "There is no active window from where the selected trap's detail can be shown."},
      {"mnuPopUpMenuTrapDetails",
       "There is no active window from where the selected trap's detail can be shown."},
      {"mnuEditClearTrap",
       "There is no active window from where the selected traps can be acknowledged / cleared."},
      {"mnuPopUpMenuClearTrap",
       "There is no active window from where the selected traps can be acknowledged / cleared."},
      {"mnuEditRenameWindow", "There is no active window that can be renamed."},
      {"mnuWindowClose", "There is no active window that can be closed."},
      {"mnuOptionsFilters", "The 'Filters' dialog is not available in this console yet."},
      {"mnuOptionsAlerts", "The 'Alerts' dialog is not available in this console yet."},
      {"mnuReportsCategories", "The 'Categories' dialog is not available in this console yet."},
      {"mnuReportsExportCategories",
       "The 'Export Categories' dialog is not available in this console yet."},
      {"mnuHelpContents", "Unable to display Help Contents."},
  };
  // The trap commands of the menu bar and the toolbar's Trap Details are off while no trap
  // window is active; should one be reached all the same, it says there is no window.
  const std::set<std::string> trapCommands{"mnuFilePrint", "mnuViewWindowProperties",
                                           "mnuViewTrapDetails", "mnuEditClearTrap"};
  EXPECT_FALSE(FormDriver(*main).control("tbToolbar_0").isEnabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QAction& command = action(*main, c.command);
    // The popup menus' commands are not in the set, so they must be enabled even with no trap
    // window, while the menu bar's four must be off.
    EXPECT_EQ(command.isEnabled(), !trapCommands.contains(c.command));
    // Triggering a disabled action does nothing in Qt, so it is switched on first to reach the
    // message behind it.
    command.setEnabled(true);
    h_.prompt.expect(
        {"Kestrion", c.text,
         std::string(c.command) == "mnuHelpContents" ? Icon::Critical : Icon::Information});
    command.trigger();
    // Verifying inside the loop ties a message that did not come to the command that should have
    // shown it.
    h_.prompt.verify();
  }
  // The toolbar dispatches on its buttons' keys.
  h_.prompt.expect({"Kestrion", "The 'Categories' dialog is not available in this console yet.",
                    Icon::Information});
  // Button 1 has the key "Trap Categories" and leads to the same message as the Categories command
  // of the Reports menu.
  FormDriver(*main).click("tbToolbar_1");
  h_.prompt.expect({"Kestrion",
                    "Unable to display Help Contents. There is no Help associated with this "
                    "project.",
                    Icon::Information});
  // The toolbar's Help has its own text and an information icon, whereas the menu's Help Contents
  // reported a critical message above.
  FormDriver(*main).click("tbToolbar_5");
  h_.prompt.verify();

  action(*main, "mnuToolsCompiler").trigger();
  action(*main, "mnuHelpSupport").trigger();
  // Exactly two launches also means that none of the commands tried before these two started a
  // program.
  ASSERT_EQ(h_.launcher.launches().size(), 2u);
  EXPECT_EQ(h_.launcher.launches()[0].argv, std::vector<std::string>{"/opt/Trap Manager/oidscope"});
  EXPECT_EQ(h_.launcher.launches()[1].argv,
            std::vector<std::string>{"/opt/Trap Manager/cvdSupport"});
  // From here on starting this program fails, and the warning names it by its menu caption, not by
  // its path.
  h_.launcher.failWith("/opt/Trap Manager/oidscope", 2);
  h_.prompt.expect({"Kestrion", "Could not start 'Mib Compiler'.", Icon::Warning});
  action(*main, "mnuToolsCompiler").trigger();
  h_.prompt.verify();

  // The help page opens in the desktop's browser.
  cvd::testing::TempDir help;
  // The unnamed stream is closed at the end of the statement, so the page is complete on disk
  // before the window is told about it.
  std::ofstream(help.path() / "kxconsole-help.html") << "<html></html>";
  main->setHelpPage(help.path() / "kxconsole-help.html");
  action(*main, "mnuHelpContents").trigger();
  // Only the newest launch is looked at, so the check does not depend on how the failed start
  // before it was recorded.
  EXPECT_EQ(h_.launcher.launches().back().argv,
            (std::vector<std::string>{"xdg-open", (help.path() / "kxconsole-help.html").string()}));

  // View > Toolbar hides and shows the strip.
  main->show();
  // The action starts checked, so the first trigger hides the strip and the second brings it back.
  // The window has to be shown first, because a child of a hidden window never counts as visible.
  action(*main, "mnuViewToolbar").trigger();
  EXPECT_FALSE(FormDriver(*main).control("picToolbar").isVisible());
  action(*main, "mnuViewToolbar").trigger();
  EXPECT_TRUE(FormDriver(*main).control("picToolbar").isVisible());
}

// Reports > Import Categories: a cancelled file dialog calls nothing; a chosen file of a new
// category goes to the library, then the categories are read again and the import reported.
TEST_F(FrmMainTest, ImportCategoriesFromTheChosenFile) {
  auto main = make();
  ASSERT_TRUE(main->load());
  std::vector<std::string> imported;
  // The library call is replaced by one that notes the file path and returns 0, which the window
  // reports as success. No category is written by it.
  main->setExImImport([&imported](ExImRequest* request) {
    imported.push_back(request->filePath);
    return 0;
  });
  h_.dialogs.expect("dlgCommonDialog", nullptr);  // cancelled
  action(*main, "mnuReportsImportCategories").trigger();
  h_.dialogs.verify();
  EXPECT_TRUE(imported.empty());

  cvd::testing::TempDir folder;
  std::string file = (folder.path() / "routers.cvdcat").string();
  std::ofstream(file) << exim::FormatCategoryBlock({.name = "Routers", .description = "r"});
  // The handler runs while the file dialog is open, so it can check the title and filter, choose
  // the file and close the dialog as a user would.
  h_.dialogs.expect("dlgCommonDialog", [&file](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    EXPECT_EQ(files.windowTitle().toStdString(), "Select Import File");
    EXPECT_EQ(files.nameFilters(), QStringList{"Corvida Group Files (*.cvdcat)"});
    files.selectFile(QString::fromStdString(file));
    // Called through the QDialog reference, because QFileDialog declares its own done() as
    // protected.
    dialog.done(QDialog::Accepted);
  });
  h_.prompt.expect({"Kestrion",
                    "Successfully imported category / categories from file: " + file +
                        "\r\rTo view the imported categories please go to [Reports | "
                        "Categories].",
                    Icon::Information});
  action(*main, "mnuReportsImportCategories").trigger();
  h_.prompt.verify();
  // A single entry shows that the cancelled run added nothing and that the chosen path arrived
  // unchanged.
  EXPECT_EQ(imported, std::vector<std::string>{file});
}

// Without a stored placement the window opens maximised and, once restored, measures 6500 x
// 6500 twips at (1000, 1000); a normal close writes its geometry in twips, a maximised one only
// its state.
TEST_F(FrmMainTest, PlacementDefaultsAndWhatACloseWrites) {
  auto main = make();
  ASSERT_TRUE(main->load());
  main->show();
  EXPECT_TRUE(main->isMaximized());
  EXPECT_EQ(main->windowTitle().toStdString(), "Kestrion Manager Console ");
  main->showNormal();
  // To the pixel: 15 twips at 96 DPI.
  ui::TwipsRect restored = ui::GeometryTwips(*main);
  // 6500 twips are 433.3 pixels at 15 twips each. Rounded to 433 pixels they read back as 6495, so
  // the default placement is compared with one pixel of tolerance.
  EXPECT_NEAR(restored.left, 1000, 15);
  EXPECT_NEAR(restored.top, 1000, 15);
  EXPECT_NEAR(restored.width, 6500, 15);
  EXPECT_NEAR(restored.height, 6500, 15);
  // These numbers are multiples of 15, giving 100, 50, 600 and 400 pixels at 96 DPI, so they
  // survive the conversion and can be compared exactly below.
  ui::SetGeometryTwips(*main, {1500, 750, 9000, 6000});
  EXPECT_TRUE(main->close());
  EXPECT_TRUE(context_.gMainUnloading);
  EXPECT_EQ(setting("MainLeft"), "1500");
  EXPECT_EQ(setting("MainTop"), "750");
  EXPECT_EQ(setting("MainWidth"), "9000");
  EXPECT_EQ(setting("MainHeight"), "6000");
  // The stored window state is 0 for a normal window and 2 for a maximised one.
  EXPECT_EQ(setting("MainWindowState"), "0");

  // The next start opens where the last one closed; closed maximised, only the state changes.
  auto again = make();
  ASSERT_TRUE(again->load());
  again->show();
  EXPECT_FALSE(again->isMaximized());
  EXPECT_EQ(ui::GeometryTwips(*again), (ui::TwipsRect{1500, 750, 9000, 6000}));
  again->showMaximized();
  EXPECT_TRUE(again->close());
  // Still the left edge from the first close: had the maximised geometry been written, the place
  // to restore to would be lost.
  EXPECT_EQ(setting("MainLeft"), "1500");
  EXPECT_EQ(setting("MainWindowState"), "2");
}

// The start-up routine: a data source that cannot be opened ends with its message and leaves
// no window; a good start shows the main window and closes the splash window.
TEST_F(FrmMainTest, StartConsoleEndsCleanlyOrShowsTheMainWindow) {
  cvd::testing::TempDir install;
  ASSERT_TRUE(h_.registry.set(Hive::LocalMachine, kManagerKey, "KxInstallPath",
                              reg::Value::String(install.path().string())));
  // isVisible() adds 0 or 1 per top-level window. Hidden ones are still in Qt's list, so its
  // length alone would not tell what the user sees.
  auto visibleWindows = [] {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) count += window->isVisible();
    return count;
  };
  // Both starts use the same set of functions and differ only in how the database is opened, so
  // the different outcome comes from that one step.
  auto startup = [&](OpenDatabaseFn open) {
    return ConsoleStartup{{[] { return true; },
                           [] { return false; },
                           [] { return true; },
                           [](const std::string&) { return true; },
                           {}},
                          h_.services(),
                          h_.registry.registry(),
                          std::move(open),
                          [] { return kFeedStopped; },
                          {},
                          {},
                          {}};
  };

  h_.prompt.expect({"Kestrion", kDbOpenFailedText, Icon::Critical});
  // The failing start gets a context of its own, which leaves the fixture's context untouched for
  // the good start.
  ConsoleContext failed;
  StartedConsole ended = StartConsole({"debug"}, startup([]() -> std::unique_ptr<db::Connection> {
                                        throw std::runtime_error("no data source");
                                      }),
                                      failed);
  h_.prompt.verify();
  EXPECT_EQ(ended.gMainForm, nullptr);
  EXPECT_EQ(ended.exitCode, 1);
  // No window at all may be left, and that includes the splash window.
  EXPECT_EQ(visibleWindows(), 0);
  // The "debug" argument has taken effect although the start failed, so arguments are handled
  // before the database is opened.
  EXPECT_TRUE(failed.gDebugMode);

  StartedConsole running =
      StartConsole({}, startup([this] { return source_.connect(); }), context_);
  ASSERT_NE(running.gMainForm, nullptr);
  EXPECT_TRUE(running.gMainForm->isVisible());
  EXPECT_EQ(visibleWindows(), 1) << "the splash window is closed";
  EXPECT_EQ(context_.gInstallPath, install.path().string());
  EXPECT_FALSE(context_.gDebugMode);
  running.gMainForm->close();
}

// The Systems and All Traps windows open at the main window's first activation; a main window
// shown but not made active (no window manager, or one that prevents focus stealing) opens them
// a moment after it is shown. Either way they open once.
TEST_F(FrmMainTest, TheStartupWindowsOpenOnceActivatedOrAMomentAfterTheFirstShow) {
  // The two passes take the two ways to the same result: an activation that comes before the
  // timer, and the timer running out with no activation.
  for (bool activated : {false, true}) {
    SCOPED_TRACE(activated ? "activated" : "shown without activation");
    auto main = make();
    int opened = 0;
    // The factory only counts its calls. It returns null, so no Systems window is created and the
    // count alone tells how often the opening ran.
    main->setSystemsWindowFactory([&opened](MainWindow&) -> SystemsWindow* {
      ++opened;
      return nullptr;
    });
    ASSERT_TRUE(main->load());
    EXPECT_FALSE(h_.timers.isRunning("tmrStartupWindows")) << "before the first show";
    main->show();
    ASSERT_TRUE(h_.timers.isRunning("tmrStartupWindows"));
    if (activated) {
      // The event is sent straight to the window, so the test does not depend on a window manager
      // granting it the focus.
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(main.get(), &activate);
      // Activation stops the timer as well as opening the windows; left running, it would come due
      // after they were already open.
      EXPECT_FALSE(h_.timers.isRunning("tmrStartupWindows"));
    } else {
      h_.timers.fire("tmrStartupWindows");
    }
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(h_.timers.isRunning("tmrStartupWindows"));
    // A further activation and a second show must neither open the windows again nor start the
    // timer again, so the count stays at 1.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main.get(), &activate);
    main->hide();
    main->show();
    EXPECT_FALSE(h_.timers.isRunning("tmrStartupWindows"));
    EXPECT_EQ(opened, 1);
    main->close();
  }
}

TEST_F(FrmMainTest, ScreenshotsOfTheMainWindowAndTheAboutBox) {
  // The version is stored before the window is made, and the about box below has to show it as
  // "Version: 2.1.0".
  ASSERT_TRUE(
      h_.registry.set(Hive::LocalMachine, kManagerKey, "KxVersion", reg::Value::String("2.1.0")));
  auto main = make();
  ASSERT_TRUE(main->load());
  main->show();
  ASSERT_TRUE(main->isMaximized());
  // A maximised window takes the size of the screen, so it is resized to give the picture the same
  // measures everywhere.
  main->resize(1280, 800);
  EXPECT_EQ(ui::testing::SaveScreenshot(*main, "KxConsole").filename(), "KxConsole-frmMain.png");

  // The handler is registered before the command is triggered, because it works on the about box
  // while that is open. Its click on OK is what closes the box.
  h_.dialogs.expect("frmAbout", [](QDialog& about) {
    FormDriver form(about);
    EXPECT_EQ(form.caption(), "Kestrion Manager Console ");
    EXPECT_EQ(form.text("freApplication"), "Kestrion Manager Console:");
    EXPECT_EQ(form.text("lblVersion"), "Version: 2.1.0");
    EXPECT_EQ(ui::testing::SaveScreenshot(about, "KxConsole").filename(), "KxConsole-frmAbout.png");
    form.click("cmdOK");
    EXPECT_EQ(about.result(), QDialog::Accepted);
  });
  action(*main, "mnuHelpAbout").trigger();
  // The checks inside the handler count only if it ran, which this call confirms.
  h_.dialogs.verify();
  main->close();

  // The splash window needs no services or context, so it is built and pictured on its own after
  // the main window has closed.
  FrmSplash splash;
  splash.show();
  EXPECT_EQ(ui::testing::SaveScreenshot(splash, "KxConsole").filename(), "KxConsole-frmSplash.png");
}

}  // namespace
}  // namespace cvd::console
