/*
 * Connects the console's main window to MainLogic: a tree of groups, a sorted list of computers,
 * three status panels, and menus that open dialogs or launch programs. Many handlers change the
 * logic and then call showState(), which redraws the window from it; during longer work the logic
 * reports through showStatus(). Two timers tick background additions until the logic says they are
 * over. The window owns the database connection that the logic works on, so compaction, which may
 * drop it, has to end with reconnect(). Closing goes through the steps given to ClosingLogic.
 */
#include "suite/console/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidgetItem>
#include <algorithm>

#include "suite/console/about_logic.h"
#include "suite/console/compaction.h"
#include "suite/console/components_logic.h"
#include "suite/console/console_names.h"
#include "suite/console/frm_about.h"
#include "suite/console/frm_add_group.h"
#include "suite/console/frm_add_systems.h"
#include "suite/console/frm_compact_db.h"
#include "suite/console/frm_components.h"
#include "suite/console/frm_create_group.h"
#include "suite/console/frm_delete_group.h"
#include "suite/console/frm_delete_systems.h"
#include "suite/console/frm_details.h"
#include "suite/console/frm_edit_group.h"
#include "suite/console/frm_find_system.h"
#include "suite/console/frm_manual_groups.h"
#include "suite/console/frm_net_access_sel.h"
#include "suite/console/frm_sub_net_entry.h"
#include "suite/console/frm_wait.h"
#include "suite/console/help_logic.h"
#include "suite/console/launch_logic.h"
#include "suite/console/ui_frm_main.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/twips.h"

// The pictures live in the static library of the windows, so they are registered by hand.
static void InitConsoleIcons() { Q_INIT_RESOURCE(console_icons); }

namespace cvd::suite {

using namespace std::chrono_literals;

// The connection must not be null, as the initialiser of logic_ dereferences it.
FrmMain::FrmMain(ui::Services services, ConsoleWorld world,
                 std::unique_ptr<db::Connection> connection, bool autoDiscover, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      world_(std::move(world)),
      connection_(std::move(connection)),
      ui_(std::make_unique<Ui::FrmMain>()),
      logic_(
          std::make_unique<MainLogic>(*connection_, world_.util, services.prompt, autoDiscover)) {
  // Registered before any widget is built, so that pictures named by a ":/" path can be found.
  // Q_INIT_RESOURCE does not work inside a namespace, hence the global helper.
  InitConsoleIcons();
  ui_->setupUi(this);
  for (QAction* bar : {ui_->mnuToolsBar0, ui_->mnuToolsBar1, ui_->mnuToolsBar2, ui_->mnuToolsBar3})
    bar->setSeparator(true);
  // The view reads the rows through a sorting proxy, so a row number in the view is not a row
  // number in logic_->rows(). Code that goes from one to the other must map the index, as
  // showDetails() and findComputer() do.
  sorted_.setSourceModel(&rows_);
  ui_->lvListView->setModel(&sorted_);
  ui_->lvListView->sortByColumn(0, Qt::AscendingOrder);
  // The first panel has stretch 1 and takes the free width; the other two have 0 and keep to the
  // minimum widths set below.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("sbPanel%1").arg(i + 1));
    panels_[i]->setContentsMargins(4, 0, 4, 0);
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    ui_->sbStatusBar->addPermanentWidget(panels_[i], i == 0 ? 1 : 0);
  }
  ui_->sbStatusBar->setSizeGripEnabled(false);
  // The 12 pixels cover the 4-pixel margins on both sides and leave 4 for the frame.
  panels_[1]->setMinimumWidth(panels_[1]->fontMetrics().horizontalAdvance("Auto Discover") + 12);
  panels_[2]->setMinimumWidth(panels_[2]->fontMetrics().horizontalAdvance("00000 Systems") + 12);
  // The window's first place and size, and the splitter's, in twips.
  setGeometry(ui::TwipsToPixelsX(*this, 1000), ui::TwipsToPixelsY(*this, 1000),
              ui::TwipsToPixelsX(*this, 10000), ui::TwipsToPixelsY(*this, 6500));
  // A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips and each pane keeps at least 100
  // pixels.
  ui_->treePane->setMinimumWidth(ui::TwipsToPixelsX(*this, 1500));
  ui_->listPane->setMinimumWidth(ui::TwipsToPixelsX(*this, 1500));
  ui_->imgSplitter->setSizes({ui::TwipsToPixelsX(*this, 4000), ui::TwipsToPixelsX(*this, 6000)});
  // Extra width, such as that gained by maximising, goes to the second pane.
  ui_->imgSplitter->setStretchFactor(1, 1);
  // That place is the one the window takes back from maximised; it opens maximised.
  setWindowState(windowState() | Qt::WindowMaximized);
  logic_->setDisplay([this](const StatusTexts& status, bool busy) { showStatus(status, busy); });

  // A header click sorts by that column: ascending by name, descending by the others.
  ui_->lvListView->header()->setSortIndicatorShown(true);
  connect(ui_->lvListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    ui_->lvListView->sortByColumn(column, column == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  });
  connect(ui_->tvTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (suppressTreeEvents_) return;
    QTreeWidgetItem* root = ui_->tvTreeView->topLevelItem(0);
    // The logic numbers the root 0 and its children from 1: the third child has indexOfChild() 2
    // and becomes node 3. showState() does the reverse.
    int index = item == root ? 0 : root->indexOfChild(item) + 1;
    logic_->clickNode(index);
    showState();
  });
  // Only the root has children, so only the root is expanded or collapsed.
  auto expanded = [this](QTreeWidgetItem* item) {
    if (suppressTreeEvents_ || item != ui_->tvTreeView->topLevelItem(0)) return;
    logic_->expandRoot();
    showState();
  };
  connect(ui_->tvTreeView, &QTreeWidget::itemExpanded, this, expanded);
  // Collapsing takes the same path as expanding. showState() rebuilds the tree with its root
  // expanded, so a collapse does not last.
  connect(ui_->tvTreeView, &QTreeWidget::itemCollapsed, this, expanded);
  ui_->lvListView->header()->setStretchLastSection(false);
  // Resizes are watched on the viewport, whose width the columns must fill; key presses are
  // watched on the view itself, further down. Both arrive in eventFilter().
  ui_->lvListView->viewport()->installEventFilter(this);

