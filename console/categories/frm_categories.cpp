/*
 * Shows what the manager logic holds and turns clicks, double-clicks and menu choices into calls
 * on it. A handler calls the logic first, then showTree(), showState() or showList() redraws from
 * it; a redrawn tree leads on to the state, and the state to the list. During a redraw showing_
 * keeps the widgets' own signals from reaching the logic as if the user had selected something.
 * Loading waits for the first show, and closing by OK or Cancel depends on the logic's answer.
 */
#include "console/categories/frm_categories.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>

#include "console/categories/frm_trp_cat_wiz.h"
#include "console/categories/ui_frm_categories.h"
#include "ui/widgets/column_widths.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/display_text.h"

namespace cvd::categories {

namespace {

using ui::Q;

// Twips of the design: the client area and the split from the left edge.
constexpr int kClientWidth = 11310 * 96 / 1440;
// A twip is 1/1440 inch, taken here at 96 pixels to the inch: 5895 * 96 / 1440 = 393 pixels. The
// multiplication must come first, since 96 / 1440 alone is 0 in integers.
constexpr int kClientHeight = 5895 * 96 / 1440;
// 1560 twips give 104 pixels for the tree's side.
constexpr int kSplit = 1560 * 96 / 1440;
// Neither side of the split is laid out narrower than 1500 twips; while the split is dragged,
// its band stays 500 twips from either end.
constexpr ui::PaneLimits kSplitLimits{1500, 1500};
constexpr int kSplitDragLimit = 500;

// The menu is a child of the owner, which deletes it. addAction() takes no ownership, so the same
// actions stay with the form.
QMenu* PopupMenu(QWidget& owner, const char* name, std::initializer_list<QAction*> actions) {
  auto* menu = new QMenu(&owner);
  menu->setObjectName(name);
  for (QAction* action : actions) menu->addAction(action);
  return menu;
}

// Qt reports the second press of a quick pair as a double-click instead of a press, so both types
// count; otherwise that second press would still move the selection.
bool RightButtonPress(QEvent* event) {
  return (event->type() == QEvent::MouseButtonPress ||
          event->type() == QEvent::MouseButtonDblClick) &&
         static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
}

}  // namespace

// Only builds and connects the widgets. No category is read here; that happens in showEvent().
FrmCategories::FrmCategories(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                             std::function<void()> refreshViews, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmCategories>()),
      services_(services),
      db_(db),
      caches_(caches),
      logic_(db, caches, services.prompt, std::move(refreshViews)) {
  ui_->setupUi(this);
  ui_->lblHelp->setText(Q(kManagerHelp));
  QPalette help = ui_->picHelp->palette();
  help.setColor(QPalette::Window, help.color(QPalette::ToolTipBase));
  help.setColor(QPalette::WindowText, help.color(QPalette::Highlight));
  ui_->picHelp->setPalette(help);
  ui_->lblHelp->setPalette(help);
  splitLimits_.emplace(*ui_->imgSplitter, kSplitLimits, ui::PastLimit::Stop, kSplitDragLimit);
  setFixedSize(kClientWidth, kClientHeight);
  // The split is set once the window has its size: set before, the layout would scale it.
  layout()->activate();
  ui_->imgSplitter->setSizes({kSplit, ui_->imgSplitter->width() - kSplit});

  connect(ui_->tvEvtGrps, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The item is null when the tree loses its current node, as when it is cleared.
    if (showing_ || !item) return;
    logic_.SelectCategory(ui_->tvEvtGrps->indexOfTopLevelItem(item));
    showState();
  });
  connect(ui_->lvEvtDetails, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!showing_ && item) logic_.SelectRow(ui_->lvEvtDetails->indexOfTopLevelItem(item));
  });
  // A double-click edits what its press selected; only the left button's.
  treeDoubleClick_.emplace(*ui_->tvEvtGrps,
                           [this](const QModelIndex&) { runWizard(kEditCategory); });
  listDoubleClick_.emplace(*ui_->lvEvtDetails,
                           [this](const QModelIndex&) { runWizard(kEditTrap); });
  // A right press opens the context menu without moving the selection.
  ui_->tvEvtGrps->viewport()->installEventFilter(this);
  ui_->lvEvtDetails->viewport()->installEventFilter(this);
  mnuPopEvtGrp_ = PopupMenu(*this, "mnuPopEvtGrp",
                            {ui_->mnuPopNewEvtGrp, ui_->mnuPopEditEvtGrp, ui_->mnuPopRemEvtGrp});
  mnuPopEvtDet_ = PopupMenu(*this, "mnuPopEvtDet",
                            {ui_->mnuPopNewEvtDet, ui_->mnuPopEditEvtDet, ui_->mnuPopRemEvtDet});
  connect(ui_->tvEvtGrps, &QWidget::customContextMenuRequested, this, &FrmCategories::treeMenu);
  connect(ui_->lvEvtDetails, &QWidget::customContextMenuRequested, this, &FrmCategories::listMenu);
  connect(ui_->mnuPopNewEvtGrp, &QAction::triggered, this, [this] { runWizard(kNewCategory); });
  connect(ui_->mnuPopEditEvtGrp, &QAction::triggered, this, [this] { runWizard(kEditCategory); });
  connect(ui_->mnuPopRemEvtGrp, &QAction::triggered, this, [this] { deleteCategory(); });
  connect(ui_->mnuPopNewEvtDet, &QAction::triggered, this, [this] { runWizard(kAddTraps); });
  connect(ui_->mnuPopEditEvtDet, &QAction::triggered, this, [this] { runWizard(kEditTrap); });
  connect(ui_->mnuPopRemEvtDet, &QAction::triggered, this, [this] { removeTrap(); });
  connect(ui_->cmdCreateEvtGrp, &QPushButton::clicked, this, [this] { runWizard(kNewCategory); });
  connect(ui_->cmdEditEvtGrp, &QPushButton::clicked, this, [this] { runWizard(kEditCategory); });
  connect(ui_->cmdAddEvtDet, &QPushButton::clicked, this, [this] { runWizard(kAddTraps); });
  connect(ui_->cmdEditEvtDet, &QPushButton::clicked, this, [this] { runWizard(kEditTrap); });
  connect(ui_->cmdDeleteEvtGrp, &QPushButton::clicked, this, [this] { deleteCategory(); });
  connect(ui_->cmdRemoveEvtDet, &QPushButton::clicked, this, [this] { removeTrap(); });
  // The inner block ends the hourglass before the window closes. When Ok() returns false the
  // window stays open with its edits.
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] {
    bool close = false;
    {
      ui::BusyCursor hourglass;
      close = logic_.Ok();
    }
    if (close) accept();
  });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmCategories::reject);
}

