/*
 * Shows the alert list as a tree widget and turns clicks on it into calls to the list logic, which
 * owns the rows. After a change the handlers call showRows, which copies the logic's rows into the
 * items by position, so an item's index is also its row number in the logic. The columns are
 * fitted again whenever the rows are shown or the viewport is resized. Closing by any route ends
 * in done, which tells the logic once.
 */
#include "console/alerts/frm_alerts.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "console/alerts/alert_pictures.h"
#include "console/alerts/ui_frm_alerts.h"
#include "ui/widgets/column_widths.h"
#include "ui/widgets/display_text.h"

namespace cvd::alerts {

namespace {

// The columns' widths, in pixels: Description's always, the four actions' at least.
constexpr int kColumnWidths[] = {113, 67, 67, 85, 78};

}  // namespace

FrmAlerts::FrmAlerts(ui::Services services, db::Connection& db, AlertListState& state,
                     DwordWriter writeFlag, AlertListLogic::ConfigureAlert configureAlert,
                     AlertListLogic::ConfigureAction configureAction, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmAlerts>()),
      logic_(db, services.prompt, state, std::move(writeFlag), std::move(configureAlert),
             std::move(configureAction)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  QTreeWidget& list = *ui_->lvAlerts;
  QTreeWidgetItem& header = *list.headerItem();
  const AlertPicture headers[] = {AlertPicture::Speaker, AlertPicture::Envelope, AlertPicture::Note,
                                  AlertPicture::Program};
  for (int column = 1; column < 5; ++column) {
    header.setIcon(column, AlertIcon(headers[column - 1]));
    header.setTextAlignment(column, Qt::AlignCenter);
  }
  list.setIconSize(QSize(16, 16));
  // Mouse presses and size changes arrive at the viewport, not at the tree widget itself.
  list.viewport()->installEventFilter(this);
  // A left double-click on a row edits the selected alert, which its press selected.
  doubleClick_.emplace(list, [this](const QModelIndex&) { edit(); });

  connect(ui_->cmdAdd, &QPushButton::clicked, this, [this] {
    logic_.add();
    showRows();
  });
  connect(ui_->cmdEdit, &QPushButton::clicked, this, [this] { edit(); });
  connect(ui_->cmdRemove, &QPushButton::clicked, this, [this] { remove(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  logic_.load();
  showRows();
  // The list opens with no row selected, so Edit and Remove do nothing until the user picks one.
  list.setCurrentItem(nullptr);
  list.clearSelection();
  ui_->lblHelp->setText(ui::DisplayText(kAlertListHelp));
  // The list is as wide as its columns, whatever the descriptions: the action cells, where
  // actions are switched, stay in view beside a description cut short.
  fitColumns();
  // Room for the vertical scroll bar is counted even while it is hidden, so its appearance does
  // not push the last column out of view. This must precede setFixedSize, which freezes the
  // layout's size.
  int columns = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < list.columnCount(); ++column)
    columns += list.header()->sectionSize(column);
  list.setMinimumWidth(std::max(list.sizeHint().width(), columns));
  setFixedSize(sizeHint());
}

FrmAlerts::~FrmAlerts() = default;

// OK, Escape and the window's close button all end here. The flag is set before the call, so that
// a second done, even one arriving during close, does not run the logic's closing step again.
void FrmAlerts::done(int result) {
  if (!closed_) {
    closed_ = true;
    logic_.close();
  }
  QDialog::done(result);
}

void FrmAlerts::showRow(QTreeWidgetItem& item, const AlertListRow& row) {
  // A description longer than its column is read whole in its tooltip.
  item.setText(0, QString::fromStdString(row.description));
  item.setToolTip(0, item.text(0));
  for (int column = 1; column <= 4; ++column) {
    const AlertCell& cell = row.cells[static_cast<std::size_t>(column - 1)];
    item.setText(column, cell.text());
    item.setIcon(column, AlertIcon(cell.on ? AlertPicture::TickBox : AlertPicture::CrossBox));
    item.setTextAlignment(column, Qt::AlignCenter);
  }
}

void FrmAlerts::showRows() {
  QTreeWidget& list = *ui_->lvAlerts;
  const auto& rows = logic_.rows();
  // Items are reused instead of rebuilt, which keeps the selection and the scroll position. With
  // three items and two rows left, the last item is deleted and the first two are refilled,
  // whichever alert was removed. Taking an item out hands its ownership to the caller, hence the
  // delete.
  while (list.topLevelItemCount() > static_cast<int>(rows.size()))
    delete list.takeTopLevelItem(list.topLevelItemCount() - 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(static_cast<int>(i));
    if (!item) item = new QTreeWidgetItem(&list);
    showRow(*item, rows[i]);
  }
  fitColumns();
}

void FrmAlerts::fitColumns() {
  // Description keeps its width; each action column shows its heading and its texts whole, and
  // the last one takes what the list has over.
  QTreeWidget& list = *ui_->lvAlerts;
  QHeaderView& header = *list.header();
  header.setStretchLastSection(false);
  header.resizeSection(0, kColumnWidths[0]);
  int used = kColumnWidths[0];
  for (int column = 1; column < 5; ++column) {
    int width = std::max(kColumnWidths[column], ui::ColumnTextWidth(list, column));
    // If the texts fit the least widths, the columns before this one use 113 + 67 + 67 + 85 = 332
    // pixels. A viewport of 450 then gives the last column 118; one of 400 would leave 68, so it
    // keeps its 78.
    if (column == 4) width = std::max(width, list.viewport()->width() - used);
    header.resizeSection(column, width);
    used += width;
  }
}

int FrmAlerts::selectedRow() const {
  const auto selected = ui_->lvAlerts->selectedItems();
  if (selected.isEmpty()) return -1;
  return ui_->lvAlerts->indexOfTopLevelItem(selected.front());
}

// Gives the column whose picture lies under the point, or 0 for none; 0 can serve for that because
// the description column has no picture. The row is written only when a picture is hit.
int FrmAlerts::pictureColumnAt(const QPoint& point, int* row) const {
  QTreeWidget& list = *ui_->lvAlerts;
  const QModelIndex index = list.indexAt(point);
  if (!index.isValid() || index.column() < 1) return 0;
  // The style is asked where it would draw the picture, so these options have to match what
  // showRow sets. A changed alignment or icon size there would move the picture away from the area
  // tested here.
  QStyleOptionViewItem option;
  option.initFrom(list.viewport());
  option.rect = list.visualRect(index);
  option.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
  option.decorationSize = list.iconSize();
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.displayAlignment = Qt::AlignCenter;
  option.text = index.data().toString();
  option.icon = index.data(Qt::DecorationRole).value<QIcon>();
  option.index = index;
  const QRect picture =
      list.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &list);
  if (!picture.contains(point)) return 0;
  *row = index.row();
  return index.column();
}

bool FrmAlerts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lvAlerts->viewport() && event->type() == QEvent::Resize)
    fitColumns();
  // A left press on a picture switches its action.
  if (watched == ui_->lvAlerts->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    int row = -1;
    const int column = mouse->button() == Qt::LeftButton
                           ? pictureColumnAt(mouse->position().toPoint(), &row)
                           : 0;
    if (column) {
      // The event is not kept, so the same press also selects the row. The second press of a
      // double-click arrives as a different event type and does not switch the action back.
      logic_.pressPicture(static_cast<std::size_t>(row), column);
      showRows();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void FrmAlerts::edit() {
  const int row = selectedRow();
  if (row < 0) return;
  logic_.edit(static_cast<std::size_t>(row));
  showRows();
}

void FrmAlerts::remove() {
  const int row = selectedRow();
  // The logic also gives false when the user declines, and the list and its selection then stay as
  // they are.
  if (row < 0 || !logic_.remove(static_cast<std::size_t>(row))) return;
  showRows();
  QTreeWidget& list = *ui_->lvAlerts;
  if (list.topLevelItemCount() == 0) return;
  // The old selection belonged to a position that now shows another alert or is gone, so the first
  // row is selected instead.
  list.setCurrentItem(list.topLevelItem(0));
  list.scrollToItem(list.topLevelItem(0));
}

}  // namespace cvd::alerts
