// The trap-list windows, children of the main window: frmTraps (live: the start-up "All
// Traps " window, user-defined windows, per-system windows) and frmReport (history over a
// time range). Both are one widget over TrapListLogic and a TrapRowsModel; the list, its
// status bar and the column layout are in frm_traps.ui.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "console/common/main_window.h"
#include "console/common/trap_window.h"
#include "console/views/trap_list_logic.h"
#include "console/views/trap_window_dialogs.h"

class QLabel;
class QMdiSubWindow;

namespace cvd::console {

namespace Ui {
class FrmTraps;
}
class TrapRowsModel;

class TrapListForm : public QWidget, public TrapWindow {
  Q_OBJECT

 public:
  ~TrapListForm() override;

  QWidget& form() override { return *this; }
  void Custom_Activate() override;
  void ShowTrapDetail() override;
  void Printable() override;
  void Reset(std::int32_t ForceReset) override;
  void UpdateStatusBar() override;
  void PublicAddTraps(const traps::TrapInfo& trap) override;
  void CatchUp(bool systemsReset) override;
  void AcknowledgeTrap(std::int32_t SequenceNumber) override;
  void ShowWindowParameters() override;
  bool HasRows() const override { return !logic_.rows().empty(); }
  std::vector<SelectedTrap> SelectedTrapsLastFirst() const override;

  TrapListLogic& logic() { return logic_; }
  // The criteria and detail dialogs (the console's own until set).
  void setDialogs(TrapWindowDialogs& dialogs) { dialogs_ = &dialogs; }
  // Selects the row at `index` (0-based), and only it, and scrolls it into view.
  void selectRow(int index);
  // Lets the user select several rows, or one only.
  void setMultiSelect(bool on);
  // The program that opens the print file (TextViewer() until set).
  void setTextViewer(std::string viewer) { viewer_ = std::move(viewer); }
  // The child window that shows this form, once it was added to the main window.
  QMdiSubWindow* child() const;
  // Enables the main window's trap commands as its activation does, when this window is the
  // active child (a window of its own that disabled them, the trap detail, has closed).
  void enableCommandsIfActive();

 protected:
  TrapListForm(MainWindow& gMainForm, TrapListMode mode);

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  TrapWindowDialogs& dialogs() { return *dialogs_; }
  void showPanels();
  void centre();
  void load(const char* busyText);

  MainWindow& gMainForm_;

 private:
  void layoutColumns();
  void followSelection();
  void showPopup(const QPoint& at);
  void activated();

  std::unique_ptr<Ui::FrmTraps> ui_;
  TrapListLogic logic_;
  TrapRowsModel* model_;
  std::unique_ptr<TrapWindowDialogs> own_;
  TrapWindowDialogs* dialogs_;
  std::string viewer_;
  std::array<QLabel*, 3> panels_{};
  bool DetailPending_ = false;
  bool settingSelection_ = false;
};

// frmTraps: a live window of kind LoadStatus; its creator sets the caption and the public
// members, shows it, then calls Custom_Activate.
class FrmTraps : public TrapListForm {
  Q_OBJECT
 public:
  explicit FrmTraps(MainWindow& gMainForm) : TrapListForm(gMainForm, TrapListMode::Live) {}
};

// frmReport: the history window. Once shown, Form_Load asks the report criteria (false when
// cancelled: the window has closed); Custom_Activate then loads it.
class FrmReport : public TrapListForm {
  Q_OBJECT
 public:
  explicit FrmReport(MainWindow& gMainForm);
  bool Form_Load();
};

// Adds a trap window to the main window as a child window and shows it.
QMdiSubWindow* ShowTrapWindow(MainWindow& gMainForm, TrapListForm& window);
// A history window: created, shown, asked its criteria and loaded; nothing when the user
// cancelled them (the window has closed).
void OpenHistoryWindow(MainWindow& gMainForm);
// A per-system window: created, shown and loaded.
FrmTraps* OpenPerSystemWindow(MainWindow& gMainForm, const std::string& SystemName,
                              const std::string& SourceIP);

}  // namespace cvd::console
