/*
 * Builds the main frame and carries it from loading to closing. Once constructed, it takes its
 * window factories and dialogs through setters; the first activation, or a timer started by an
 * earlier show event, then opens the start-up child windows, at most once. Child windows reach
 * commands, arrangement and shared state through the overridden methods, while systems_ keeps the
 * Systems window at hand until closing. closeEvent() hands the system rows and the placement to
 * logic_ in a fixed order around the closing of the children.
 */
#include "console/shell/frm_main.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "console/settings/console_names.h"
#include "console/shell/frm_about.h"
#include "console/shell/frm_config.h"
#include "console/shell/startup_logic.h"
#include "console/shell/ui_frm_main.h"
#include "ui/widgets/mdi.h"
#include "ui/widgets/placement.h"

namespace cvd::console {

namespace {

// How long a main window shown without becoming active waits before it opens its start-up
// windows all the same.
constexpr std::chrono::milliseconds kStartupWindowsDelay{500};
// The widest a window's name is shown in the Window menu, in pixels.
constexpr int kWindowListWidth = 400;

}  // namespace

// registry_ is declared before logic_, so it takes its copy before the parameter is moved away;
// swapping those two members would copy a moved-from registry. dialogs_ starts at unavailable_, so
// the pointer is valid before setConsoleDialogs() is called.
FrmMain::FrmMain(ui::Services services, reg::Registry registry, ConsoleContext& context,
                 DebugLog debugLog, OpenDatabaseFn openDatabase, StopRecvEventsFn stopRecvEvents,
                 QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::FrmMain>()),
      services_(services),
      registry_(registry),
      context_(context),
      logic_(std::move(registry), context, services.prompt, std::move(debugLog),
             std::move(openDatabase), std::move(stopRecvEvents)),
      imlSeverity_(SeverityImages()),
      dlgCommonDialog_(new QFileDialog(this)),
      frmWait_(std::make_unique<ui::BusyBox>(this)),
      unavailable_(services.prompt),
      dialogs_(&unavailable_),
      import_(BoundExImImport()) {
  ui_->setupUi(this);
  dlgCommonDialog_->setObjectName("dlgCommonDialog");
  for (int index = 0; index < kToolbarButtons; ++index) {
    // The layout must hold tbToolbar_0 to tbToolbar_5, since the result is used without a null
    // test; the button's "key" property selects its icon.
    auto* button = findChild<QToolButton*>(QString("tbToolbar_%1").arg(index));
    button->setIcon(ToolbarIcon(button->property("key").toString()));
  }
  wireCommands();
  // The trap commands act on an active trap window: off until one is active, and off again
  // whenever the active child is another window or none (the last trap window closed, the
  // Systems window minimised).
  enableTrapCommands(false, false);
  connect(ui_->mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
    const QWidget* form = child ? child->widget() : nullptr;
    // Only switches off: for a trap or report window the state is left to whoever calls
    // enableTrapCommands().
    if (!form || (form->objectName() != "frmTraps" && form->objectName() != "frmReport"))
      enableTrapCommands(false, false);
  });
  tmrStartupWindows_ = services_.timers.create("tmrStartupWindows");
  tmrStartupWindows_->setInterval(kStartupWindowsDelay);
  tmrStartupWindows_->onTimeout([this] { firstActivation(); });
}

FrmMain::~FrmMain() = default;

QMdiArea& FrmMain::mdiArea() const { return *ui_->mdiArea; }

bool FrmMain::load() {
  // A page given through setHelpPage() before load() is kept.
  if (helpPage_.empty()) helpPage_ = std::filesystem::path(context_.gInstallPath) / kHelpPage;
  applyPlacement(ReadMainPlacement(registry_));
  setWindowTitle(kMainCaption);
  return logic_.load();
}

void FrmMain::applyPlacement(const MainPlacement& stored) {
  ui::SetGeometryTwips(*this, {stored.left, stored.top, stored.width, stored.height});
  ui::SetWindowState(*this, stored.state);
}

MainPlacement FrmMain::placement() const {
  ui::TwipsRect normal = ui::GeometryTwips(*this);
  return {normal.left, normal.top, normal.width, normal.height, ui::WindowState(*this)};
}

void FrmMain::ShowBusy(const QString& text) { frmWait_->showBusy(text); }

void FrmMain::ShowFree() { frmWait_->showFree(); }

bool FrmMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) firstActivation();
  // Only starts the timer; an activation may still come first, and firstActivation() then stops
  // it.
  if (event->type() == QEvent::Show && !activated_) tmrStartupWindows_->setEnabled(true);
  return QMainWindow::event(event);
}

void FrmMain::firstActivation() {
  tmrStartupWindows_->setEnabled(false);
  if (activated_) return;
  // Set before the windows open, so that an activation event arriving meanwhile cannot open a
  // second set.
  activated_ = true;
  OpenStartupWindows();
}

