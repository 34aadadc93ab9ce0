// The MIB compiler window as a person works it, offscreen, on the real library and mosy in a
// program folder of its own: compile, save, start again, recompile, find, the splitters, the
// about box, and a picture of each view and dialog.
#include "mib/oidscope/frm_main.h"
#include "mib/oidscope/dialogs_logic.h"
#include "mib/oidscope/frm_about.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include "mib/oidscope/tests/scope_fixture.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/twips.h"

namespace cvd::oidscope::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ui::testing::FormDriver;

const std::vector<std::string> kIfMibChain = {"SNMPv2-SMI", "SNMPv2-TC",      "SNMPv2-CONF",
                                              "SNMPv2-MIB", "IANAifType-MIB", "IF-MIB"};

// The window's boxes go to the scripted prompt; each is also noted with the status line the
// window showed while it was open.
class StatusAtBoxes : public ui::Prompt {
 public:
  StatusAtBoxes(ui::Prompt& inner, std::function<std::string()> status)
      : inner_(inner), status_(std::move(status)) {}
  ui::Answer show(const Message& message) override {
    seen.push_back(message.text.substr(0, message.text.find('\r')) + " | " + status_());
    return inner_.show(message);
  }
  std::optional<std::string> input(const ui::InputRequest& request) override {
    return inner_.input(request);
  }
  std::vector<std::string> seen;

 private:
  ui::Prompt& inner_;
  std::function<std::string()> status_;
};

class FrmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ScopeFolder::Base("SNMPv2-SMI")))
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
  }
  void TearDown() override {
    window.reset();
    library.reset();
    h.prompt.verify();
    h.dialogs.verify();
  }

  void open() {
    window.reset();
    library.reset();
    library = std::make_unique<BoundOidForge>(boxes, OIDFORGE_LIBRARY);
    ui::Services services{boxes, h.dialogs, h.timers, h.clock, h.launcher};
    window = std::make_unique<FrmMain>(services, *library, folder.registry().registry(),
                                       folder.folder());
    window->start();
  }
  QAction& action(const char* name) { return *window->findChild<QAction*>(name); }
  QTreeView& list(const char* name) { return *window->findChild<QTreeView*>(name); }
  std::vector<std::string> column(const char* name, int col = 0) {
    QAbstractItemModel* model = list(name).model();
    std::vector<std::string> texts;
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, col).data().toString().toStdString());
    return texts;
  }
  std::string current(const char* name) {
    return list(name).currentIndex().data().toString().toStdString();
  }
  std::string status() {
    return window ? window->statusBar()->currentMessage().toStdString() : std::string();
  }

  // File > New on the file, through the open-file dialog; Yes to the question given, then
  // the box `after` when given.
  void compile(const std::string& file, const Message& question,
               std::optional<Message> after = std::nullopt) {
    h.dialogs.expect("dlgCD", [file](QDialog& dialog) {
      auto& chooser = static_cast<QFileDialog&>(dialog);
      EXPECT_EQ(chooser.windowTitle(), "Open MIB file");
      EXPECT_TRUE(chooser.nameFilters().value(0).contains("*.mib"));
      EXPECT_EQ(chooser.nameFilters().value(1), "All files (*.*)");
      chooser.selectFile(QString::fromStdString(file));
      static_cast<QDialog&>(chooser).accept();  // as the Open button does
    });
    h.prompt.expect(question, Answer::Yes);
    if (after) h.prompt.expect(*after);
    action("New").trigger();
  }
  void compileNew(const std::string& file) { compile(file, ScopeFolder::Proceed(file)); }
  void find(int option, const std::string& text) {
    static const char* const kOptions[] = {"optModule", "optOid", "optId", "optTraps"};
    h.dialogs.expect("frmFind", [option, text](QDialog& dialog) {
      FormDriver form(dialog);
      form.click(kOptions[option - 1]);
      form.type("txtStr", text);
      form.click("cmdOk");
    });
    action("Find").trigger();
  }

  ScopeFolder folder;
  ui::testing::WindowHarness h;
  StatusAtBoxes boxes{h.prompt, [this] { return status(); }};
  std::unique_ptr<BoundOidForge> library;
  std::unique_ptr<FrmMain> window;
};

