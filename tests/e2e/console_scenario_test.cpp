// The trap manager as an operator uses it: the receiver service and the trap console on one
// event database. Traps sent with net-snmp's snmptrap show live in the Systems window and in
// a trap window chosen by criteria; a category made in the category manager turns them
// Critical; a filter hides one source; an alert made in the alert dialogs sends mail to
// aiosmtpd; acknowledging a row takes it out of the windows and the counts; closing the
// console with Yes acknowledges every row it showed. The console runs in this process over
// the real event feed of libKxsIns.so, driven through its windows' controls.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <numeric>
#include <set>

#include "console/common/kxsins_binding.h"
#include "console/shell/console_windows.h"
#include "console/shell/md_main.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_traps.h"
#include "libs/mail/tests/smtp_peers.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "ui/doubles/manual_clock.h"
#include "ui/doubles/manual_timers.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/scripted_dialogs.h"
#include "ui/widgets/mdi.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;
using ui::testing::FormDriver;

constexpr char kEnterprise[] = "1.3.6.1.4.1.8072.3.2.10";
// Severities by the Systems window's count columns: Critical first, Clear last.
using Counts = std::array<std::int32_t, console::kSeverityCount>;
constexpr Counts kOneClear{0, 0, 0, 0, 0, 1};
constexpr Counts kOneCritical{1, 0, 0, 0, 0, 0};

class ConsoleScenarioTest : public ReceiverServiceTest {
 protected:
  void TearDown() override {
    // A case that failed half way leaves the console open: its feed holds a connection to the
    // database that the base class drops.
    main_.reset();
    console::StopRecvEvents(KXSINS_LIBRARY);
    if (!IsSkipped()) {
      prompt_.verify();
      dialogs_.verify();
    }
    ReceiverServiceTest::TearDown();
  }

  ui::Services services() { return {prompt_, dialogs_, timers_, clock_, launcher_}; }

