/*
 * Shows the rows of a trap-list logic in a window, live or history, and passes user actions to it.
 * The logic holds the rows and their selected flags: the view reports what the user selects, and
 * followSelection mirrors the logic back after a reload, with settingSelection_ stopping the echo.
 * Custom_Activate settles the criteria of a live window where needed and then loads. A history
 * window asks for its criteria in Form_Load, which must succeed before Custom_Activate. The
 * functions at the end create the windows and keep that order.
 */
#include "console/views/frm_traps.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "console/common/console_pictures.h"
#include "console/common/refresh_trap_windows.h"
#include "console/common/systems_window.h"
#include "console/views/console_trap_dialogs.h"
#include "console/views/trap_print.h"
#include "console/views/trap_rows_model.h"
#include "console/views/ui_frm_traps.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/mdi.h"
#include "ui/widgets/panel_rows.h"
#include "ui/widgets/twips.h"

namespace cvd::console {

namespace {

// Design widths of the columns, in twips; the last two carry hidden values only.
constexpr int kColumnTwips[kTrapColumnCount] = {2540, 2540, 4233, 2540, 0, 0};
// Least width of the time column: 133 pixels at 15 twips a pixel.
constexpr int kDateColumnTwips = 2000;
// Left free beside the variables column, 24 pixels at 15 twips a pixel.
constexpr int kVariablesSpareTwips = 360;
// If no more than this is left over, the variables column is not resized.
constexpr int kVariablesMinimumTwips = 1000;

}  // namespace

// The logic gets functions rather than values for the systems window's figures, so each call reads
// them as they are then. They hold a reference to the main window, which therefore has to outlive
// this one.
TrapListForm::TrapListForm(MainWindow& gMainForm, TrapListMode mode)
    : gMainForm_(gMainForm),
      ui_(std::make_unique<Ui::FrmTraps>()),
      logic_(
          TrapListSeams{
              gMainForm.connection(), gMainForm.caches(), gMainForm.context(),
              gMainForm.services().prompt, gMainForm.busyIndicator(), gMainForm.debugLog(),
              [&gMainForm] {
                // 0 stands in while there is no systems window; the next two functions do the
                // same.
                return gMainForm.systemsWindow() ? gMainForm.systemsWindow()->PrevMaxTicks() : 0;
              },
              [&gMainForm] {
                return gMainForm.systemsWindow() ? gMainForm.systemsWindow()->StartTimeTicks() : 0;
              },
              [&gMainForm] {
                return gMainForm.systemsWindow() ? gMainForm.systemsWindow()->PrevMaxSequence() : 0;
              }},
          mode),
      own_(std::make_unique<ConsoleTrapWindowDialogs>(gMainForm, *this)),
      dialogs_(own_.get()),
      viewer_(TextViewer()) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  model_ = new TrapRowsModel(logic_, SeverityIcons(gMainForm.imlSeverity()), this);
  // The model hears of row changes from the logic; the destructor undoes this tie.
  logic_.setListener(model_);
  ui_->lvTraps->setModel(model_);
  ui_->lvTraps->setIconSize(QSize(16, 16));
  QHeaderView& header = *ui_->lvTraps->header();
  header.setStretchLastSection(false);
  // Headings cannot be clicked and no sorting proxy stands in between, so a view row number is
  // also the index of the row in the logic. The selection code below relies on this.
  header.setSectionsClickable(false);
  for (int column = 0; column < kTrapColumnCount; ++column) {
    header.resizeSection(column, ui::TwipsToPixelsX(*this, kColumnTwips[column]));
    if (kColumnTwips[column] == 0) ui_->lvTraps->setColumnHidden(column, true);
  }
  // The panels stand in rows: a window too narrow for them on one line shows the rest below.
  ui::PanelRowsLayout& rows = ui::AddPanelRows(*ui_->sbTrapsInfo, "sbTrapsInfoPanels");
  // A history window leaves the third panel uncreated, which is why showPanels tests each pointer.
  int panelCount = logic_.live() ? 3 : 2;
  for (int panel = 0; panel < panelCount; ++panel) {
    panels_[panel] = new QLabel(rows.parentWidget());
    panels_[panel]->setObjectName(QString("sbTrapsInfoPanel%1").arg(panel + 1));
    rows.addWidget(panels_[panel]);
  }
  // The last panel, whichever it is, takes the spare width.
  panels_[panelCount - 1]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  showPanels();