FrmCategories::~FrmCategories() = default;

// Qt sends a show event each time the window is shown again, so activated_ limits the loading to
// the first one; a second Activate() could otherwise run over work in progress.
void FrmCategories::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  {
    ui::BusyCursor hourglass;
    logic_.Activate();
  }
  showTree();
}

// Escape and the Cancel button both arrive here, and so does the close box by way of closeEvent().
// The window stays open when Cancel() returns false.
void FrmCategories::reject() {
  bool close = false;
  {
    ui::BusyCursor hourglass;
    close = logic_.Cancel();
  }
  if (close) QDialog::reject();
}

void FrmCategories::closeEvent(QCloseEvent* event) {
  // The close box drops the staged edits without a question.
  logic_.CloseBox();
  QDialog::closeEvent(event);
}

// Rebuilds the tree in the order of logic_.tree(), since a node's position is the index handed to
// SelectCategory(). The selection is lost with the old nodes and is put back by showState().
void FrmCategories::showTree() {
  showing_ = true;
  ui_->tvEvtGrps->clear();
  for (const auto& name : logic_.tree())
    ui_->tvEvtGrps->addTopLevelItem(new QTreeWidgetItem(QStringList{Q(name)}));
  showing_ = false;
  showState();
}

// Brings selection, titles and list in line with the logic. A differing number of nodes leads to
// showTree(), which calls back here; the counts then agree, so the detour happens once. Only the
// count is compared: a change that keeps it, such as one name replaced by another, needs a direct
// call of showTree().
void FrmCategories::showState() {
  showing_ = true;
  if (ui_->tvEvtGrps->topLevelItemCount() != static_cast<int>(logic_.tree().size())) {
    showing_ = false;
    showTree();
    return;
  }
  if (const auto selected = logic_.selected())
    ui_->tvEvtGrps->setCurrentItem(ui_->tvEvtGrps->topLevelItem(*selected));
  ui_->lblTitle1->setText(Q(logic_.lblTitle1()));
  ui_->lblTitle2->setText(Q(logic_.lblTitle2()));
  showing_ = false;
  showList();
}

