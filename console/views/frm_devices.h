// frmDevices, the "Systems" window: a child of the main window that lists every system that
// sends traps with its counts by severity, and sums them up in its status bar. What it counts
// and when is SystemsLogic's; the list is laid out in frm_devices.ui.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "console/common/event_feed.h"
#include "console/common/main_window.h"
#include "console/common/systems_window.h"
#include "console/views/systems_logic.h"
#include "console/views/trap_poller.h"
#include "ui/clock.h"
#include "ui/timers.h"

class QLabel;
class QSortFilterProxyModel;

namespace cvd::console {

namespace Ui {
class FrmDevices;
}
class SystemsRowsModel;

// The clock's time in seconds since 1970 UTC (GetInstallTime).
std::int32_t ClockSeconds(const ui::Clock& clock);

class FrmDevices : public QWidget, public SystemsWindow {
  Q_OBJECT

 public:
  // Loads the window over the main window's connection and caches; `StartTimeTicks` is the
  // console's start (GetInstallTime). Systems are named through `resolve` (by default
  // KxResolveSystemName of libKxsIns.so).
  FrmDevices(MainWindow& gMainForm, EventFeed& feed, std::int32_t StartTimeTicks,
             ResolveNameFn resolve = {});
  ~FrmDevices() override;

  QWidget& form() override { return *this; }
  void Custom_Activate() override;
  void stopTimers() override;
  std::vector<SystemRow> systemRows() const override { return logic_.systemRows(); }
  void setSystemRows(const std::vector<SystemRow>& rows) override;

  void Reset() override;
  std::int32_t PrevMaxTicks() const override { return logic_.PrevMaxTicks(); }
  std::int32_t PrevMaxSequence() const override { return logic_.PrevMaxSequence(); }
  std::int32_t StartTimeTicks() const override { return logic_.StartTimeTicks(); }
  void UpdateColors() override;
  // Opens a live trap window of one system's traps.
  void ShowPerDeviceWindow(const std::string& SourceName, const std::string& IPAddress) override;
  std::optional<SystemRow> selectedSystem() const override;
  SystemsLogic& logic() { return logic_; }
  // Shows the logic's rows and status texts as they are now (drawn at the next paint).
  void showState();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutColumns();
  void openSelected(const QModelIndex& index);
  void askViewOption(std::int32_t count);
  std::vector<LiveTrapTarget*> liveWindows() const;

  std::unique_ptr<Ui::FrmDevices> ui_;
  MainWindow& gMainForm_;
  SystemsLogic logic_;
  TrapPoller poller_;
  SystemNameResolver resolver_;
  SystemsRowsModel* model_;
  QSortFilterProxyModel* sorted_;
  std::array<QLabel*, 8> panels_{};
  std::unique_ptr<ui::Timer> tmrCheckTraps_;
  std::unique_ptr<ui::Timer> tmrResolve_;
};

}  // namespace cvd::console
