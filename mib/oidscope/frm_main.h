// frmMain, the MIB compiler window: the modules of the compiled store (or "All Traps"), the
// Details list of the chosen module or of all traps, and the Compile Errors list, under a
// menu bar, a toolbar and a status line. Its controls are laid out in frm_main.ui; what the
// lists hold and what each command does is MainLogic's.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>

#include "mib/oidscope/main_logic.h"
#include "mib/oidscope/rows_model.h"
#include "mib/oidscope/status_clock.h"
#include "mib/oidscope/window_limits.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"
#include "ui/widgets/splitter_limits.h"

class QLabel;
class QTreeView;

namespace cvd::oidscope {

namespace Ui {
class FrmMain;
class FrmSplash;
}  // namespace Ui

class FrmMain : public QMainWindow, private MainView {
  Q_OBJECT

 public:
  // Places the window from the user's settings and loads the store of `programFolder`.
  FrmMain(ui::Services services, OidForge& library, reg::Registry registry,
          std::filesystem::path programFolder, QWidget* parent = nullptr);
  ~FrmMain() override;

  // Start-up: shows the splash, then the window.
  void start();
  MainLogic& logic() { return logic_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // MainView
  void setBusy(bool busy) override;
  void repaint() override;
  int detailsWidth() const override;
  void showStatus(const std::string& text) override;
  void showSplash() override;
  void closeSplash() override;
  std::string chooseMibFile(const FileRequest& request) override;
  FindAnswer runFind(const FindRequest& request) override;

  void connectCommands();
  template <typename Command>
  void run(Command command);
  // Shows the logic's state in the controls.
  void showState();
  void showList(QTreeView& view, RowsModel& model, const ListRows& rows, bool scrollToEnd);
  void fitDetailsColumns();
  void fitErrorsColumn();
  // The date and time panels beside the status line, kept current by the clock timer.
  void addClockPanels();
  void showClock();
  void openDetails();
  void about();
  // The library's pump while it waits for another writer of the store file: the windows
  // paint, and nothing that would call the library meanwhile runs (a close, the module
  // list's focus rule).
  void paintWhileWaiting();

  std::unique_ptr<Ui::FrmMain> ui_;
  ui::Services services_;
  OidForge& library_;
  reg::Registry registry_;
  MainLogic logic_;
  RowsModel modulesModel_, detailsModel_, errorsModel_;
  std::optional<ui::SplitterLimits> upperLimits_, acrossLimits_;
  std::unique_ptr<QWidget> splash_;
  std::unique_ptr<Ui::FrmSplash> splashUi_;
  StatusClock clock_;
  std::string versionLine_;  // "Version " and the program's own version
  QLabel* datePanel_ = nullptr;
  QLabel* timePanel_ = nullptr;
  std::unique_ptr<ui::Timer> clockTimer_;
  bool showing_ = false;  // inside showState: selection signals are the window's own
  bool waiting_ = false;  // inside paintWhileWaiting: a library call is under way
  // The Compile Errors rows measured so far and the widest of their texts, in pixels.
  std::size_t errorsMeasured_ = 0;
  int errorsWidest_ = 0;
};

}  // namespace cvd::oidscope
