// The commands of the main window's menus, popups and toolbar: each finds the child windows
// it acts on and hands the decisions to the command layer (main_commands.h).
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

#include "console/common/trap_acknowledgement.h"
#include "console/settings/console_names.h"
#include "console/shell/frm_main.h"
#include "console/shell/ui_frm_main.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/mdi.h"

namespace cvd::console {

namespace {

// The extension must match the "*.cvdcat" placeholder that importCategories puts in the dialog and
// tests for afterwards.
constexpr const char* kImportFilter = "Corvida Group Files (*.cvdcat)";

// Tells the children apart by object name alone, so renaming a form's object changes which
// commands may act on it. A null form gives None. A form with a name other than the two tested
// counts as Systems, and RefusalFor turns down every trap window command for it.
ActiveChild KindOf(const QWidget* form) {
  if (!form) return ActiveChild::None;
  if (form->objectName() == "frmTraps") return ActiveChild::LiveTraps;
  if (form->objectName() == "frmReport") return ActiveChild::History;
  return ActiveChild::Systems;
}

}  // namespace

// Connects each command once, so it has to run after the form's controls exist and must not run
// twice, or a click would carry out its command twice. A menu entry and its popup twin share one
// handler and so cannot drift apart.
void FrmMain::wireCommands() {
  Ui::FrmMain& u = *ui_;
  // With this window as the receiver, Qt drops the connection when the window is destroyed, so a
  // handler cannot run on a dead window.
  auto on = [this](QAction* command, auto handler) {
    connect(command, &QAction::triggered, this, handler);
  };
  on(u.mnuFileExit, [this] { close(); });
  on(u.mnuFileNew, [this] { newTrapWindow(); });
  on(u.mnuWindowNewWindow, [this] { newTrapWindow(); });
  on(u.mnuFilePrint,
     [this] { onActiveTrapWindow(TrapWindowCommand::PrintPreview, &TrapWindow::Printable); });
  on(u.mnuEditRenameWindow, [this] { renameWindow(); });
  on(u.mnuEditClearTrap, [this] { mnuEditClearTrap_Click(); });
  on(u.mnuPopUpMenuClearTrap, [this] { mnuEditClearTrap_Click(); });
  on(u.mnuViewToolbar, [this] { toggleToolbar(); });
  for (QAction* details : {u.mnuViewTrapDetails, u.mnuPopUpMenuTrapDetails})
    on(details,
       [this] { onActiveTrapWindow(TrapWindowCommand::TrapDetails, &TrapWindow::ShowTrapDetail); });
  for (QAction* properties : {u.mnuViewWindowProperties, u.mnuPopUpMenuWindowProperties})
    on(properties, [this] {
      onActiveTrapWindow(TrapWindowCommand::WindowProperties, &TrapWindow::ShowWindowParameters);
    });
  on(u.mnuOptionsFilters, [this] { dialogs_->openFilters(*this); });
  on(u.mnuOptionsAlerts, [this] { dialogs_->openAlerts(*this); });
  on(u.mnuOptionsConfiguration, [this] { showConfiguration(); });
  on(u.mnuReportsHistory, [this] { openHistoryWindow(); });
  on(u.mnuReportsCategories, [this] { dialogs_->openCategories(*this); });
  on(u.mnuReportsExportCategories, [this] { dialogs_->openCategoryExport(*this); });
  on(u.mnuReportsImportCategories, [this] { importCategories(); });
  on(u.mnuToolsCompiler,
     [this] { StartMibCompiler(services_.launcher, services_.prompt, context_.gInstallPath); });
  on(u.mnuWindowCascade, [this] { arrange(0); });
  on(u.mnuWindowTileHorizontal, [this] { arrange(1); });
  on(u.mnuWindowTileVertical, [this] { arrange(2); });
  on(u.mnuWindowClose, [this] { closeWindow(); });
  on(u.mnuWindowCloseAll, [this] { closeTrapWindows(); });
  on(u.mnuHelpContents, [this] {
    ui::BusyCursor hourglass;
    ShowHelpContents(services_.launcher, services_.prompt, helpPage_, false, ui::PaintMeanwhile);
  });
  on(u.mnuHelpSupport, [this] {
    StartSupport(services_.launcher, services_.prompt, registry_, context_.gInstallPath);
  });
  on(u.mnuHelpAbout, [this] { showAbout(); });
  on(u.frmPopUpMenuViewTraps, [this] { viewSystemTraps(); });
  on(u.frmPopUpMenuClearTraps, [this] { acknowledgeSystem(); });
  // The list is built each time the menu opens, so it follows windows that were opened, renamed or
  // closed since the last time.
  connect(u.mnuWindow, &QMenu::aboutToShow, this, [this] { fillWindowList(); });
  connect(u.mnufrmDevicesPopUpMenu, &QMenu::aboutToShow, this, [this] { prepareSystemsPopup(); });
  for (int index = 0; index < kToolbarButtons; ++index) {
    // Buttons are found by name, from tbToolbar_0 up to kToolbarButtons - 1, so the form has to
    // name them without gaps. The key is read at the click, not here.
    auto* button = findChild<QToolButton*>(QString("tbToolbar_%1").arg(index));
    connect(button, &QToolButton::clicked, this,
            [this, button] { toolbarClicked(button->property("key").toString()); });
  }
}

// Buttons trigger the menu's own action instead of calling its handler, so a disabled menu entry
// also does nothing from the toolbar. A key that matches no line is ignored.
void FrmMain::toolbarClicked(const QString& key) {
  Ui::FrmMain& u = *ui_;
  if (key == "Trap Details") u.mnuViewTrapDetails->trigger();
  if (key == "Trap Categories") u.mnuReportsCategories->trigger();
  if (key == "Alerts") u.mnuOptionsAlerts->trigger();
  if (key == "Filters") u.mnuOptionsFilters->trigger();
  if (key == "Report") u.mnuReportsHistory->trigger();
  // Help does not go through mnuHelpContents because it passes true for fromToolbar, which selects
  // a different message when the page is missing.
  if (key == "Help") {
    ui::BusyCursor hourglass;
    ShowHelpContents(services_.launcher, services_.prompt, helpPage_, true, ui::PaintMeanwhile);
  }
}

QWidget* FrmMain::activeForm() const {
  // The current child, also while the application itself is not the active one.
  QMdiSubWindow* child = ui_->mdiArea->currentSubWindow();
  return child ? child->widget() : nullptr;
}

void FrmMain::information(const std::string& text) {
  services_.prompt.show({kProgramTitle, text, ui::Icon::Information, ui::Buttons::Ok});
}

void FrmMain::newTrapWindow() {
  // Both an unset factory and a factory that returns null end the command silently.
  TrapWindow* window = trapFactory_ ? trapFactory_(*this, kUserDefinedWindow) : nullptr;
  if (!window) return;
  window->form().setWindowTitle(kAllTrapsCaption);
  QMdiSubWindow* child = ui::ShowChildWindow(*ui_->mdiArea, window->form(), imlSeverity_[0].icon);
  // Closing the child deletes it instead of only hiding it, so no pointer to the window may be
  // kept past its close.
  child->setAttribute(Qt::WA_DeleteOnClose);
  window->Custom_Activate();
}

void FrmMain::openHistoryWindow() {
  // A history window that cannot open (or closed itself when its dialog was cancelled) ends
  // the command without a message.
  try {
    if (historyOpener_) historyOpener_(*this);
  } catch (const std::exception& error) {
    logic_.debugLog().write(error.what());
  }
}

// Shared path of the print, details and properties commands: RefusalFor decides from the kind of
// the active child, then the member function passed in runs on it. With a Systems window in front,
// for example, the user gets the refusal text and operation is not called. hasRows keeps its
// default, so an empty trap window is accepted here.
void FrmMain::onActiveTrapWindow(TrapWindowCommand command, void (TrapWindow::*operation)()) {
  QWidget* form = activeForm();
  if (auto refusal = RefusalFor(command, KindOf(form))) return information(*refusal);
  if (TrapWindow* window = AsTrapWindow(form)) (window->*operation)();
}

void FrmMain::renameWindow() {
  QMdiSubWindow* child = ui_->mdiArea->currentSubWindow();
  if (!child) return information(kNoWindowToRenameText);
  QWidget* form = child->widget();
  // The form's caption is offered as the current name; the frame's own caption serves only when
  // the child holds no form.
  std::string current = (form ? form->windowTitle() : child->windowTitle()).toStdString();
  // Cancelling and an empty answer both come back as no name, and the caption stays as it was.
  auto name = RenameAnswer(services_.prompt.input({kProgramTitle, kRenamePromptText, current}));
  if (!name) return;
  if (form) form->setWindowTitle(QString::fromStdString(*name));
  child->setWindowTitle(QString::fromStdString(*name));
}

void FrmMain::mnuEditClearTrap_Click() {
  QWidget* form = activeForm();
  TrapWindow* active = AsTrapWindow(form);
  // A form that is no trap window counts as having no rows. RefusalFor then returns a text, which
  // is why active can be used without a null check further down.
  bool hasRows = active && active->HasRows();
  if (auto refusal = RefusalFor(TrapWindowCommand::Acknowledge, KindOf(form), hasRows))
    return information(*refusal);
  ShowBusy(kAcknowledgingText);
  // The rows are taken out as a list, handed to the acknowledgement and put back below, so the
  // Systems window shows the result only after the database work. Without a Systems window the
  // list is empty and the traps are acknowledged all the same.
  std::vector<SystemRow> systems = systems_ ? systems_->systemRows() : std::vector<SystemRow>{};
  AcknowledgedTraps done =
      AcknowledgeSelectedTraps(logic_.connection(), active->SelectedTrapsLastFirst(), systems);
  auto live = ui::FindChildWindows(*ui_->mdiArea, "frmTraps");
  // Each acknowledged trap is passed to all live windows, not just the active one, because the
  // same trap can be listed in several. This happens before done.error is looked at, so numbers
  // returned together with an error are still applied.
  for (std::int32_t sequence : done.sequenceNumbers)
    for (auto child = live.rbegin(); child != live.rend(); ++child)
      if (TrapWindow* window = AsTrapWindow((*child)->widget())) window->AcknowledgeTrap(sequence);
  resetLiveWindows(0);
  if (systems_) {
    systems_->setSystemRows(systems);
    systems_->UpdateColors();
  }
  ShowFree();
  // The error is reported last, after ShowFree, so the message does not appear while the window
  // still shows itself as busy.
  if (done.error) {
    logic_.debugLog().write(*done.error);
    services_.prompt.show(
        {kProgramTitle, kAcknowledgeFailedText, ui::Icon::Critical, ui::Buttons::Ok});
  }
}

void FrmMain::resetViews() {
  if (systems_) systems_->Reset();
  resetLiveWindows(context_.gMaxViewTraps);
}

// Asks for the list of live windows afresh on each call, so windows closed in the meantime are not
// touched. ForceReset goes unchanged to each window: 0 after selected traps were acknowledged,
// gMaxViewTraps when the views are to be reset as a whole.
void FrmMain::resetLiveWindows(std::int32_t ForceReset) {
  auto live = ui::FindChildWindows(*ui_->mdiArea, "frmTraps");
  for (auto child = live.rbegin(); child != live.rend(); ++child)
    if (TrapWindow* window = AsTrapWindow((*child)->widget())) window->Reset(ForceReset);
}

void FrmMain::closeWindow() {
  QMdiSubWindow* child = ui_->mdiArea->currentSubWindow();
  if (!child) return information(kNoWindowToCloseText);
  // Only a live trap window is really closed; a history or Systems window is minimised and stays
  // among the children.
  if (KindOf(child->widget()) == ActiveChild::LiveTraps)
    child->close();
  else
    child->showMinimized();
}

void FrmMain::importCategories() {
  // The dialog is a member that outlives this call, so its mode, title and filter are set again on
  // each use rather than relied on.
  QFileDialog& dialog = *dlgCommonDialog_;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setWindowTitle("Select Import File");
  dialog.setNameFilter(kImportFilter);
  dialog.selectFile("*.cvdcat");
  if (services_.dialogs.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  std::filesystem::path file = dialog.selectedFiles().front().toStdString();
  // The user accepted the placeholder name without choosing a file, which counts as a cancel.
  if (file.filename() == "*.cvdcat") return;

  ImportResult result;
  {
    // The block limits the busy cursor to the import itself; it is gone before the caches are
    // reloaded and the closing messages appear.
    ui::BusyCursor hourglass;
    result = CategoryImport(logic_.connection(), services_.prompt, registry_, import_).run(file);
  }
  if (result != ImportResult::Imported) return;
  // The import writes to the database, so the cached categories have to be read again before the
  // windows are reset, or they would be reset on the old ones.
  if (!logic_.caches().LoadCategories(
          [this](const std::string& description) { logic_.debugLog().write(description); }))
    services_.prompt.show(
        {kProgramTitle, kCategoriesFailedText, ui::Icon::Critical, ui::Buttons::Ok});
  if (systems_) systems_->Reset();
  resetLiveWindows(context_.gMaxViewTraps);
  information(CategoryImport::ImportedText(file));
}

void FrmMain::prepareSystemsPopup() {
  // With no Systems window or no selected row, a default row stands in, and its empty name leads
  // to the captions without a system name.
  std::optional<SystemRow> row = systems_ ? systems_->selectedSystem() : std::nullopt;
  SystemsPopup popup = PrepareSystemsPopup(row.value_or(SystemRow{}));
  ui_->frmPopUpMenuViewTraps->setText(QString::fromStdString(popup.viewTraps));
  ui_->frmPopUpMenuClearTraps->setText(QString::fromStdString(popup.acknowledge));
  ui_->frmPopUpMenuClearTraps->setEnabled(popup.acknowledgeEnabled);
}

void FrmMain::viewSystemTraps() {
  if (!systems_) return;
  if (auto row = systems_->selectedSystem()) systems_->ShowPerDeviceWindow(row->name, row->address);
}

void FrmMain::acknowledgeSystem() {
  // A row can only come from an existing Systems window, so systems_ needs no further check once
  // row holds a value.
  std::optional<SystemRow> row = systems_ ? systems_->selectedSystem() : std::nullopt;
  if (!row) return;
  if (services_.prompt.show({kProgramTitle, AcknowledgeSystemQuestion(row->name),
                             ui::Icon::Question, ui::Buttons::YesNo}) != ui::Answer::Yes)
    return;
  ShowBusy(kAcknowledgingText);
  try {
    // The Systems window's last maximum time and sequence go along as the bounds of the
    // acknowledgement.
    AcknowledgeSystem(logic_.connection(), row->address, systems_->PrevMaxTicks(),
                      systems_->PrevMaxSequence());
  } catch (const db::DbError& error) {
    logic_.debugLog().write(error.what());
    // The busy state ends before the message, and the early return leaves the views as they were,
    // since nothing is known to have been acknowledged.
    ShowFree();
    services_.prompt.show(
        {kProgramTitle, kAcknowledgeFailedText, ui::Icon::Critical, ui::Buttons::Ok});
    return;
  }
  systems_->Reset();
  resetLiveWindows(context_.gMaxViewTraps);
  ShowFree();
}

}  // namespace cvd::console