  // Details: a double click or Enter on a computer, and the pop-up menus of tree and list.
  connect(ui_->lvListView, &QTreeView::doubleClicked, this, [this] { showDetails(true); });
  ui_->lvListView->installEventFilter(this);
  connect(ui_->mnuPopUpListDetails, &QAction::triggered, this, [this] { showDetails(true); });
  connect(ui_->mnuPopUpTreeDetails, &QAction::triggered, this, [this] { showDetails(false); });
  connect(ui_->mnuPopUpTreeEdit, &QAction::triggered, this, [this] {
    if (auto* item = ui_->tvTreeView->currentItem()) {
      logic_->clearCurrentGroup();
      editGroup(item->text(0).toStdString());
    }
  });
  connect(ui_->tvTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = ui_->tvTreeView->itemAt(at);
    if (!item) return;
    // The menu's actions read currentItem(), so the item under the pointer is made current first.
    // This emits no itemClicked, so the logic's selected node stays as it was.
    ui_->tvTreeView->setCurrentItem(item);
    ui_->mnuPopUpTreeEdit->setEnabled(item != ui_->tvTreeView->topLevelItem(0));
    QMenu menu(this);
    menu.addAction(ui_->mnuPopUpTreeDetails);
    menu.addSeparator();
    menu.addAction(ui_->mnuPopUpTreeEdit);
    menu.exec(ui_->tvTreeView->viewport()->mapToGlobal(at));
  });
  connect(ui_->lvListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QModelIndex index = ui_->lvListView->indexAt(at);
    if (!index.isValid()) return;
    // showDetails() reads the current index, so the row under the pointer must become current
    // before the menu opens.
    ui_->lvListView->setCurrentIndex(index);
    QMenu menu(this);
    menu.addAction(ui_->mnuPopUpListDetails);
    menu.exec(ui_->lvListView->viewport()->mapToGlobal(at));
  });
  connect(ui_->mnuFileExit, &QAction::triggered, this, &QWidget::close);
  connect(ui_->mnuViewToolbar, &QAction::toggled, ui_->tbOptToolBar, &QWidget::setVisible);
  connect(ui_->mnuViewStatusBar, &QAction::toggled, ui_->sbStatusBar, &QWidget::setVisible);
  connect(ui_->mnuViewRefresh, &QAction::triggered, this, [this] {
    logic_->refresh();
    showState();
  });
  connect(ui_->mnuViewLog, &QAction::triggered, this, [this] {
    ui::BusyCursor hourglass;
    ShowLog(services_.launcher, services_.prompt, ui::PaintMeanwhile);
  });
  connect(ui_->mnuOptionsAddSystems, &QAction::triggered, this, &FrmMain::addComputers);
  connect(ui_->tbAddComputers, &QAction::triggered, this, &FrmMain::addComputers);
  connect(ui_->mnuOptionsRemoveComputers, &QAction::triggered, this, &FrmMain::removeComputers);
  connect(ui_->mnuOptionsCreateGroup, &QAction::triggered, this, &FrmMain::createGroup);
  connect(ui_->tbCreateGroup, &QAction::triggered, this, &FrmMain::createGroup);
  auto deleteGroup = [this] {
    logic_->clearCurrentGroup();
    FrmDeleteGroup dialog(services_, logic_->tables(), logic_->autoDiscover(), this);
    if (!dialog.isEmpty()) services_.dialogs.run(dialog);
    // The dialog can delete several groups before it is closed, so what counts is whether it
    // disturbed anything, not the result it ended with.
    if (!dialog.disturbed()) return;
    logic_->fullReload();
    showState();
  };
  connect(ui_->mnuOptionsDeleteGroup, &QAction::triggered, this, deleteGroup);
  connect(ui_->tbDeleteGroup, &QAction::triggered, this, deleteGroup);
  connect(ui_->mnuOptionsEditGroup, &QAction::triggered, this, [this] {
    logic_->clearCurrentGroup();
    FrmManualGroups chooser(services_, logic_->tables(), logic_->autoDiscover(), this);
    if (!chooser.isEmpty()) services_.dialogs.run(chooser);
    if (chooser.cancelled()) return;
    editGroup(chooser.groupName());
  });
  connect(ui_->mnuToolsCompactDataBase, &QAction::triggered, this, &FrmMain::compactDatabase);
  connect(ui_->mnuOptionsNetAccessMode, &QAction::triggered, this, [this] {
    FrmNetAccessSel dialog(services_, world_.util, isVisible(), this);
    services_.dialogs.run(dialog);
    // Applied however the dialog ended, so both getters must give a usable answer even if the user
    // changed nothing.
    logic_->applyMode(dialog.automatic(), dialog.stopUpdate());
    showState();
  });
  // The tree's Edit stays off until its pop-up menu opens on a group.
  ui_->mnuPopUpTreeEdit->setEnabled(false);
  connect(ui_->mnuHelpContents, &QAction::triggered, this, [this] {
    ui::BusyCursor hourglass;
    ShowHelpContents(services_.launcher, services_.prompt, world_.helpFile, ui::PaintMeanwhile);
  });
  connect(ui_->mnuHelpSupport, &QAction::triggered, this,
          [this] { StartSupportCentre(world_.registry, services_.launcher, services_.prompt); });
  connect(ui_->mnuHelpAbout, &QAction::triggered, this, &FrmMain::showAbout);

  const auto& p = world_.products;
  const std::string tidemarkHint = "Make sure you have Tidemark? for Windows installed.";
  const std::string marlowenHint = "Make sure you have Marlowen for Windows installed.";
  auto explorer = [this] {
    LaunchExplorer(services_.launcher, services_.prompt, world_.products.explorer);
  };
  connect(ui_->mnuToolsSystemExplorer, &QAction::triggered, this, explorer);
  connect(ui_->tbExplorer, &QAction::triggered, this, explorer);
  // Capturing p by value copies the product commands into the handler, although p is a reference
  // here. The explorer handler above reads world_.products at each click instead.
  auto tidemark = [this, p, tidemarkHint] {
    launch(p.tidemark,
           "Error encountered while trying to execute Tidemark? for Windows.\r" + tidemarkHint);
  };
  connect(ui_->mnuToolsTrackChanges, &QAction::triggered, this, tidemark);
  connect(ui_->tbTidemark, &QAction::triggered, this, tidemark);
  connect(ui_->mnuToolsInstallAgentsYQW, &QAction::triggered, this, [this, p, tidemarkHint] {
    launch(p.tidemarkClients,
           "Error encountered while trying to execute Tidemark Pellumar.\r" + tidemarkHint);
  });
  auto marlowen = [this, p, marlowenHint] {
    launch(p.marlowen,
           "Error encountered while trying to execute Marlowen for Windows.\r" + marlowenHint);
  };
  connect(ui_->mnuToolsTrackEvents, &QAction::triggered, this, marlowen);
  connect(ui_->tbMarlowen, &QAction::triggered, this, marlowen);
  connect(ui_->mnuToolsInstallAgentsQWW, &QAction::triggered, this, [this, p, marlowenHint] {
    launch(p.marlowenClients,
           "Error encountered while trying to execute Marlowen Pellumar.\r" + marlowenHint);
  });
  auto belvanto = [this, p] {
    launch(p.belvanto,
           "Error encountered while trying to execute Belvanto.\rMake sure you have Belvanto "
           "installed.");
  };
  connect(ui_->mnuToolsBelvanto, &QAction::triggered, this, belvanto);
  connect(ui_->tbBelvanto, &QAction::triggered, this, belvanto);
  showProducts();

  // This only sets the timer up; addComputers() enables it when its dialog reports a background
  // addition.
  addDomainsTimer_ = services_.timers.create(kAddDomainsTimer);
  addDomainsTimer_->setInterval(4000ms);
  addDomainsTimer_->onTimeout([this] {
    // A false tick means there is nothing more to add, and the timer stays off until the next
    // background addition.
    if (!logic_->tickAddDomains()) addDomainsTimer_->setEnabled(false);
  });
  addSubnetTimer_ = services_.timers.create(kAddSubnetTimer);
  addSubnetTimer_->setInterval(4000ms);
  addSubnetTimer_->onTimeout([this] {
    if (!logic_->tickAddSubnet()) addSubnetTimer_->setEnabled(false);
  });
  // closeEvent() dereferences closing_, so it must exist before the window can receive a close.
  closing_ = std::make_unique<ClosingLogic>(services_.timers, closingSteps());
  showState();
}

