/*
 * Connects the main window's widgets to ExplorerLogic and shows what it returns. The tree is built
 * from logic_.tree(), and its items carry indexes into that tree rather than pointers. A click
 * hands those indexes back to clickNode, whose rows go into shares_, the model behind the list.
 * MyFormActivate has to be called once the window exists, since the constructor leaves the tree
 * empty.
 */
#include "suite/explorer/frm_main.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidgetItem>

#include "suite/common/suite_icons.h"
#include "suite/explorer/frm_about.h"
#include "suite/explorer/ui_frm_main.h"
#include "ui/widgets/control_arrays.h"
#include "ui/widgets/cursor.h"

namespace cvd::explorer {
namespace {

// Each tree item stores its position in logic_.tree() under these two roles; a domain's own item
// has -1 as its computer index.
constexpr int kDomainRole = Qt::UserRole;
constexpr int kComputerRole = Qt::UserRole + 1;

}  // namespace

// The window keeps only a reference to `logic`, so the caller must keep it alive longer than the
// window.
FrmMain::FrmMain(ExplorerLogic& logic, ui::Services services, std::filesystem::path program,
                 QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::FrmMain>()),
      logic_(logic),
      services_(services),
      program_(std::move(program)),
      shares_(this) {
  ui_->setupUi(this);
  ui::NameControlArrays(*this);
  ui_->SystemInfo->setIcon(suite::ThemeIcon("computer"));
  ui_->Perform->setIcon(suite::BadgeIcon("~", QColor(0x2E, 0x86, 0x4B)));
  ui_->Help->setIcon(suite::BadgeIcon("?", QColor(0x35, 0x84, 0xE4)));
  ui_->lvListView->setModel(&shares_);
  // Two filters are needed because key presses arrive at the view itself, whereas the resizing of
  // the visible area is reported to its viewport.
  ui_->lvListView->installEventFilter(this);
  ui_->lvListView->viewport()->installEventFilter(this);
  ui_->imgSplitter->setStretchFactor(1, 1);
  popup_ = new QMenu(this);
  popup_->setObjectName("mnuPopup");
  popup_->addAction(ui_->mnuPopupSystemInfo);

  connect(ui_->tvTreeView, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { nodeClicked(item); });
  connect(ui_->tvTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The requested position is in viewport coordinates, which is what itemAt expects and why the
    // viewport does the mapping to the screen. Over empty space there is no item and no menu.
    QTreeWidgetItem* item = ui_->tvTreeView->itemAt(at);
    if (item == nullptr) return;
    // The right-clicked node is made current first, because systemInformation works on the tree's
    // current item and not on the place of the click.
    ui_->tvTreeView->setCurrentItem(item);
    if (logic_.offersPopup(item->text(0).toStdString()))
      popup_->popup(ui_->tvTreeView->viewport()->mapToGlobal(at));
  });
  connect(ui_->lvListView, &QAbstractItemView::doubleClicked, this,
          [this] { openSelectedShare(); });
  for (QAction* action : {ui_->mnuToolsSystemInfo, ui_->SystemInfo, ui_->mnuPopupSystemInfo})
    connect(action, &QAction::triggered, this, [this] { systemInformation(); });
  for (QAction* action : {ui_->mnuToolsPerform, ui_->Perform})
    connect(action, &QAction::triggered, this, [this] {
      ui::BusyCursor hourglass;
      logic_.performanceMonitor();
    });
  for (QAction* action : {ui_->mnuHelpAbout, ui_->Help})
    connect(action, &QAction::triggered, this, [this] {
      FrmAbout about(program_, this);
      services_.dialogs.run(about);
    });
  connect(ui_->mnuHelpSupport, &QAction::triggered, this, [this] { logic_.support(); });
  connect(ui_->mnuFileExit, &QAction::triggered, this, &QWidget::close);
  CreateLVColumnHeaders();
}

// Defined here, where Ui::FrmMain is a complete type; the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
FrmMain::~FrmMain() = default;

void FrmMain::status(const std::string& text) {
  ui_->sbStatusBar->showMessage(QString::fromStdString(text));
}