// Items are added in the order of logic_.rows(), so an item's position and the logic's row index
// are the same number, both here and in SelectRow().
void FrmCategories::showList() {
  showing_ = true;
  ui_->lvEvtDetails->clear();
  for (const auto& row : logic_.rows()) {
    ui_->lvEvtDetails->addTopLevelItem(
        new QTreeWidgetItem(QStringList{Q(row.source), Q(row.generic), Q(row.enterprise),
                                        Q(row.trapName), Q(row.variables), Q(row.severity)}));
  }
  ui::FitColumnsToTexts(*ui_->lvEvtDetails);
  if (const auto row = logic_.selectedRow()) {
    auto* item = ui_->lvEvtDetails->topLevelItem(*row);
    ui_->lvEvtDetails->setCurrentItem(item);
    ui_->lvEvtDetails->scrollToItem(item);
  }
  showing_ = false;
}

// Runs the wizard for one of the four modes. A new category needs no selection, the other modes
// need a selected category, and editing a trap needs a selected row too. The wizard works on the
// logic's own work object, so what it changes is staged there and not returned.
void FrmCategories::runWizard(std::int32_t mode) {
  // Taken before the wizard runs, so the reload below uses the category the wizard was started
  // for.
  const auto category = logic_.selectedName();
  if (mode != kNewCategory && !category) return;
  if (mode == kEditTrap && !logic_.selectedRow()) return;
  FrmTrpCatWiz wizard(db_, caches_, logic_.work(), services_.prompt, this);
  WizardLogic& w = wizard.logic();
  w.StartFrom = mode;
  if (category) w.GroupName = *category;
  if (mode == kEditTrap) w.TrapTableID = logic_.rows()[*logic_.selectedRow()].trapTableId;
  services_.dialogs.run(wizard);
  // Called after a cancel as well, before anything is redrawn.
  logic_.WizardChanged();
  if (mode == kNewCategory && !w.ActionCancelled) {
    // The new category is selected by name, because its position is known only after the tree has
    // been loaded again.
    logic_.LoadCategoryTree();
    logic_.SelectCategoryNamed(w.GroupName);
    showTree();
  } else if ((mode == kAddTraps && !w.ActionCancelled) || mode == kEditTrap) {
    // Reached after added traps unless the wizard was cancelled, and after an edited trap in
    // either case. The category has a value here, because these modes return early without one.
    logic_.LoadTrapDetails(*category);
    showList();
  }
}

// Whether or not a category went, showState() is enough: one node fewer makes the counts differ
// and the tree is rebuilt.
void FrmCategories::deleteCategory() {
  logic_.DeleteCategory();
  showState();
}

void FrmCategories::removeTrap() {
  logic_.RemoveTrap();
  showList();
}

// Watches the viewports, not the views, because a scroll area's mouse events go to its viewport.
// The resize is acted on but still passed along.
bool FrmCategories::eventFilter(QObject* watched, QEvent* event) {
  const bool onList =
      watched == ui_->tvEvtGrps->viewport() || watched == ui_->lvEvtDetails->viewport();
  // The view would make the node under the pointer current: the menu that follows acts on the
  // selection, so the press goes no further.
  if (onList && RightButtonPress(event)) return true;
  // The last column takes what the others leave of the list as the split moves.
  if (watched == ui_->lvEvtDetails->viewport() && event->type() == QEvent::Resize)
    ui::FitColumnsToTexts(*ui_->lvEvtDetails);
  return QDialog::eventFilter(watched, event);
}

// The pointer decides just whether Edit and Remove are enabled. They act on the selection: with
// the first node selected, a right press on the third offers Edit for the first. The position is
// in viewport coordinates, which itemAt() and mapToGlobal() both need here.
void FrmCategories::treeMenu(const QPoint& at) {
  const bool onNode = ui_->tvEvtGrps->itemAt(at) != nullptr;
  ui_->mnuPopEditEvtGrp->setEnabled(onNode);
  ui_->mnuPopRemEvtGrp->setEnabled(onNode);
  mnuPopEvtGrp_->popup(ui_->tvEvtGrps->viewport()->mapToGlobal(at));
}

void FrmCategories::listMenu(const QPoint& at) {
  const bool onRow = ui_->lvEvtDetails->itemAt(at) != nullptr;
  ui_->mnuPopEditEvtDet->setEnabled(onRow);
  ui_->mnuPopRemEvtDet->setEnabled(onRow);
  // popup() returns at once; the chosen action arrives later through its triggered signal.
  mnuPopEvtDet_->popup(ui_->lvEvtDetails->viewport()->mapToGlobal(at));
}

}  // namespace cvd::categories