FrmMain::~FrmMain() = default;

// An empty command means the product was not found; its menu entries, separator and toolbar button
// are then hidden together.
void FrmMain::showProducts() {
  const auto& p = world_.products;
  auto show = [](bool found, std::initializer_list<QAction*> actions) {
    for (QAction* action : actions) {
      action->setVisible(found);
      action->setEnabled(found);
    }
  };
  show(!p.explorer.empty(), {ui_->mnuToolsSystemExplorer, ui_->mnuToolsBar0, ui_->tbExplorer});
  // The entry that installs agents follows the main product's command too, not tidemarkClients.
  show(!p.tidemark.empty(), {ui_->mnuToolsTrackChanges, ui_->mnuToolsInstallAgentsYQW,
                             ui_->mnuToolsBar1, ui_->tbTidemark});
  show(!p.marlowen.empty(), {ui_->mnuToolsTrackEvents, ui_->mnuToolsInstallAgentsQWW,
                             ui_->mnuToolsBar2, ui_->tbMarlowen});
  show(!p.belvanto.empty(), {ui_->mnuToolsBelvanto, ui_->mnuToolsBar3, ui_->tbBelvanto});
}

// repaint() draws at once instead of waiting for the event loop, so the window is visible before
// the logic starts its first work.
void FrmMain::myFormActivate() {
  repaint();
  logic_->firstActivation();
  showState();
}

