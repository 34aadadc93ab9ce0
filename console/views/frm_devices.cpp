/*
 * Draws the systems list and its status bar from SystemsLogic and turns timer ticks, clicks, keys
 * and closing into calls on it. The logic holds the rows and panel texts; after a change the rows
 * model and the eight labels are read from it again, mostly through showState. View indexes belong
 * to the sorting proxy, so they are mapped to source rows before they index logic_.rows().
 * Custom_Activate resets the counts and then switches on the polling and name timers, which
 * stopTimers switches off.
 */
#include "console/views/frm_devices.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSortFilterProxyModel>

#include "console/common/console_pictures.h"
#include "console/common/kxsins_binding.h"
#include "console/settings/console_names.h"
#include "console/views/frm_traps.h"
#include "console/views/frm_view_options.h"
#include "console/views/systems_rows_model.h"
#include "console/views/ui_frm_devices.h"
#include "ui/widgets/mdi.h"
#include "ui/widgets/panel_rows.h"
#include "ui/widgets/twips.h"

namespace cvd::console {

// Whole seconds, with the fraction cut off: 1.9 s after the epoch gives 1. The 32-bit result can
// hold times up to 2147483647, which is 03:14:07 UTC on 19 January 2038.
std::int32_t ClockSeconds(const ui::Clock& clock) {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count());
}

// poller_ and resolver_ are built on logic_, so logic_ must stay declared before them in the
// header. The callbacks passed here capture `this` and end in showState, which uses model_ and
// panels_; nothing may trigger them before the body below has created both. An empty `resolve`
// selects KxResolveSystemName.
FrmDevices::FrmDevices(MainWindow& gMainForm, EventFeed& feed, std::int32_t StartTimeTicks,
                       ResolveNameFn resolve)
    : ui_(std::make_unique<Ui::FrmDevices>()),
      gMainForm_(gMainForm),
      logic_(
          SystemsSeams{gMainForm.connection(), gMainForm.caches(), gMainForm.context(), feed,
                       gMainForm.services().prompt, gMainForm.busyIndicator(), gMainForm.debugLog(),
                       [this](std::int32_t count) { askViewOption(count); },
                       // The list and the status bar follow the counts; they are drawn when
                       // the reset has ended, not once per step: a drawing costs more than
                       // reading the thousand rows a reset counts.
                       [this] { showState(); }},
          StartTimeTicks),
      poller_(logic_, [this] { return liveWindows(); }),
      resolver_(logic_, gMainForm.caches(),
                resolve ? std::move(resolve)
                        : ResolveNameFn([](char* buffer) { return KxResolveSystemName(buffer); })) {
  ui_->setupUi(this);
  model_ = new SystemsRowsModel(logic_, SeverityIcons(gMainForm.imlSeverity()), this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  ui_->lvDevices->setModel(sorted_);
  // Rows keep the order they came in until a heading is clicked; cells sort as texts.
  ui_->lvDevices->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the current indicator, so the indicator has to be set to -1
  // before this call.
  ui_->lvDevices->setSortingEnabled(true);
  ui_->lvDevices->header()->setStretchLastSection(false);
  ui_->lvDevices->header()->resizeSection(kColumnSystemName, 180);
  ui_->lvDevices->header()->resizeSection(kColumnIpAddress, 130);
  for (int column = kFirstCountColumn; column < kSystemColumnCount; ++column)
    ui_->lvDevices->header()->resizeSection(column, 85);
  ui_->lvDevices->setIconSize(QSize(16, 16));
  // Key presses reach the list itself and mouse presses its viewport, so eventFilter has to watch
  // both.
  ui_->lvDevices->installEventFilter(this);
  ui_->lvDevices->viewport()->installEventFilter(this);

  // Panels 2 to 4 carry the Critical, Warning and Major pictures (images 6, 5 and 4). The
  // panels stand in rows: a window too narrow for all of them on one line (the first start's
  // 6500 twips) shows the rest on further rows, each panel with its picture and whole text.
  ui::PanelRowsLayout& rows = ui::AddPanelRows(*ui_->sbDevicesInfo, "sbDevicesInfoPanels");
  QWidget* strip = rows.parentWidget();
  // Picture numbers count from 1 and 0 means none: the second panel has 6 and takes
  // imlSeverity()[5].
  const int pictures[8] = {0, 6, 5, 4, 0, 0, 0, 0};
  for (int panel = 0; panel < 8; ++panel) {
    panels_[panel] = new QLabel(strip);
    panels_[panel]->setObjectName(QString("sbDevicesInfoPanel%1").arg(panel + 1));
    if (!pictures[panel]) {
      rows.addWidget(panels_[panel]);
      continue;
    }
    // The label was created under the strip; adding it to this layout moves it under `pictured`,
    // so picture and text wrap together. panels_ still points to the label, and showState needs no
    // special case.
    auto* pictured = new QWidget(strip);
    auto* beside = new QHBoxLayout(pictured);
    beside->setContentsMargins(0, 0, 0, 0);
    beside->setSpacing(2);
    auto* picture = new QLabel(pictured);
    picture->setPixmap(gMainForm.imlSeverity()[pictures[panel] - 1].icon.pixmap(16, 16));
    beside->addWidget(picture);
    beside->addWidget(panels_[panel]);
    rows.addWidget(pictured);
  }
  // Panel 5, empty, is the spring between the counts and the totals.
  panels_[4]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  tmrCheckTraps_ = gMainForm.services().timers.create("tmrCheckTraps");
  tmrCheckTraps_->setInterval(std::chrono::milliseconds(kCheckTrapsInterval));
  tmrCheckTraps_->onTimeout([this] {
    poller_.CheckTraps();
    showState();
  });
  tmrResolve_ = gMainForm.services().timers.create("tmrResolve");
  tmrResolve_->setInterval(std::chrono::milliseconds(kResolveInterval));
  tmrResolve_->onTimeout([this] {
    resolver_.tick();
    // A resolved name changes only list cells, so the panel texts and column widths are left
    // alone.
    model_->refresh();
  });

  connect(ui_->lvDevices, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { openSelected(index); });
  // The position is in viewport coordinates. The row under it becomes current before the menu
  // opens, so that selectedSystem answers with the row that was clicked; a click on empty space
  // opens no menu.
  connect(ui_->lvDevices, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QModelIndex index = ui_->lvDevices->indexAt(at);
    if (!index.isValid()) return;
    ui_->lvDevices->setCurrentIndex(index);
    gMainForm_.mnufrmDevicesPopUpMenu().popup(ui_->lvDevices->viewport()->mapToGlobal(at));
  });

  // Filling comes last because showState needs the model and all eight labels.
  logic_.FillFromSystemList();
  showState();
}