  connect(ui_->lvTraps->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // followSelection clears the view before selecting again. Passed on, that would
            // deselect rows in the logic, whose state is the one being mirrored.
            if (settingSelection_) return;
            for (const QItemSelectionRange& range : deselected)
              for (int row = range.top(); row <= range.bottom(); ++row)
                logic_.setSelected(row, false);
            // Both ends of a range count: top 2 and bottom 4 select rows 2, 3 and 4.
            for (const QItemSelectionRange& range : selected)
              for (int row = range.top(); row <= range.bottom(); ++row)
                logic_.setSelected(row, true);
          });
  connect(ui_->lvTraps, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    // The logic counts positions from 1 here, so the first row is passed as 1.
    logic_.ShowSelectedTrap(index.row() + 1);
    showPanels();
  });
  connect(ui_->lvTraps, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { showPopup(at); });
  // The signal goes to every listener for whichever child was activated, and with null when none
  // is, hence both tests.
  connect(&gMainForm.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    if (window && window->widget() == this) activated();
  });
  ui_->lvTraps->installEventFilter(this);
  ui_->lvTraps->viewport()->installEventFilter(this);
}

// logic_ is a member and is destroyed before model_, a child object that goes with the QWidget
// base. Both ties are cut here so that neither the list nor the logic reaches for something
// already gone.
TrapListForm::~TrapListForm() {
  // The list lets go of the model before the rows it shows are gone.
  ui_->lvTraps->setModel(nullptr);
  logic_.setListener(nullptr);
}

// Null while the form does not stand in an MDI child; callers check for that.
QMdiSubWindow* TrapListForm::child() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

void TrapListForm::showPanels() {
  for (int panel = 0; panel < 3; ++panel)
    if (panels_[panel]) panels_[panel]->setText(QString::fromStdString(logic_.panels()[panel]));
}

void TrapListForm::followSelection() {
  // Mirrors the logic's selection after a reload or a removal: the first selected row becomes
  // the current one and is scrolled into view.
  int position = logic_.selectedPosition();
  QItemSelectionModel& selection = *ui_->lvTraps->selectionModel();
  settingSelection_ = true;
  selection.clearSelection();
  // Positions count from 1, so position 1 is model row 0. With 0 the view simply stays without a
  // selection.
  if (position > 0) {
    QModelIndex index = model_->index(position - 1, 0);
    selection.setCurrentIndex(index,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->lvTraps->scrollTo(index);
  }
  settingSelection_ = false;
}

// `index` counts from 0. The logic is changed first and the view follows, because the selection
// signal is ignored while followSelection runs.
void TrapListForm::selectRow(int index) {
  logic_.clearSelection();
  logic_.setSelected(index, true);
  followSelection();
}

void TrapListForm::setMultiSelect(bool on) {
  ui_->lvTraps->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
}

void TrapListForm::layoutColumns() {
  // Errors while resizing are ignored: a list narrower than its columns keeps them. The time
  // column is never narrower than its text with the picture, whatever the font.
  QHeaderView& header = *ui_->lvTraps->header();
  // Room for the 19 characters of a date and time, the picture and 16 pixels of margin.
  int timeWidth = ui_->lvTraps->fontMetrics().horizontalAdvance("8888-88-88 88:88:88") +
                  ui_->lvTraps->iconSize().width() + 16;
  header.resizeSection(kColumnDateTime,
                       std::max(ui::TwipsToPixelsX(*this, kDateColumnTwips), timeWidth));
  // With a viewport of 900 pixels, 600 in the other three columns and 24 spare, 276 are left. That
  // is above the minimum of about 66, so the variables column gets them.
  int rest = ui_->lvTraps->viewport()->width() - header.sectionSize(kColumnDateTime) -
             header.sectionSize(kColumnSource) - header.sectionSize(kColumnTrapName) -
             ui::TwipsToPixelsX(*this, kVariablesSpareTwips);
  if (rest > ui::TwipsToPixelsX(*this, kVariablesMinimumTwips))
    header.resizeSection(kColumnVariables, rest);
}

void TrapListForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutColumns();
}

// Each axis is treated alone: in an area 1001 wide a window of 600 goes to 201 (200.5 rounded),
// while one wider than the area keeps its x. Needs the MDI child, so the window must have been
// shown first.
void TrapListForm::centre() {
  QMdiSubWindow* window = child();
  if (!window) return;
  QSize area = gMainForm_.mdiArea().viewport()->size();
  int left = static_cast<int>(std::lround((area.width() - window->width()) / 2.0));
  int top = static_cast<int>(std::lround((area.height() - window->height()) / 2.0));
  QPoint at = window->pos();
  if (left > 0) at.setX(left);
  if (top > 0) at.setY(top);
  window->move(at);
}