void FrmMain::MyFormActivate() {
  ui::BusyCursor hourglass;
  // The order matters: loadSystems fills the logic's tree, and fnLoadSystems then copies it into
  // the widget. Later activations skip both and only reset the status text.
  if (firstActivation_) {
    logic_.loadSystems([this](const std::string& text) { status(text); });
    CreateLVColumnHeaders();
    fnLoadSystems();
    firstActivation_ = false;
  }
  status(kReady);
}

void FrmMain::CreateLVColumnHeaders() {
  // Only the rows are cleared; the header texts come from the model's headerData and outlast the
  // reset.
  shares_.setRows({});
  sizeColumns();
}

void FrmMain::sizeColumns() {
  // A quarter, a quarter and a half of the list; set again when the list's size changes, as
  // the window reaches its maximised size only after it is first shown.
  int width = ui_->lvListView->viewport()->width();
  // The division drops the remainder: a width of 803 gives 200 and 200, leaving 403 for the path.
  ui_->lvListView->setColumnWidth(0, width / 4);
  ui_->lvListView->setColumnWidth(1, width / 4);
}

void FrmMain::fnLoadSystems() {
  // Clearing deletes the old items along with their stored indexes. Whenever logic_.tree()
  // changes, this method must run again, or the items would point at the wrong entries.
  ui_->tvTreeView->clear();
  const auto& tree = logic_.tree();
  for (int d = 0; d < static_cast<int>(tree.size()); ++d) {
    auto* domain = new QTreeWidgetItem(ui_->tvTreeView, {QString::fromStdString(tree[d].name)});
    domain->setIcon(0, suite::ThemeIcon("network-workgroup"));
    domain->setData(0, kDomainRole, d);
    domain->setData(0, kComputerRole, -1);
    for (int c = 0; c < static_cast<int>(tree[d].computers.size()); ++c) {
      auto* computer =
          new QTreeWidgetItem(domain, {QString::fromStdString(tree[d].computers[c].name)});
      computer->setIcon(0, suite::ThemeIcon("computer"));
      computer->setData(0, kDomainRole, d);
      computer->setData(0, kComputerRole, c);
    }
    domain->setExpanded(true);
  }
}

void FrmMain::nodeClicked(QTreeWidgetItem* item) {
  ui::BusyCursor hourglass;
  status("Busy processing " + item->text(0).toStdString() + " ...");
  // Emptied before the lookup so that the previous computer's shares do not stand under the new
  // title while clickNode works or shows a message. The title is set through the callback, before
  // the rows are returned.
  shares_.setRows({});
  shares_.setRows(logic_.clickNode(item->data(0, kDomainRole).toInt(),
                                   item->data(0, kComputerRole).toInt(),
                                   [this](const std::string& title) {
                                     ui_->lblTitle_1->setText(QString::fromStdString(title));
                                   }));
  // Selecting the first row gives Enter a share to open without a click in the list.
  if (shares_.rowCount() > 0) ui_->lvListView->selectRow(0);
  status(kReady);
}

void FrmMain::openSelectedShare() {
  QModelIndex current = ui_->lvListView->currentIndex();
  if (!current.isValid()) return;
  // A reference into the model's rows, valid only until the next setRows.
  const ShareRow& share = shares_.row(current.row());
  ui::BusyCursor hourglass;
  status("Busy processing " + share.name + " ...");
  logic_.openShare(share, ui::PaintMeanwhile);
  status(kReady);
}

void FrmMain::systemInformation() {
  ui::BusyCursor hourglass;
  QTreeWidgetItem* node = ui_->tvTreeView->currentItem();
  // With no current node the logic gets nullopt and asks for a selection itself.
  logic_.systemInformation(node ? std::optional(node->text(0).toStdString()) : std::nullopt);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed; it still reaches the view through the base class below.
  if (watched == ui_->lvListView->viewport() && event->type() == QEvent::Resize) sizeColumns();
  if (watched == ui_->lvListView && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter. Returning true
    // keeps the view from handling the key as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      openSelectedShare();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace cvd::explorer