void FrmMain::showStatus(const StatusTexts& status, bool busy) {
  panels_[0]->setText(QString::fromStdString(status.activity));
  panels_[1]->setText(QString::fromStdString(status.mode));
  panels_[2]->setText(QString::fromStdString(status.count));
  // hourglass_ holds at most one cursor object. Reports of busy, busy, idle create it once, keep
  // it through the second and drop it at the third.
  if (!busy)
    hourglass_.reset();
  else if (!hourglass_)
    hourglass_.emplace();
  // Painted at once, because the logic may report from work on this thread that does not return to
  // the event loop for a while.
  if (isEnabled()) ui_->sbStatusBar->repaint();
}

void FrmMain::sizeColumns() {
  // The list's inner width, so that the columns fill it without a horizontal scroll bar
  // whether or not its vertical one shows; the 60 twips the last column leaves are its frame.
  const int width = ui::PixelsToTwipsX(*this, ui_->lvListView->viewport()->width()) + 60;
  const auto columns = ListColumnWidths(width);
  // The last column takes the pixels the first three leave, so that their rounding from
  // twips cannot add up to a scroll bar.
  int left = ui_->lvListView->viewport()->width();
  for (int column = 0; column < 3; ++column) {
    const int pixels = ui::TwipsToPixelsX(*this, columns[column]);
    ui_->lvListView->setColumnWidth(column, pixels);
    left -= pixels;
  }
  // If the viewport is 600 pixels wide and the first three take 250, 100 and 100, the last gets
  // 150. In a very narrow pane the rest can fall below zero, so it is held at 0.
  ui_->lvListView->setColumnWidth(3, std::max(left, 0));
}