// Defined here, where Ui::FrmDevices is a complete type; the unique_ptr could not delete it from
// the header.
FrmDevices::~FrmDevices() = default;

void FrmDevices::showState() {
  model_->refresh();
  for (int panel = 0; panel < 8; ++panel)
    panels_[panel]->setText(QString::fromStdString(logic_.panels()[panel]));
  layoutColumns();
  update();
}

void FrmDevices::layoutColumns() {
  // The name column takes the width the other columns leave (less 300 twips), when that is
  // above 800 twips.
  QHeaderView& header = *ui_->lvDevices->header();
  int others = 0;
  for (int column = 1; column < kSystemColumnCount; ++column) others += header.sectionSize(column);
  // At 15 twips a pixel, a viewport of 1000 pixels with 640 taken by the other columns leaves 1000
  // - 640 - 20 = 340 for the name. At 53 pixels or less the column keeps the width it had.
  int rest = ui_->lvDevices->viewport()->width() - others - ui::TwipsToPixelsX(*this, 300);
  if (rest > ui::TwipsToPixelsX(*this, 800)) header.resizeSection(kColumnSystemName, rest);
}

void FrmDevices::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutColumns();
}

// The timers start after the reset, so no tick counts on top of figures about to be replaced.
// Reset catches standard exceptions itself, so a failed one still gets here to start the timers
// and end the busy state.
void FrmDevices::Custom_Activate() {
  gMainForm_.enableTrapCommands(false, false);
  gMainForm_.busyIndicator().showBusy(kInitializingText);
  Reset();
  tmrCheckTraps_->setEnabled(true);
  tmrResolve_->setEnabled(true);
  gMainForm_.busyIndicator().showFree();
}