TEST_F(FrmMainTest, CompileSaveStartAgainAndRecompileABrokenVersion) {
  open();
  EXPECT_EQ(window->windowTitle(), "DorIrevodoz");
  EXPECT_TRUE(column("lstModules").empty());
  EXPECT_EQ(status(), "Status: Ready");

  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  const std::string good = folder.write("scope.mib", kScopeMib);
  compileNew(good);
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(current("lstModules"), "CVD-SCOPE-MIB");
  EXPECT_EQ(FormDriver(*window).text("lblDetails"), "Details of CVD-SCOPE-MIB");
  EXPECT_THAT(column("lstDetails"), Contains("cvdScopeAlarm "));
  EXPECT_EQ(column("lstErrors").back(), "");

  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  action("Save").trigger();
  EXPECT_EQ(column("lstErrors").back(), " ");
  ASSERT_TRUE(fs::exists(folder.store()));
  const std::string saved = ScopeFolder::Read(folder.store());
  EXPECT_TRUE(window->close());  // nothing unsaved: no question

  open();
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  action("mnuViewTraps").trigger();
  EXPECT_THAT(column("lstModules"), ElementsAre("All Traps"));
  EXPECT_THAT(column("lstDetails"), ElementsAre("cvdScopeAlarm "));
  EXPECT_TRUE(action("mnuViewTraps").isChecked());
  EXPECT_FALSE(action("mnuViewMibs").isChecked());
  action("mnuViewMibs").trigger();

  // The broken version fails in the store's compiler: the module comes back.
  const std::string broken = folder.write("scope-broken.mib", kScopeMib);
  compile(broken, ScopeFolder::Recompile("CVD-SCOPE-MIB"),
          Message{"Mib Compiler", "Error during compilation. Please check the log.", Icon::None});
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(status(), "Status: Ready");

  h.prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(ScopeFolder::Read(folder.store()), saved);
  open();
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
}