// Redraws the tree, list, title and panels from the logic, which holds the state. clear() deletes
// the tree items, so no QTreeWidgetItem pointer taken before this call may be used after it.
void FrmMain::showState() {
  const auto& nodes = logic_->treeNodes();
  // setExpanded() below emits itemExpanded, whose handler calls expandRoot() and showState().
  // Without the flag, redrawing would change the logic and start itself again.
  suppressTreeEvents_ = true;
  ui_->tvTreeView->clear();
  const QIcon group(":/suite/console/group.png");
  if (!nodes.empty()) {
    auto* root = new QTreeWidgetItem(ui_->tvTreeView, {QString::fromStdString(nodes[0])});
    root->setIcon(0, group);
    for (std::size_t i = 1; i < nodes.size(); ++i)
      new QTreeWidgetItem(root, {QString::fromStdString(nodes[i])});
    for (int i = 0; i < root->childCount(); ++i) root->child(i)->setIcon(0, group);
    root->setExpanded(true);
    // 0 is the root and n above 0 is child n - 1, so 3 selects child(2). A negative value leaves
    // the tree without a selection made here.
    int selected = logic_->selectedNode();
    if (selected == 0) ui_->tvTreeView->setCurrentItem(root);
    if (selected > 0) ui_->tvTreeView->setCurrentItem(root->child(selected - 1));
  }
  suppressTreeEvents_ = false;
  rows_.setRows(logic_->rows());
  ui_->lblTitle_1->setText(QString::fromStdString(logic_->listTitle()));
  const auto& status = logic_->status();
  panels_[0]->setText(QString::fromStdString(status.activity));
  panels_[1]->setText(QString::fromStdString(status.mode));
  panels_[2]->setText(QString::fromStdString(status.count));
  // Done after the rows are set, since a vertical scroll bar that comes or goes with them changes
  // the viewport's width.
  sizeColumns();
}

void FrmMain::launch(const std::vector<std::string>& argv, const std::string& failure) {
  Launch(services_.launcher, services_.prompt, argv, failure);
}

void FrmMain::createGroup() {
  logic_->clearCurrentGroup();
  FrmCreateGroup wizard(
      services_, logic_->tables(), logic_->treeNodes(),
      [this] { return world_.util.populateManualGroups(); }, this);
  services_.dialogs.run(wizard);
  if (wizard.cancelled()) return;
  // The wizard gives back a name, not a tree index, so the logic is asked to select the group by
  // name before the redraw.
  logic_->reselectGroup(wizard.groupName());
  showState();
}