// The rows have to be reset before the selection and the panels are read from them. The busy state
// covers the whole load and ends after the view is up to date.
void TrapListForm::load(const char* busyText) {
  RefreshTrapWindows(gMainForm_.mdiArea());
  gMainForm_.busyIndicator().showBusy(busyText);
  logic_.Reset(gMainForm_.context().gMaxViewTraps);
  logic_.setLoaded();
  followSelection();
  showPanels();
  gMainForm_.busyIndicator().showFree();
}

// A per-system window already has its criteria and is only centred; a user-defined one asks for
// them first. A window that is not live goes straight to the load.
void TrapListForm::Custom_Activate() {
  QMdiSubWindow* window = child();
  if (logic_.live()) {
    if (window) ui::SendToBack(*window);
    if (logic_.LoadStatus == kPerSystemWindow) centre();
    RefreshTrapWindows(gMainForm_.mdiArea());
    if (logic_.LoadStatus == kUserDefinedWindow) {
      // AskCriteria takes the caption by reference and may change it, so the title is set only
      // after it succeeds.
      std::string caption = windowTitle().toStdString();
      if (!logic_.AskCriteria(*dialogs_, caption)) {
        if (window)
          window->close();
        else
          close();
        // The window is closing and will delete itself, so nothing may be loaded into it.
        return;
      }
      setWindowTitle(QString::fromStdString(caption));
      for (QMdiSubWindow* systems : ui::FindChildWindows(gMainForm_.mdiArea(), "frmDevices"))
        ui::SendToBack(*systems);
      gMainForm_.arrange(gMainForm_.context().gArrangeMode);
    }
    // Undoes the move to the back at the start and any change of order made by arranging.
    if (window) {
      window->raise();
      gMainForm_.mdiArea().setActiveSubWindow(window);
    }
  }
  load(kLoadingTrapsText);
}

void TrapListForm::ShowTrapDetail() { logic_.ShowTrapDetail(*dialogs_); }

void TrapListForm::Printable() {
  console::Printable(
      windowTitle().toStdString(), logic_.rows(),
      PrintSeams{gMainForm_.caches(), gMainForm_.context(), gMainForm_.services().prompt,
                 gMainForm_.busyIndicator(), gMainForm_.services().clock,
                 gMainForm_.services().launcher, viewer_, ui::PaintMeanwhile});
}

void TrapListForm::Reset(std::int32_t ForceReset) {
  logic_.Reset(ForceReset);
  followSelection();
  showPanels();
}

void TrapListForm::UpdateStatusBar() {
  logic_.UpdateStatusBar();
  showPanels();
}

// Hands the trap to the logic only; selection and panels are brought up to date by CatchUp,
// UpdateStatusBar or a reset.
void TrapListForm::PublicAddTraps(const traps::TrapInfo& trap) { logic_.PublicAddTraps(trap); }

void TrapListForm::CatchUp(bool systemsReset) {
  // On false the view is left as it stands, so the user's scroll position is not disturbed.
  if (!logic_.CatchUp(systemsReset)) return;
  followSelection();
  showPanels();
}

void TrapListForm::AcknowledgeTrap(std::int32_t SequenceNumber) {
  logic_.AcknowledgeTrap(SequenceNumber);
}

void TrapListForm::ShowWindowParameters() {
  std::string caption = windowTitle().toStdString();
  logic_.ShowWindowParameters(*dialogs_, caption);
  setWindowTitle(QString::fromStdString(caption));
}

// Walks the rows from the bottom up: with rows 1, 4 and 6 selected, the result is 6, 4, 1.
std::vector<SelectedTrap> TrapListForm::SelectedTrapsLastFirst() const {
  std::vector<SelectedTrap> selected;
  const auto& rows = logic_.rows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (row->selected) selected.push_back({row->SequenceNumber, row->icon, row->SourceIP});
  return selected;
}

void TrapListForm::activated() { gMainForm_.enableTrapCommands(true, logic_.live()); }

// Compares with the current child rather than the active one, because Qt reports no active child
// while the main window itself is inactive.
void TrapListForm::enableCommandsIfActive() {
  QMdiSubWindow* window = child();
  if (window && gMainForm_.mdiArea().currentSubWindow() == window) activated();
}