// Another program holds the store's writers' lock (flock from a terminal) while File > Save
// waits for it: the window goes on painting meanwhile, as it does while a hand-off is waited
// for, and neither closes nor starts a command of its own; once the lock is let go, the save
// goes through.
TEST_F(FrmMainTest, TheWindowPaintsWhileASaveWaitsForTheStoreLock) {
  open();
  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  action("Save").trigger();
  compileNew(ScopeFolder::Base("SNMPv2-TC"));

  struct HeldLock {
    int fd = -1;
    void release() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    ~HeldLock() { release(); }
  } other{::open((folder.folder() / "mymibs.bin.lock").c_str(), O_RDONLY | O_CLOEXEC)};
  ASSERT_EQ(::flock(other.fd, LOCK_EX), 0);

  // What happens meanwhile is run by the window's event loop, as painting is.
  QWidget& errors = *list("lstErrors").viewport();
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } paints;
  errors.installEventFilter(&paints);
  QObject meanwhile;
  bool ranMeanwhile = false, closed = true;
  std::string statusMeanwhile, statusAfterFocus;
  int paintsMeanwhile = 0;
  QMetaObject::invokeMethod(
      &meanwhile,
      [&] {
        ranMeanwhile = true;
        statusMeanwhile = status();
        closed = window->close();
        QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&list("lstModules"), &focus);
        statusAfterFocus = status();
        EXPECT_FALSE(ui::testing::SaveScreenshot(*window, "oidscope-waiting").empty());
        paints.count = 0;
        errors.update();
        QMetaObject::invokeMethod(
            &meanwhile,
            [&] {
              paintsMeanwhile = paints.count;
              other.release();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  action("Save").trigger();

  EXPECT_TRUE(ranMeanwhile);
  EXPECT_EQ(statusMeanwhile, "Status: Saving");
  EXPECT_FALSE(closed);
  EXPECT_EQ(statusAfterFocus, "Status: Saving") << "a command ran while the save waited";
  EXPECT_GT(paintsMeanwhile, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(column("lstErrors").back(), " ");
  EXPECT_EQ(column("lstErrors")[column("lstErrors").size() - 2], "Saved successfully");
  EXPECT_EQ(status(), "Status: Ready");
  EXPECT_TRUE(window->close());  // saved: no question
}

TEST_F(FrmMainTest, FindsByOidAndByMixedCaseIdentifierWithFindNext) {
  open();
  for (const std::string& module : kIfMibChain) compileNew(ScopeFolder::Base(module));

  find(kFindOid, "1.3.6.1.2.1.2.2.1.8");
  EXPECT_EQ(current("lstModules"), "IF-MIB");
  EXPECT_EQ(current("lstDetails"), "ifOperStatus ");
  EXPECT_EQ(status(), "Status: Ready");
  // An instance as a trap carries it.
  find(kFindOid, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(current("lstModules"), "SNMPv2-MIB");
  EXPECT_EQ(current("lstDetails"), "sysUpTime ");

  find(kFindId, "iFhCoUtM");
  EXPECT_EQ(current("lstDetails"), "ifHCOutMulticastPkts ");
  find(kFindId, "IfHcOuT");
  EXPECT_EQ(current("lstDetails"), "ifHCOutOctets ");
  action("mnuToolsFindNext").trigger();  // F3
  EXPECT_EQ(current("lstDetails"), "ifHCOutUcastPkts ");
  action("mnuToolsFindNext").trigger();
  EXPECT_EQ(current("lstDetails"), "ifHCOutMulticastPkts ");

  // A view change forgets the text: Find Next asks for one.
  action("mnuViewTraps").trigger();
  h.dialogs.expect("frmFind", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_FALSE(form.control<QWidget>("optId").isEnabled());
    EXPECT_TRUE(form.control<QWidget>("optTraps").isEnabled());
    form.type("txtStr", "LINKUP");
    form.click("cmdOk");
  });
  action("mnuToolsFindNext").trigger();
  EXPECT_EQ(current("lstDetails"), "linkUp ");
}

// A drag of a splitter handle by the mouse, `by` pixels down or right; `held` runs while the
// button is still down.
void Drag(QSplitter& splitter, int by, const std::function<void()>& held = {}) {
  QWidget* handle = splitter.handle(1);
  QPoint from = handle->rect().center();
  QPoint to = from + (splitter.orientation() == Qt::Vertical ? QPoint(0, by) : QPoint(by, 0));
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, handle->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  if (held) held();
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST_F(FrmMainTest, SplittersStopAtTheirLimits) {
  open();
  QApplication::processEvents();
  auto& across = *window->findChild<QSplitter*>("imgVSplit");
  auto& upright = *window->findChild<QSplitter*>("imgHSplit");
  auto twipsX = [&](int px) { return ui::PixelsToTwipsX(*window, px); };
  auto twipsY = [&](int px) { return ui::PixelsToTwipsY(*window, px); };

  // A small drag moves; a drag far past a limit leaves every list at least at its limit.
  struct Case {
    QSplitter* splitter;
    int by;
  } cases[] = {{&across, 20},   {&across, -2000},  {&across, 2000},
               {&upright, -20}, {&upright, -2000}, {&upright, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.splitter->objectName().toStdString() + " by " + std::to_string(c.by));
    QList<int> before = c.splitter->sizes();
    Drag(*c.splitter, c.by, [&] { EXPECT_EQ(status(), "Status: Resizing"); });
    QList<int> after = c.splitter->sizes();
    if (std::abs(c.by) < 100) {
      EXPECT_EQ(after[0], before[0] + c.by);
    }
    EXPECT_GE(twipsX(across.sizes()[0]), kMinListWidth);
    EXPECT_GE(twipsX(across.sizes()[1]), kMinListWidth);
    EXPECT_GE(twipsY(upright.sizes()[0]), kMinModulesHeight);
    EXPECT_GE(twipsY(upright.sizes()[1]), kMinErrorsHeight);
    EXPECT_EQ(status(), "Status: Ready");
  }
}

// "Version " and the major, minor and revision numbers of the program's own version note,
// whatever version of the trap manager the registry records.
std::string OwnVersionLine() {
  std::string version = CVD_FILE_VERSION;  // major.minor.build.revision
  std::size_t build = version.find('.', version.find('.') + 1);
  std::size_t revision = version.rfind('.');
  return "Version " + version.substr(0, build) + version.substr(revision);
}

TEST_F(FrmMainTest, AboutAndSplashShowTheProgramsOwnVersion) {
  ASSERT_TRUE(folder.registry().set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                                    "KxVersion", reg::Value::String("4.2.7")));
  open();
  h.dialogs.expect("frmAbout", [this](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Mib Compiler");
    EXPECT_EQ(form.text("lblTitle"), "Mib Compiler");
    EXPECT_EQ(form.text("lblVersion"), OwnVersionLine());
    EXPECT_EQ(status(), "Status: About");
    ui::testing::SaveScreenshot(dialog, "oidscope");
    h.prompt.expect({"Mib Compiler", kContactInfo, Icon::None});
    form.click("cmdConInfo");
    form.click("cmdOK");
  });
  action("mnuHelpAbout").trigger();
  EXPECT_EQ(status(), "Status: Ready");

  // The splash of the start, closed once the window showed.
  int splashes = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != "frmSplash") continue;
    ++splashes;
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(FormDriver(*top).text("lblVersion"), OwnVersionLine());
    ui::testing::SaveScreenshot(*top, "oidscope");
  }
  EXPECT_EQ(splashes, 1);
}

// The status line names what runs while a box or the Find dialog is open and while a splitter
// is dragged (the drags: SplittersStopAtTheirLimits).
TEST_F(FrmMainTest, TheStatusLineShowsSearchAndHelpWhileTheyRun) {
  open();
  h.prompt.expect({"Nothing to search", "There are no modules.", Icon::Information});
  action("Find").trigger();
  EXPECT_EQ(status(), "Status: Ready");

  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  h.dialogs.expect("frmFind", [this](QDialog& dialog) {
    EXPECT_EQ(status(), "Status: Search");
    FormDriver(dialog).click("cmdCancel");
  });
  action("mnuToolsFind").trigger();
  EXPECT_EQ(status(), "Status: Ready");

  h.prompt.expect({"Help", ScopeFolder::HelpText(), Icon::Information});
  action("mnuHelpContents").trigger();  // F1
  EXPECT_EQ(status(), "Status: Ready");
  EXPECT_THAT(boxes.seen, ElementsAre("There are no modules. | Status: Search",
                                      "Do you want to compile '" + ScopeFolder::Base("SNMPv2-SMI") +
                                          "' | Status: Compiling",
                                      "Mib Compiler | Status: Help"));
}

// The date and time panels stand beside the status line and follow the clock when its timer
// fires; the status line keeps its own text.
TEST_F(FrmMainTest, TheStatusBarShowsTheDateAndTimeOfTheClock) {
  UtcZone utc;
  open();  // the harness's clock stands at 2026-01-01 00:00:00 UTC
  FormDriver form(*window);
  EXPECT_EQ(form.text("sbDate"), "01/01/2026");
  EXPECT_EQ(form.text("sbTime"), "00:00");
  EXPECT_TRUE(h.timers.isRunning("tmrStatusClock"));
  EXPECT_EQ(h.timers.find("tmrStatusClock")->interval(), std::chrono::milliseconds(1000));

  h.clock.advance(std::chrono::hours(25) + std::chrono::minutes(7));
  EXPECT_EQ(form.text("sbTime"), "00:00");  // nothing moves before the timer fires
  h.timers.fire("tmrStatusClock");
  EXPECT_EQ(form.text("sbDate"), "01/02/2026");
  EXPECT_EQ(form.text("sbTime"), "01:07");
  EXPECT_EQ(status(), "Status: Ready");
}

// Every column of the Details list is wide enough for its header and its texts at the
// window's first size and after a resize; a Compile Errors line longer than the list can be
// scrolled to and shows whole as a tooltip.
TEST_F(FrmMainTest, ListColumnsShowTheirTextsAtEverySize) {
  open();
  for (const std::string& module : kIfMibChain) compileNew(ScopeFolder::Base(module));
  auto textsShow = [&](const char* name, int columns) {
    QTreeView& view = list(name);
    for (int column = 0; column < columns; ++column) {
      SCOPED_TRACE(std::string(name) + " column " + std::to_string(column));
      EXPECT_GE(view.header()->sectionSize(column),
                static_cast<QAbstractItemView&>(view).sizeHintForColumn(column));
      EXPECT_GE(view.header()->sectionSize(column), view.header()->sectionSizeHint(column));
    }
  };
  auto shown = [&] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  shown();
  textsShow("lstDetails", 5);  // Description takes what is left
  // Each column keeps at least its share of the list's width.
  auto widthFollowsTheList = [&] {
    QTreeView& view = list("lstDetails");
    int w = ui::PixelsToTwipsX(view, view.width());
    EXPECT_GE(view.header()->sectionSize(0), ui::TwipsToPixelsX(view, w / 5 + 500) - 1);
  };
  widthFollowsTheList();
  QTreeView& errors = list("lstErrors");
  int widest = 0;
  for (int row = 0; row < errors.model()->rowCount(); ++row) {
    QModelIndex index = errors.model()->index(row, 0);
    EXPECT_EQ(index.data(Qt::ToolTipRole), index.data(Qt::DisplayRole));
    widest = std::max(widest, errors.sizeHintForIndex(index).width());
  }
  EXPECT_GT(widest, errors.viewport()->width());  // IF-MIB's warning is a long line
  EXPECT_GE(errors.header()->sectionSize(0), widest);
  EXPECT_GT(errors.horizontalScrollBar()->maximum(), 0);

  window->resize(1100, 650);
  shown();
  textsShow("lstDetails", 5);
  widthFollowsTheList();

  action("mnuViewTraps").trigger();
  shown();
  textsShow("lstDetails", 4);
  EXPECT_EQ(list("lstDetails").model()->headerData(2, Qt::Horizontal).toString(), "Enterprise Oid");
  h.prompt.expect(ScopeFolder::SaveAndExit(), Answer::No);
  EXPECT_TRUE(window->close());
}

TEST_F(FrmMainTest, PicturesOfBothViewsWithIfMib) {
  open();
  for (const std::string& module : kIfMibChain) compileNew(ScopeFolder::Base(module));
  EXPECT_EQ(current("lstModules"), "IF-MIB");
  EXPECT_EQ(column("lstDetails").front(), "iso ");
  list("lstDetails").setCurrentIndex(list("lstDetails").model()->index(0, 0));
  list("lstDetails").scrollTo(list("lstDetails").model()->index(40, 0));
  EXPECT_FALSE(ui::testing::SaveScreenshot(*window, "oidscope").empty());

  // The properties of a node.
  QModelIndex ifIndex;
  for (int row = 0; row < list("lstDetails").model()->rowCount(); ++row) {
    QModelIndex index = list("lstDetails").model()->index(row, 0);
    if (index.data().toString() == "ifIndex ") ifIndex = index;
  }
  ASSERT_TRUE(ifIndex.isValid());
  list("lstDetails").setCurrentIndex(ifIndex);
  h.dialogs.expect("frmDetails", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Details of node: ifIndex ");
    EXPECT_EQ(form.text("lblRegistration"), "Registration");
    EXPECT_EQ(form.text("lblTyp"), "integer ");
    EXPECT_FALSE(form.control<QWidget>("txtVar").isVisibleTo(&dialog));
    ui::testing::SaveScreenshot(dialog, "oidscope");
    form.click("cmdOk");
  });
  emit list("lstDetails").doubleClicked(ifIndex);

  action("mnuViewTraps").trigger();
  EXPECT_THAT(column("lstDetails"), Contains("linkDown "));
  EXPECT_THAT(column("lstDetails", 3), Contains(" (ifIndex, ifAdminStatus, ifOperStatus)"));
  list("lstDetails").setCurrentIndex(list("lstDetails").model()->index(0, 0));
  EXPECT_FALSE(ui::testing::SaveScreenshot(*window, "oidscope-traps").empty());

  h.dialogs.expect("frmFind", [](QDialog& dialog) {
    EXPECT_EQ(FormDriver(dialog).text("txtStr"), "");
    ui::testing::SaveScreenshot(dialog, "oidscope");
  });
  action("Find").trigger();

  // Unsaved compiles: the close asks, No drops them.
  h.prompt.expect(ScopeFolder::SaveAndExit(), Answer::No);
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(fs::exists(folder.store()));
}

}  // namespace
}  // namespace cvd::oidscope::testing
