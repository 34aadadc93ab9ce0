// frmMain, the trap console's main window: a multiple-document frame with the menu bar, the
// toolbar strip, the common dialog, the severity and toolbar image lists and the busy box.
// The other console windows reach it through gMainForm, as the MainWindow it implements
// (console/common/main_window.h). What it does when it loads and closes is MainLogic's; the
// controls are laid out in frm_main.ui.
#pragma once

#include <QList>
#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/common/console_context.h"
#include "console/common/console_pictures.h"
#include "console/common/main_window.h"
#include "console/common/system_rows.h"
#include "console/common/systems_window.h"
#include "console/common/trap_window.h"
#include "console/shell/category_import.h"
#include "console/shell/console_dialogs.h"
#include "console/shell/main_commands.h"
#include "console/shell/main_logic.h"
#include "platform/registry/registry.h"
#include "ui/widgets/busy_box.h"
#include "ui/widgets/services.h"

class QAction;
class QFileDialog;
class QMdiArea;
class QMenu;

namespace cvd::console {

namespace Ui {
class FrmMain;
}

// Buttons of the toolbar strip, tbToolbar_0 to _5; tbToolbar_6 is the filler that takes the
// spare width.
inline constexpr int kToolbarButtons = 6;

class FrmMain : public QMainWindow, public MainWindow, private BusyIndicator {
  Q_OBJECT

 public:
  FrmMain(ui::Services services, reg::Registry registry, ConsoleContext& context, DebugLog debugLog,
          OpenDatabaseFn openDatabase, StopRecvEventsFn stopRecvEvents, QWidget* parent = nullptr);
  ~FrmMain() override;

  // The load handler: placement and caption, then the console values, the database
  // connection and the caches. False after the failure's message: the program ends.
  bool load();

  // The busy box with `text` in front of everything, drawn at once.
  void ShowBusy(const QString& text);
  void ShowFree();

  // What the child windows ask of the main window (MainWindow).
  QWidget& widget() override { return *this; }
  QMdiArea& mdiArea() const override;
  const QList<SeverityImage>& imlSeverity() const override { return imlSeverity_; }
  ui::Services services() const override { return services_; }
  ConsoleContext& context() override { return context_; }
  db::Connection& connection() override { return logic_.connection(); }
  traps::TrapCaches& caches() override { return logic_.caches(); }
  const DebugLog& debugLog() const override { return logic_.debugLog(); }
  BusyIndicator& busyIndicator() override { return *this; }
  SystemsWindow* systemsWindow() const override { return systems_; }
  void enableTrapCommands(bool enabled, bool acknowledge) override;
  QMenu& mnufrmTrapsPopUpMenu() const override;
  void enableTrapPopup(bool details, bool acknowledge) override;
  QMenu& mnufrmDevicesPopUpMenu() const override;
  void arrange(int mode) override;

  QFileDialog& dlgCommonDialog() const { return *dlgCommonDialog_; }
  ui::BusyBox& frmWait() const { return *frmWait_; }
  MainLogic& logic() { return logic_; }
  const reg::Registry& registry() const { return registry_; }
  // Sets the Systems window the first activation opens; without one none is opened.
  void setSystemsWindowFactory(SystemsWindowFactory factory) { factory_ = std::move(factory); }
  // Sets the live trap window the first activation opens beside the Systems window.
  void setTrapWindowFactory(TrapWindowFactory factory) { trapFactory_ = std::move(factory); }
  // Opens the history window of Reports > Report / History.
  void setHistoryWindowOpener(HistoryWindowOpener opener) { historyOpener_ = std::move(opener); }
  // The category, filter and alert dialogs; until set, each says it is not available.
  void setConsoleDialogs(ConsoleDialogs& dialogs) { dialogs_ = &dialogs; }
  // After the categories or filters changed: the Systems window is reset, then every live trap
  // window, last opened first, with the view limit.
  void resetViews();
  // cvdExImImport (BoundExImImport() until set).
  void setExImImport(ExImImportFn import) { import_ = std::move(import); }
  // The console's help page (kHelpPage in the install folder until set).
  void setHelpPage(std::filesystem::path page) { helpPage_ = std::move(page); }

  // Edit > Clear / Acknowledge Trap(s): acknowledges the selected rows of the active live
  // trap window.
  void mnuEditClearTrap_Click();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void showBusy(const std::string& text) override { ShowBusy(QString::fromStdString(text)); }
  void showFree() override { ShowFree(); }

  void wireCommands();
  // The first activation: opens the start-up child windows.
  void OpenStartupWindows();
  // Runs the first activation once: when the main window is first active, or a moment after
  // it was first shown without becoming active (no window manager, or one that keeps a new
  // window from taking the focus), so the frame never stays empty until it is clicked.
  void firstActivation();
  void toggleToolbar();
  void closeTrapWindows();
  void showAbout();
  void showConfiguration();
  // The commands of the menus, the popups and the toolbar.
  QWidget* activeForm() const;
  void information(const std::string& text);
  void newTrapWindow();
  void openHistoryWindow();
  void onActiveTrapWindow(TrapWindowCommand command, void (TrapWindow::*operation)());
  void renameWindow();
  void closeWindow();
  void importCategories();
  void prepareSystemsPopup();
  void viewSystemTraps();
  void acknowledgeSystem();
  void resetLiveWindows(std::int32_t ForceReset);
  void toolbarClicked(const QString& key);
  void fillWindowList();
  // A command whose window is not part of this console yet says so plainly.
  MainPlacement placement() const;
  void applyPlacement(const MainPlacement& stored);

  std::unique_ptr<Ui::FrmMain> ui_;
  ui::Services services_;
  reg::Registry registry_;
  ConsoleContext& context_;
  MainLogic logic_;
  QList<SeverityImage> imlSeverity_;
  QFileDialog* dlgCommonDialog_;
  std::unique_ptr<ui::BusyBox> frmWait_;
  QList<QAction*> windowList_;
  SystemsWindowFactory factory_;
  TrapWindowFactory trapFactory_;
  HistoryWindowOpener historyOpener_;
  UnavailableConsoleDialogs unavailable_;
  ConsoleDialogs* dialogs_;
  ExImImportFn import_;
  std::filesystem::path helpPage_;
  SystemsWindow* systems_ = nullptr;
  std::unique_ptr<ui::Timer> tmrStartupWindows_;
  bool activated_ = false;
  bool closed_ = false;
};

}  // namespace cvd::console