// Over a row, the click reduces a multiple selection to that row before the menu opens, so its
// commands act on what was clicked. Over empty space the menu still opens, with the row commands
// off and the selection untouched.
void TrapListForm::showPopup(const QPoint& at) {
  setFocus();
  ui_->lvTraps->setFocus();
  QModelIndex index = ui_->lvTraps->indexAt(at);
  bool onRow = index.isValid();
  gMainForm_.enableTrapPopup(onRow, onRow && logic_.live());
  if (onRow) selectRow(index.row());
  gMainForm_.mnufrmTrapsPopUpMenu().popup(ui_->lvTraps->viewport()->mapToGlobal(at));
}

bool TrapListForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lvTraps && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowTrapDetail();
      return true;
    }
  }
  if (watched == ui_->lvTraps->viewport()) {
    if (event->type() == QEvent::Resize) layoutColumns();
    // A double click is only noted here; the detail opens when the left button is released.
    // Returning true keeps the list from handling the double click too.
    if (event->type() == QEvent::MouseButtonDblClick) {
      DetailPending_ = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The row is looked up where the button is released, and over empty space nothing opens.
      // Releasing another button just clears the mark, so a right double click has no later
      // effect.
      if (mouse->button() == Qt::LeftButton && DetailPending_) {
        DetailPending_ = false;
        QModelIndex index = ui_->lvTraps->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
          selectRow(index.row());
          ShowTrapDetail();
        }
        return true;
      }
      DetailPending_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TrapListForm::closeEvent(QCloseEvent* event) {
  if (logic_.live()) {
    // The logic decides whether to run this function. It resets the systems window first and then
    // the other trap windows, last one first, leaving out the one being closed.
    logic_.closeRequest([this] {
      if (gMainForm_.systemsWindow()) gMainForm_.systemsWindow()->Reset();
      auto others = ui::FindChildWindows(gMainForm_.mdiArea(), "frmTraps");
      for (auto it = others.rbegin(); it != others.rend(); ++it) {
        TrapWindow* other = AsTrapWindow((*it)->widget());
        if (other && (*it)->widget() != this) other->Reset(gMainForm_.context().gMaxViewTraps);
      }
    });
  }
  event->accept();
  if (logic_.live()) gMainForm_.busyIndicator().showFree();
}

FrmReport::FrmReport(MainWindow& gMainForm) : TrapListForm(gMainForm, TrapListMode::History) {
  setObjectName("frmReport");
  setWindowTitle(kHistoryCaption);
}

// False means that no criteria were given and the window is already closing, so the caller must
// stop. The window must have been shown before, or centre would find no MDI child to move.
bool FrmReport::Form_Load() {
  std::string caption = windowTitle().toStdString();
  if (!logic().AskCriteria(dialogs(), caption)) {
    if (QMdiSubWindow* window = child())
      window->close();
    else
      close();
    return false;
  }
  setWindowTitle(QString::fromStdString(caption));
  centre();
  return true;
}

// Both the frame and the form delete themselves on closing, so callers create the form with new
// and do not delete it.
QMdiSubWindow* ShowTrapWindow(MainWindow& gMainForm, TrapListForm& window) {
  QMdiSubWindow* child =
      ui::ShowChildWindow(gMainForm.mdiArea(), window, gMainForm.imlSeverity()[0].icon);
  child->setAttribute(Qt::WA_DeleteOnClose);
  return child;
}

void OpenHistoryWindow(MainWindow& gMainForm) {
  auto* window = new FrmReport(gMainForm);
  ShowTrapWindow(gMainForm, *window);
  // Loading depends on the answer: after a cancelled dialog the window must not be used again.
  if (window->Form_Load()) window->Custom_Activate();
}

// LoadStatus and the system's name and address are set before Custom_Activate, which reads
// LoadStatus to skip the criteria question. The returned pointer is good only until the window
// closes.
FrmTraps* OpenPerSystemWindow(MainWindow& gMainForm, const std::string& SystemName,
                              const std::string& SourceIP) {
  auto* window = new FrmTraps(gMainForm);
  window->setWindowTitle(QString::fromStdString(PerSystemCaption(SystemName)));
  window->logic().LoadStatus = kPerSystemWindow;
  window->logic().SystemName = SystemName;
  window->logic().SourceIP = SourceIP;
  ShowTrapWindow(gMainForm, *window);
  window->Custom_Activate();
  return window;
}

}  // namespace cvd::console