void FrmMain::OpenStartupWindows() {
  // Either factory may be unset or return null, and only that window is then skipped.
  TrapWindow* allTraps = trapFactory_ ? trapFactory_(*this, kAllTrapsWindow) : nullptr;
  if (factory_) systems_ = factory_(*this);
  if (allTraps) {
    allTraps->form().setWindowTitle(kAllTrapsCaption);
    QMdiSubWindow* child =
        ui::ShowChildWindow(*ui_->mdiArea, allTraps->form(), imlSeverity_[0].icon);
    child->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (systems_) {
    systems_->form().setWindowTitle("Systems");
    QMdiSubWindow* child =
        ui::ShowChildWindow(*ui_->mdiArea, systems_->form(), imlSeverity_[0].icon);
    ui::SendToBack(*child);
  }
  // Both windows are arranged before either Custom_Activate() runs, the Systems window's first.
  arrange(context_.gArrangeMode);
  if (systems_) systems_->Custom_Activate();
  if (allTraps) allTraps->Custom_Activate();
}

void FrmMain::enableTrapCommands(bool enabled, bool acknowledge) {
  for (QAction* command :
       {ui_->mnuFilePrint, ui_->mnuViewTrapDetails, ui_->mnuViewWindowProperties})
    command->setEnabled(enabled);
  // With (true, false) printing and details are enabled but this command is not; (false, true)
  // leaves it off as well.
  ui_->mnuEditClearTrap->setEnabled(enabled && acknowledge);
  ui_->tbToolbar_0->setEnabled(enabled);
}

QMenu& FrmMain::mnufrmTrapsPopUpMenu() const { return *ui_->mnufrmTrapsPopUpMenu; }

void FrmMain::enableTrapPopup(bool details, bool acknowledge) {
  ui_->mnuPopUpMenuTrapDetails->setEnabled(details);
  ui_->mnuPopUpMenuClearTrap->setEnabled(acknowledge);
}

QMenu& FrmMain::mnufrmDevicesPopUpMenu() const { return *ui_->mnufrmDevicesPopUpMenu; }

void FrmMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  // Later close events are accepted without repeating the unload.
  closed_ = true;
  // Taken before the children close, although unload() receives it last.
  MainPlacement current = placement();
  std::vector<SystemRow> systems;
  if (systems_) {
    // The timers stop before the rows are copied, so that they do not fire while queryUnload()
    // works on the copy.
    systems_->stopTimers();
    systems = systems_->systemRows();
  }
  logic_.queryUnload(systems, *this);
  // Puts the rows back as queryUnload() left them, while the Systems window is still open.
  if (systems_) systems_->setSystemRows(systems);
  ui_->mdiArea->closeAllSubWindows();
  // Cleared so that systemsWindow() no longer returns a window that has been closed.
  systems_ = nullptr;
  logic_.unload(current, *this);
  event->accept();
}

void FrmMain::arrange(int mode) {
  for (QMdiSubWindow* systems : ui::FindChildWindows(*ui_->mdiArea, "frmDevices"))
    ui::SendToBack(*systems);
  ui::Arrange(*ui_->mdiArea, static_cast<ui::Arrangement>(mode));
  // Remembered so that toggleToolbar() can repeat the same arrangement.
  context_.gArrangeMode = static_cast<std::int16_t>(mode);
}

void FrmMain::toggleToolbar() {
  // The check mark flips with the trigger itself.
  ui_->picToolbar->setVisible(ui_->mnuViewToolbar->isChecked());
  arrange(context_.gArrangeMode);
}

void FrmMain::closeTrapWindows() {
  auto children = ui::ChildWindows(*ui_->mdiArea);
  // Goes from the last child in the list to the first. The Systems window, named frmDevices,
  // matches neither name and stays open.
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    QWidget* form = (*child)->widget();
    if (form && (form->objectName() == "frmTraps" || form->objectName() == "frmReport"))
      (*child)->close();
  }
}

void FrmMain::showAbout() {
  FrmAbout about(registry_, windowTitle(), this);
  services_.dialogs.run(about);
}

void FrmMain::showConfiguration() {
  // The dialog works on the shared context, so a limit saved with OK is at once the one the main
  // window holds.
  FrmConfig config(services_, registry_, context_, this);
  services_.dialogs.run(config);
}

void FrmMain::fillWindowList() {
  // The separator is in windowList_ too and goes with the entries. deleteLater() puts the deletion
  // off until control is back in the event loop, in case an entry's own signal is still being
  // handled.
  for (QAction* entry : windowList_) {
    ui_->mnuWindow->removeAction(entry);
    entry->deleteLater();
  }
  windowList_.clear();
  auto children = ui::ChildWindows(*ui_->mdiArea);
  // Three child windows give four items in windowList_, the separator first; with no children
  // nothing is added.
  if (!children.empty()) windowList_.append(ui_->mnuWindow->addSeparator());
  QMdiSubWindow* active = ui_->mdiArea->activeSubWindow();
  for (QMdiSubWindow* child : children) {
    // A long name is shortened in the middle so the menu keeps a usable width.
    QAction* entry = ui_->mnuWindow->addAction(ui_->mnuWindow->fontMetrics().elidedText(
        child->windowTitle(), Qt::ElideMiddle, kWindowListWidth));
    entry->setCheckable(true);
    entry->setChecked(child == active);
    // With the area as context object, Qt drops the connection if the area is destroyed first.
    connect(entry, &QAction::triggered, ui_->mdiArea,
            [area = ui_->mdiArea, child] { area->setActiveSubWindow(child); });
    windowList_.append(entry);
  }
}

}  // namespace cvd::console