// A failure is logged and the rows the logic then holds are shown. Row 0 is taken from the proxy,
// so the topmost row as sorted becomes current, not the first one in the logic.
void FrmDevices::Reset() {
  try {
    logic_.Reset();
  } catch (const std::exception& error) {
    gMainForm_.debugLog().write(error.what());
    gMainForm_.busyIndicator().showFree();
  }
  showState();
  if (sorted_->rowCount() > 0) {
    ui_->lvDevices->setCurrentIndex(sorted_->index(0, 0));
    ui_->lvDevices->scrollTo(sorted_->index(0, 0));
  }
}

void FrmDevices::UpdateColors() {
  logic_.UpdateColors();
  showState();
}

void FrmDevices::stopTimers() {
  tmrResolve_->setEnabled(false);
  tmrCheckTraps_->setEnabled(false);
}

void FrmDevices::setSystemRows(const std::vector<SystemRow>& rows) {
  logic_.setSystemRows(rows);
  model_->refresh();
}

// Collected anew for each call, since trap windows delete themselves on closing and a stored
// pointer would dangle.
std::vector<LiveTrapTarget*> FrmDevices::liveWindows() const {
  std::vector<LiveTrapTarget*> windows;
  for (QMdiSubWindow* child : ui::FindChildWindows(gMainForm_.mdiArea(), "frmTraps"))
    if (TrapWindow* window = AsTrapWindow(child->widget())) windows.push_back(window);
  return windows;
}

void FrmDevices::askViewOption(std::int32_t count) {
  FrmViewOptions prompt(gMainForm_.context(), count, &gMainForm_.widget());
  gMainForm_.services().dialogs.run(prompt);
}

void FrmDevices::openSelected(const QModelIndex& index) {
  if (!index.isValid()) return;
  // After sorting, view row 0 may be row 7 of the logic; without the mapping another system's
  // window would open.
  QModelIndex row = sorted_->mapToSource(index);
  const SystemRow& system = logic_.rows()[row.row()].row;
  ShowPerDeviceWindow(system.name, system.address);
}

void FrmDevices::ShowPerDeviceWindow(const std::string& SourceName, const std::string& IPAddress) {
  OpenPerSystemWindow(gMainForm_, SourceName, IPAddress);
}

// Returns a copy of the current row, or nothing when the list has no current row.
std::optional<SystemRow> FrmDevices::selectedSystem() const {
  QModelIndex index = ui_->lvDevices->currentIndex();
  if (!index.isValid()) return std::nullopt;
  return logic_.rows()[sorted_->mapToSource(index).row()].row;
}

bool FrmDevices::eventFilter(QObject* watched, QEvent* event) {
  const auto isEnter = [](QEvent* e) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
  };
  // isEnter casts without checking, so the KeyPress test must stand before it. Returning true
  // keeps the key from the list.
  if (watched == ui_->lvDevices && event->type() == QEvent::KeyPress && isEnter(event)) {
    openSelected(ui_->lvDevices->currentIndex());
    return true;
  }
  // Focus or a click here means no trap is the target, so the trap commands go off; the event
  // still takes its normal course.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
    gMainForm_.enableTrapCommands(false, false);
  return QWidget::eventFilter(watched, event);
}

// queryUnload is given true while the console keeps running and false while it shuts down. If it
// refuses, the window stays open, minimized.
void FrmDevices::closeEvent(QCloseEvent* event) {
  if (logic_.queryUnload(!gMainForm_.context().gMainUnloading)) {
    event->accept();
    return;
  }
  event->ignore();
  if (auto* child = qobject_cast<QMdiSubWindow*>(parentWidget())) child->showMinimized();
}

}  // namespace cvd::console