  // KxConsole's start on this machine's registry and the test's data source, as its main()
  // wires it, up to the first activation that opens the Systems and "All Traps " windows.
  void StartConsole() {
    console::ConsoleStartup startup{
        .checks = {.claimInstance = [] { return true; },
                   .activatePrevInstance = [] { return false; },
                   .isUserAdministrator = [] { return true; },
                   // The test keeps its own current folder; the folder must exist all the same.
                   .enterFolder =
                       [](const std::string& folder) {
                         return std::filesystem::is_directory(folder);
                       },
                   .closeSplash = {}},
        .services = services(),
        .registry = *registry_,
        .openDatabase = [this] { return source().connect(); },
        .stopRecvEvents = [] { return console::StopRecvEvents(KXSINS_LIBRARY); },
        .systemsWindow = [this](console::MainWindow& main) -> console::SystemsWindow* {
          return devices_ = new console::FrmDevices(
                     main, feed_, console::ClockSeconds(main.services().clock), [](char* buffer) {
                       return console::KxResolveSystemName(buffer, KXSINS_LIBRARY);
                     });
        },
        .trapWindow = [](console::MainWindow& main,
                         std::int32_t LoadStatus) -> console::TrapWindow* {
          auto* window = new console::FrmTraps(main);
          window->logic().LoadStatus = LoadStatus;
          return window;
        },
        .historyWindow = [](console::MainWindow& main) { console::OpenHistoryWindow(main); },
    };
    console::StartedConsole started = console::StartConsole({}, std::move(startup), context_);
    ASSERT_TRUE(started.gMainForm) << "exit code " << started.exitCode;
    main_ = std::move(started.gMainForm);
    windows_.emplace(*main_);
    main_->setConsoleDialogs(*windows_);
    main_->showNormal();
    main_->resize(1280, 860);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main_.get(), &activate);
    ASSERT_NE(devices_, nullptr);
    allTraps_ = TrapWindow("All Traps ");
    ASSERT_NE(allTraps_, nullptr);
  }

  console::FrmTraps* TrapWindow(const std::string& caption) {
    for (QMdiSubWindow* child : ui::FindChildWindows(main_->mdiArea(), "frmTraps"))
      if (child->widget()->windowTitle().toStdString() == caption)
        return static_cast<console::FrmTraps*>(child->widget());
    return nullptr;
  }
  // The captions of the trap windows, for failure messages.
  std::string TrapWindowCaptions() {
    std::string captions;
    for (QMdiSubWindow* child : ui::FindChildWindows(main_->mdiArea(), "frmTraps"))
      captions += "'" + child->widget()->windowTitle().toStdString() + "' ";
    return captions;
  }
  void Trigger(const char* command) {
    auto* action = main_->findChild<QAction*>(command);
    ASSERT_NE(action, nullptr) << command;
    action->trigger();
  }
  void Activate(QWidget& window) {
    main_->mdiArea().setActiveSubWindow(nullptr);
    main_->mdiArea().setActiveSubWindow(static_cast<QMdiSubWindow*>(window.parentWidget()));
  }

  // The Systems window's rows that count traps, by address.
  std::map<std::string, Counts> Systems() {
    std::map<std::string, Counts> rows;
    for (const console::SystemRow& row : devices_->systemRows())
      if (std::accumulate(row.counts.begin(), row.counts.end(), 0) > 0)
        rows[row.address] = row.counts;
    return rows;
  }
  // The source addresses of a trap window's rows, top to bottom.
  static std::vector<std::string> Sources(console::TrapListForm& window) {
    std::vector<std::string> sources;
    for (const console::TrapRow& row : window.logic().rows()) sources.push_back(row.SourceIP);
    return sources;
  }
  // Drains the live feed as the Systems window's 3-second timer does, until `done` holds: the
  // feed's own thread reads the table every 5 seconds.
  bool DrainUntil(const std::function<bool()>& done) {
    return WaitFor([&] {
      timers_.fire("tmrCheckTraps");
      QApplication::processEvents();
      return done();
    });
  }
  std::string FeedState() {
    auto newest = db().queryOne("SELECT MAX(EventTime) FROM EventTrap");
    return "PrevMaxTicks " + std::to_string(devices_->PrevMaxTicks()) + ", newest trap " +
           (newest->isNull(0) ? std::string("none") : std::to_string(newest->int32(0)));
  }
  std::int32_t StoredTraps() { return static_cast<std::int32_t>(Count("EventTrap")); }
  void SendLinkDown(const std::string& agent) {
    ASSERT_EQ(
        TrapV1({kEnterprise, agent, "2", "0", "", "1.3.6.1.2.1.2.2.1.8.0", "i", "2"}).exitCode, 0);
  }
  void SendColdStart(const std::string& agent) {
    ASSERT_EQ(TrapV1({kEnterprise, agent, "0", "0", ""}).exitCode, 0);
  }
  // A list window (filters, alerts) where the user adds one item (its dialog comes next),
  // then closes the list.
  void ExpectListAddingOne(const char* name, const std::string& step) {
    dialogs_.expect(name, [this, step](QDialog& list) {
      FormDriver form(list);
      form.click("cmdAdd");
      Shot(list, step);
      form.click("cmdOK");
    });
  }
  // Pictures go to build/screenshots/e2e-<step>-<form>.png; one engine's are enough.
  void Shot(QWidget& form, const std::string& step) {
    if (engine() == db::Engine::SQLite) ui::testing::SaveScreenshot(form, "e2e-" + step);
  }
  void ShotConsole(const std::string& step) {
    if (engine() != db::Engine::SQLite) return;
    Shot(*main_, step);
    Shot(*devices_, step);
    for (QMdiSubWindow* child : ui::FindChildWindows(main_->mdiArea(), "frmTraps")) {
      // Each trap window by its caption, so that two of them do not share a file.
      QWidget& form = *child->widget();
      const QString name = form.objectName();
      form.setObjectName(name + "-" + form.windowTitle().trimmed().replace(' ', '_'));
      Shot(form, step);
      form.setObjectName(name);
    }
  }

  ui::testing::ScriptedPrompt prompt_;
  ui::testing::ScriptedDialogs dialogs_;
  ui::testing::ManualTimers timers_;
  ui::testing::ManualClock clock_{std::chrono::system_clock::now()};
  ui::testing::RecordingLauncher launcher_;
  console::KxsInsEventFeed feed_{KXSINS_LIBRARY};
  console::ConsoleContext context_;
  std::unique_ptr<console::FrmMain> main_;
  std::optional<console::ConsoleWindows> windows_;
  console::FrmDevices* devices_ = nullptr;
  console::FrmTraps* allTraps_ = nullptr;
};