// Shared by the tree's pop-up menu and the group chooser. Both call clearCurrentGroup() before
// they come here, and a new caller should do the same.
void FrmMain::editGroup(const std::string& group) {
  FrmEditGroup editor(services_, logic_->tables(), group, this);
  services_.dialogs.run(editor);
  if (editor.cancelled()) return;
  logic_->reloadEditedGroup(group);
  showState();
}

void FrmMain::showDetails(bool computer) {
  DetailsLogic details(logic_->tables(), services_.prompt);
  std::optional<DetailsShown> shown;
  int row = -1;
  if (computer) {
    // If sorting shows source row 7 at the top of the list, the current index has row 0 and
    // mapToSource() turns it back into 7, which is the row the logic knows.
    QModelIndex index = sorted_.mapToSource(ui_->lvListView->currentIndex());
    row = index.isValid() ? index.row() : -1;
    shown = details.showComputer(row >= 0 ? &logic_->rows()[row] : nullptr);
  } else {
    QTreeWidgetItem* item = ui_->tvTreeView->currentItem();
    std::string node = item ? item->text(0).toStdString() : std::string();
    shown = details.showGroup(item ? &node : nullptr, item == ui_->tvTreeView->topLevelItem(0));
  }
  // Without details to show, no dialog opens.
  if (!shown) return;
  FrmDetails dialog(details, *shown, this);
  services_.dialogs.run(dialog);
  // row stays -1 for a group, so only a computer's new description is written back to the list.
  // The number was taken before the dialog ran and must still mean the same computer here.
  if (row >= 0 && dialog.written()) {
    logic_->describeRow(row, *dialog.written());
    rows_.setRows(logic_->rows());
  }
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The resize is not consumed: it goes on to the base class below, so the viewport still handles
  // it.
  if (watched == ui_->lvListView->viewport() && event->type() == QEvent::Resize) sizeColumns();
  if (watched == ui_->lvListView && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      showDetails(true);
      // Returning true consumes the key, so the view does not act on Enter as well.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void FrmMain::removeComputers() {
  FrmDeleteSystems dialog(services_, *logic_, this);
  if (!dialog.isEmpty()) services_.dialogs.run(dialog);
  // cancelled() starts out true, so a dialog that had no computers and was not run leaves here
  // too.
  if (dialog.cancelled()) return;
  logic_->fullReload();
  showState();
}

void FrmMain::addComputers() {
  FrmAddSystems choice(this);
  services_.dialogs.run(choice);
  if (choice.cancelled()) return;
  // Looking up one computer comes before the check for a background addition, so it stays possible
  // while one is running.
  if (choice.singleSys() == 1) {
    findComputer();
    return;
  }
  if (logic_->backgroundAdditionActive()) {
    services_.prompt.show({kProgramTitle,
                           "You are already adding Computer(s) in the background.\rPlease wait "
                           "for the processing to complete.",
                           ui::Icon::Warning});
    return;
  }
  if (choice.singleSys() == 2) {
    FrmAddGroup dialog(services_, world_.util, *logic_, this);
    if (dialog.hasDomains()) services_.dialogs.run(dialog);
    // From here the timer drives the addition: it ticks every four seconds until tickAddDomains()
    // returns false.
    if (dialog.background()) addDomainsTimer_->setEnabled(true);
  } else {
    FrmSubNetEntry dialog(*logic_, this);
    services_.dialogs.run(dialog);
    if (dialog.background()) addSubnetTimer_->setEnabled(true);
  }
  // Also done when the addition goes on in the background; the list then shows what is there so
  // far.
  logic_->fullReload();
  showState();
}

void FrmMain::findComputer() {
  const std::string typed = logic_->askComputerName();
  FoundComputer found;
  if (!typed.empty()) {
    // The search callback runs on the box's worker thread and must not touch widgets; the second
    // callback runs on the window's thread.
    FrmFindSystem box(
        services_.timers, typed, [this, typed] { return logic_->searchComputer(typed); },
        [this](bool on) { logic_->searching(on); }, this);
    services_.dialogs.run(box);
    // Copied out while the box still exists. An empty name skips the box, and the logic is given a
    // default FoundComputer instead.
    found = box.found();
  }
  repaint();
  auto outcome = logic_->showFoundComputer(typed, found);
  showState();
  if (int row = logic_->selectedRow(); row >= 0) {
    // The logic's row is one of the source model, so it is mapped to the proxy before the view can
    // select it or scroll to it.
    QModelIndex index = sorted_.mapFromSource(rows_.index(row, 0));
    ui_->lvListView->setFocus();
    ui_->lvListView->setCurrentIndex(index);
    ui_->lvListView->scrollTo(index);
  }
  // Said over the list that shows the computer, not over the one the search began from.
  repaint();
  if (outcome) services_.prompt.show(*outcome);
}

void FrmMain::compactDatabase() {
  CompactionHooks hooks;
  hooks.releaseThreads = [this] {
    // The logic is handed a way to process events while it releases its threads, so that queued
    // calls and painting can go on.
    logic_->releaseThreads([] { QCoreApplication::processEvents(); });
  };
  hooks.closeConnections = [this] {
    world_.util.closeDbConnection();
    // From here until reconnect() below, the logic must not use the database: the connection it
    // was given is gone.
    connection_.reset();
  };
  hooks.connect = world_.connect;
  // The dialog gets a function that returns the connection, not a pointer, since the pointer
  // changes while it is open: after closeConnections it is null.
  FrmCompactDB dialog(
      services_, world_.registry, ServicesHoldingTheDatabase(world_.products), std::move(hooks),
      [this]() -> db::Connection* { return connection_.get(); },
      [this] { return InstalledComponents(world_.registry, !world_.products.explorer.empty()); },
      this);
  services_.dialogs.run(dialog);
  if (!connection_) {
    // The compaction closed the console's connection; the window needs one again.
    try {
      connection_ = world_.connect();
    } catch (const db::DbError& error) {
      services_.prompt.show({kProgramTitle, error.what(), ui::Icon::Critical});
      close();
      // Leaves before reconnect(), which would dereference a null connection.
      return;
    }
  }
  logic_->reconnect(*connection_);
}

void FrmMain::showAbout() {
  const AboutTexts texts = LoadAboutTexts(world_.registry);
  FrmAbout about(
      texts,
      [this, site = texts.webSite] {
        ui::BusyCursor hourglass;
        GoToWebSite(world_.registry, services_.launcher, services_.prompt, site,
                    ui::PaintMeanwhile);
      },
      this);
  // Each time the user asks for the components they are shown over the About box, which then runs
  // again. Any other result ends the loop.
  while (services_.dialogs.run(about) == FrmAbout::kShowComponents) {
    FrmComponents components(
        InstalledComponents(world_.registry, !world_.products.explorer.empty()), &about);
    services_.dialogs.run(components);
  }
}

// Only builds the callbacks. When and in what order they run is up to ClosingLogic.
ClosingSteps FrmMain::closingSteps() {
  ClosingSteps steps;
  steps.unloadOtherWindows = [this] {
    // The background additions are let go of with everything else: nobody is left to tell.
    addDomainsTimer_->setEnabled(false);
    addSubnetTimer_->setEnabled(false);
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != this && window->isVisible()) window->close();
    }
  };
  steps.showWaitBox = [this] {
    wait_ = std::make_unique<FrmWait>(kClosingTitle, this);
    wait_->showNow();
  };
  steps.unloadWaitBox = [this] { wait_.reset(); };
  // Once this has run, the logic has no connection to work on, so nothing may ask it for data.
  steps.closeConnection = [this] { connection_.reset(); };
  steps.closeLibraryConnection = [this] { world_.util.closeDbConnection(); };
  // close() brings closeEvent() again, and requestClose() has to return true by then for the
  // window to go.
  steps.end = [this] { close(); };
  return steps;
}

// One exit can pass here more than once: a refused request leaves the window open, and the end
// step calls close() again.
void FrmMain::closeEvent(QCloseEvent* event) {
  if (closing_->requestClose()) {
    event->accept();
    return;
  }
  event->ignore();
}

}  // namespace cvd::suite