TEST_P(ConsoleScenarioTest, TrapsShowLiveAreCategorisedFilteredAlertedAndAcknowledged) {
  mail::testing::AiosmtpdPeer smtp("127.0.0.1", 25);
  StartReceiver();
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  EXPECT_TRUE(Systems().empty());
  EXPECT_TRUE(allTraps_->logic().rows().empty());
  ShotConsole("1-start");

  // A live window of link-down traps, chosen in its criteria dialog.
  dialogs_.expect("frmNewWindParams", [this](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtWindowName", "Links Down");
    form.click("optCustom");
    form.choose("cboGeneric", "linkDown");
    Shot(shown, "2-new-window");
    form.click("cmdOK");
  });
  Trigger("mnuFileNew");
  dialogs_.verify();
  console::FrmTraps* linksDown = TrapWindow("Links Down (Custom View)");
  ASSERT_NE(linksDown, nullptr) << TrapWindowCaptions();

  // Three traps from three systems reach the Systems window and the windows they match.
  SendLinkDown("10.1.1.1");
  SendLinkDown("10.1.1.2");
  SendColdStart("10.1.1.3");
  ASSERT_TRUE(WaitFor([this] { return StoredTraps() == 3; })) << Log();
  ASSERT_TRUE(DrainUntil([this] { return Systems().size() == 3; }));
  EXPECT_EQ(Systems(),
            (std::map<std::string, Counts>{
                {"10.1.1.1", kOneClear}, {"10.1.1.2", kOneClear}, {"10.1.1.3", kOneClear}}));
  EXPECT_EQ(Sources(*allTraps_), (std::vector<std::string>{"10.1.1.1", "10.1.1.2", "10.1.1.3"}));
  EXPECT_EQ(Sources(*linksDown), (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
  ASSERT_EQ(linksDown->logic().rows().size(), 2u);
  // A generic trap is named after its kind, then its enterprise and number (no MIB names it).
  EXPECT_EQ(linksDown->logic().rows()[0].TrapName, "linkDown (" + std::string(kEnterprise) + ".0)");
  EXPECT_EQ(linksDown->logic().rows()[0].VarBinds, "ifOperStatus=2(down)");
  EXPECT_EQ(FormDriver(*devices_).text("sbDevicesInfoPanel7"), "Total Traps: 3 ");
  ShotConsole("3-live");

  // A category that makes every link-down trap Critical, made in the manager's wizard.
  dialogs_.expect("frmCategories", [this](QDialog& manager) {
    FormDriver form(manager);
    dialogs_.expect("frmTrpCatWiz", [this](QDialog& wizard) {
      FormDriver w(wizard);
      w.type("txtCatName", "Links");
      w.control<QPlainTextEdit>("txtCatDescription").setPlainText("Lost links");
      Shot(wizard, "4-category-name");
      w.click("cmdNextFinish");
      w.choose("cboGeneric", "linkDown");
      w.choose("cboSeverity", "Critical");
      Shot(wizard, "4-category-criteria");
      w.click("cmdAdd");
      w.click("cmdNextFinish");
    });
    form.click("cmdCreateEvtGrp");
    EXPECT_EQ(form.text("lblTitle1"), "Links");
    Shot(manager, "4-category");
    form.click("cmdOK");
  });
  Trigger("mnuReportsCategories");
  dialogs_.verify();
  const std::map<std::string, Counts> critical{
      {"10.1.1.1", kOneCritical}, {"10.1.1.2", kOneCritical}, {"10.1.1.3", kOneClear}};
  ASSERT_TRUE(DrainUntil([&] { return Systems() == critical; })) << FeedState();
  for (const console::TrapRow& row : linksDown->logic().rows())
    EXPECT_EQ(row.severity(), 5) << row.SourceIP;
  EXPECT_EQ(FormDriver(*devices_).text("sbDevicesInfoPanel2"), "Critical Traps: 2 ");
  ShotConsole("4-critical");

  // A filter on 10.1.1.3 hides its stored trap and the one it sends next.
  ExpectListAddingOne("frmFilters", "5-filter");
  dialogs_.expect("frmFilterInfo", [this](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtSource", "10.1.1.3");
    Shot(shown, "5-filter");
    form.click("cmdOK");
  });
  Trigger("mnuOptionsFilters");
  dialogs_.verify();
  SendColdStart("10.1.1.3");
  ASSERT_TRUE(WaitFor([this] { return StoredTraps() == 4; })) << Log();
  // A filtered trap reaches no row; the feed's bound shows that it was delivered.
  auto filtered = db().queryOne(
      "SELECT EventTime, SequenceNumber FROM EventTrap WHERE Source = '10.1.1.3' "
      "ORDER BY SequenceNumber DESC");
  ASSERT_TRUE(DrainUntil([&] {
    return devices_->PrevMaxTicks() > filtered->int32(0) ||
           (devices_->PrevMaxTicks() == filtered->int32(0) &&
            devices_->PrevMaxSequence() >= filtered->int32(1));
  })) << FeedState();
  EXPECT_EQ(Systems(), (std::map<std::string, Counts>{{"10.1.1.1", kOneCritical},
                                                      {"10.1.1.2", kOneCritical}}));
  EXPECT_EQ(Sources(*allTraps_), (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
  ShotConsole("5-filtered");

  // An alert that mails each link-down trap; the receiver takes it up through the reload flag.
  ExpectListAddingOne("frmAlerts", "6-alert");
  dialogs_.expect("frmAlertCnfg", [this](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtAlertDesc", "Link down anywhere");
    form.choose("cboGeneric", "linkDown");
    form.click("chkEmail");
    Shot(shown, "6-alert");
    form.click("cmdOK");
  });
  dialogs_.expect("frmActions", [this](QDialog& shown) {
    FormDriver form(shown);
    form.control<QComboBox>("cboSMTPServer").setEditText("127.0.0.1");
    form.control<QComboBox>("cboEmailTo").setEditText("noc@example.test");
    form.type("txtEmailFrom", "kx@example.test");
    form.type("txtSubject", "Link lost");
    Shot(shown, "6-alert");
    form.click("cmdOK");
  });
  Trigger("mnuOptionsAlerts");
  dialogs_.verify();
  EXPECT_EQ(ActionUpdateFlag(), 1u);
  SendLinkDown("10.1.1.4");
  ASSERT_TRUE(WaitFor([&] { return !smtp.data(1).empty(); })) << Log();
  EXPECT_EQ(smtp.envelope(1), "kx@example.test\nnoc@example.test\n");
  EXPECT_THAT(smtp.data(1), HasSubstr("Subject: Alert from 10.1.1.4. Link lost"));
  EXPECT_THAT(smtp.data(1), HasSubstr("Agent: 10.1.1.4\r\n"));
  EXPECT_EQ(ActionUpdateFlag(), 0u);
  ASSERT_TRUE(DrainUntil([this] { return Systems().count("10.1.1.4") == 1; }));
  EXPECT_EQ(Systems()["10.1.1.4"], kOneCritical);
  EXPECT_EQ(Sources(*linksDown), (std::vector<std::string>{"10.1.1.1", "10.1.1.2", "10.1.1.4"}));

  // Acknowledging one row of the link-down window takes it out of every window and the counts.
  Activate(*linksDown);
  QTreeView& list = FormDriver(*linksDown).control<QTreeView>("lvTraps");
  list.selectionModel()->select(list.model()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const std::int32_t acknowledged = linksDown->logic().rows()[0].SequenceNumber;
  Trigger("mnuEditClearTrap");
  EXPECT_EQ(db().queryOne("SELECT EventAck FROM EventTrap WHERE SequenceNumber = ?", {acknowledged})
                ->int32(0),
            1);
  EXPECT_EQ(Sources(*linksDown), (std::vector<std::string>{"10.1.1.2", "10.1.1.4"}));
  EXPECT_EQ(Sources(*allTraps_), (std::vector<std::string>{"10.1.1.2", "10.1.1.4"}));
  EXPECT_EQ(Systems(), (std::map<std::string, Counts>{{"10.1.1.2", kOneCritical},
                                                      {"10.1.1.4", kOneCritical}}));
  timers_.fire("tmrCheckTraps");  // the status bar follows at the next tick
  EXPECT_EQ(FormDriver(*devices_).text("sbDevicesInfoPanel2"), "Critical Traps: 2 ");
  ShotConsole("7-acknowledged");

  // The Systems popup acknowledges every delivered trap of one system, the newest one (in the
  // live feed's boundary second) included.
  auto& systemList = FormDriver(*devices_).control<QTreeView>("lvDevices");
  const QModelIndexList found =
      systemList.model()->match(systemList.model()->index(0, console::kColumnIpAddress),
                                Qt::DisplayRole, "10.1.1.4", 1, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  systemList.setCurrentIndex(found[0]);
  emit main_->mnufrmDevicesPopUpMenu().aboutToShow();
  prompt_.expect({"Kestrion", "Do you want to acknowledge all traps for '10.1.1.4'?",
                  ui::Icon::Question, ui::Buttons::YesNo},
                 ui::Answer::Yes);
  Trigger("frmPopUpMenuClearTraps");
  prompt_.verify();
  EXPECT_EQ(
      db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE Source = '10.1.1.4' AND EventAck = 0")
          ->int64(0),
      0);
  EXPECT_EQ(Sources(*allTraps_), std::vector<std::string>{"10.1.1.2"});

  // One more trap, mailed and shown live, now the newest.
  SendLinkDown("10.1.1.5");
  ASSERT_TRUE(WaitFor([&] { return !smtp.data(2).empty(); })) << Log();
  EXPECT_THAT(smtp.data(2), HasSubstr("Subject: Alert from 10.1.1.5. Link lost"));
  ASSERT_TRUE(DrainUntil([this] { return Systems().count("10.1.1.5") == 1; }));
  EXPECT_EQ(Sources(*allTraps_), (std::vector<std::string>{"10.1.1.2", "10.1.1.5"}));

  // Closing with Yes acknowledges every row the console showed; the new systems are stored.
  std::set<std::int32_t> shown;
  for (const console::TrapRow& row : allTraps_->logic().rows()) shown.insert(row.SequenceNumber);
  ASSERT_EQ(shown.size(), 2u);
  prompt_.expect({"Kestrion", console::kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                 ui::Answer::Yes);
  EXPECT_TRUE(main_->close());
  prompt_.verify();
  for (std::int32_t sequence : shown)
    EXPECT_EQ(db().queryOne("SELECT EventAck FROM EventTrap WHERE SequenceNumber = ?", {sequence})
                  ->int32(0),
              1)
        << sequence;
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0")->int64(0), 0)
      << "every trap was delivered before the close";
  for (const char* address : {"10.1.1.1", "10.1.1.2", "10.1.1.4", "10.1.1.5"})
    EXPECT_TRUE(db().queryOne("SELECT System_Name FROM System_Table WHERE IP_Address = ?",
                              {std::string(address)}))
        << address;
}

CVD_DB_TEST_ON_ALL_ENGINES(ConsoleScenarioTest);

}  // namespace
}  // namespace cvd::e2e
