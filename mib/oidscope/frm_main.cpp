/*
 * Shows the state held by logic_ in three lists and a status line, and turns menu, mouse and key
 * events into calls on it. Most commands pass through run(), which hands them to the logic, clears
 * the busy cursor and then redraws the controls from the logic's state. In the other direction the
 * logic calls the private MainView methods for cursors, dialogs, the splash and repaints in
 * mid-command. Two flags, showing_ and waiting_, keep the module list's focus rule from running
 * during a redraw or a library wait, and waiting_ also refuses a close.
 */
#include "mib/oidscope/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include "mib/oidscope/dialogs_logic.h"
#include "mib/oidscope/frm_about.h"
#include "mib/oidscope/frm_details.h"
#include "mib/oidscope/frm_find.h"
#include "mib/oidscope/ui_frm_main.h"
#include "mib/oidscope/ui_frm_splash.h"
#include "platform/fileversion/file_version.h"
#include "ui/widgets/column_widths.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/placement.h"
#include "ui/widgets/twips.h"
#include "ui/window_settings.h"

// The icons are built into a static library, whose resources are registered only when asked
// for (outside any namespace, as Qt declares them).
static void InitResources() { Q_INIT_RESOURCE(oidscope); }

namespace cvd::oidscope {

namespace {

struct PlacementKey {
  const char* key;
  int fallback;
};
// The order left, top, width, height matters: the constructor and closeEvent() both go through
// this table by index. The values are in twips.
constexpr PlacementKey kPlacement[] = {
    {"MainLeft", 500}, {"MainTop", 1000}, {"MainWidth", 10500}, {"MainHeight", 6500}};

// The Qt filter of the open-file dialog for a filter written as "text|patterns|text|...".
// File names compare with case here, so "*.Mib" also stands for "*.mib" and "*.MIB".
QString QtFilter(const std::string& filter) {
  // The parts come in pairs, and a last text without patterns is skipped. For example, "MIB files
  // (*.Mib)|*.Mib" becomes "MIB files (*.Mib *.mib *.MIB)": the text is cut at " (" and the list
  // of patterns is written anew.
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';'))
      patterns << pattern << pattern.toLower() << pattern.toUpper();
    // A pattern without letters, such as "*.*", would otherwise be listed three times.
    patterns.removeDuplicates();
    // The patterns the dialog shows are the ones it uses.
    QString text = parts[i].section(" (", 0, 0);
    entries << text + " (" + patterns.join(' ') + ")";
  }
  return entries.join(";;");
}

}  // namespace

// The member order in the class matters here: the three models are built on lists that belong to
// logic_, so logic_ must be declared before them. The logic receives this window as its view while
// the controls do not exist yet, so loading has to wait until the end of the body, when its
// callbacks find everything in place.
FrmMain::FrmMain(ui::Services services, OidForge& library, reg::Registry registry,
                 std::filesystem::path programFolder, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::FrmMain>()),
      services_(services),
      library_(library),
      registry_(std::move(registry)),
      logic_(library, services.prompt, *this, std::move(programFolder)),
      modulesModel_(logic_.modules()),
      detailsModel_(logic_.details()),
      errorsModel_(logic_.errors()),
      clock_(services.clock),
      versionLine_(VersionLine(
          fileversion::ReadFileVersion(QCoreApplication::applicationFilePath().toStdString()))) {
  // Comes before setupUi so that any icon the form takes from the resources is already registered.
  InitResources();
  ui_->setupUi(this);
  addClockPanels();
  ui_->lstModules->setModel(&modulesModel_);
  ui_->lstDetails->setModel(&detailsModel_);
  ui_->lstErrors->setModel(&errorsModel_);
  // Modules fills its list; the columns of Details and Compile Errors are sized to show their
  // texts, scrolled sideways when they are wider than the list.
  ui_->lstModules->header()->setStretchLastSection(true);
  for (QTreeView* list : {ui_->lstDetails, ui_->lstErrors}) {
    list->header()->setStretchLastSection(false);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->installEventFilter(this);
  }
  ui_->lstModules->installEventFilter(this);
  // The lists follow a splitter while it is dragged; the status line says so meanwhile.
  for (QSplitter* splitter : {ui_->imgHSplit, ui_->imgVSplit}) {
    splitter->setOpaqueResize(true);
    // Handle 1 is the bar between the two panes; a splitter's handle 0 is always hidden.
    splitter->handle(1)->installEventFilter(this);
  }
  // When the window grows, the upper lists take the extra height and Details the extra width;
  // Compile Errors and Modules keep their size.
  ui_->imgHSplit->setStretchFactor(0, 1);
  ui_->imgHSplit->setStretchFactor(1, 0);
  ui_->imgVSplit->setStretchFactor(0, 0);
  ui_->imgVSplit->setStretchFactor(1, 1);
  setMinimumSize(ui::TwipsToPixelsX(*this, kMinWindowWidth),
                 ui::TwipsToPixelsY(*this, kMinWindowHeight));
  setTabOrder(ui_->lstModules, ui_->lstDetails);
  setTabOrder(ui_->lstDetails, ui_->lstErrors);
  connectCommands();

  ui::WindowSettings settings(registry_, kProgramTitle);
  int place[4];
  for (int i = 0; i < 4; ++i)
    place[i] = settings.getNumber(kPlacement[i].key, kPlacement[i].fallback);
  ui::SetGeometryTwips(*this, {place[0], place[1], place[2], place[3]});
  // The design's shares: Modules 2655 and Details 7935 wide; the lists above 2415 high and
  // Compile Errors 2775.
  ui_->imgVSplit->setSizes({ui::TwipsToPixelsX(*this, 2655), ui::TwipsToPixelsX(*this, 7935)});
  ui_->imgHSplit->setSizes({ui::TwipsToPixelsY(*this, 2415), ui::TwipsToPixelsY(*this, 2775)});
  // Installed before the load, so that a wait during the very first library call already paints.
  library_.setWaitPump([this] { paintWhileWaiting(); });
  run([this] { logic_.load(); });
}

// The library is only referenced and can outlive the window, so the pump, which captures this, has
// to be taken away here.
FrmMain::~FrmMain() { library_.setWaitPump({}); }

// Events delivered during the painting find waiting_ set, and closeEvent() and eventFilter() then
// leave the logic alone.
void FrmMain::paintWhileWaiting() {
  waiting_ = true;
  ui::PaintMeanwhile();
  waiting_ = false;
}

void FrmMain::start() {
  showSplash();
  show();
  logic_.shown();
  ui_->lstModules->setFocus();
  // The list may already hold the focus, so its first focus event is not awaited.
  run([this] { logic_.focusModules(); });
}

// A command may change any part of the logic's state, so everything is redrawn afterwards instead
// of tracking what changed. The cursor is reset here too, which covers a command that ends without
// doing so itself.
template <typename Command>
void FrmMain::run(Command command) {
  logic_.guarded(command);
  setBusy(false);
  showState();
}

void FrmMain::connectCommands() {
  // The command is copied into the connection, so the lambdas below, which capture only this,
  // remain usable after this function has returned.
  auto on = [this](QAction* action, auto command) {
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
  };
  on(ui_->mnuFileNew, [this] { logic_.compile(); });
  on(ui_->mnuFileSave, [this] { logic_.save(); });
  on(ui_->mnuFileDelete, [this] { logic_.remove(); });
  on(ui_->mnuViewMibs, [this] { logic_.viewMibs(); });
  on(ui_->mnuViewTraps, [this] { logic_.viewTraps(); });
  on(ui_->mnuToolsFind, [this] { logic_.find(); });
  on(ui_->mnuToolsFindNext, [this] { logic_.findNext(); });
  on(ui_->mnuHelpContents, [this] { logic_.help(); });
  // About and Exit do not go through run(): about() shows the state itself on both sides of its
  // dialog, and closing asks the logic in closeEvent().
  connect(ui_->mnuHelpAbout, &QAction::triggered, this, [this] { about(); });
  connect(ui_->mnuFileExit, &QAction::triggered, this, &QWidget::close);
  // The toolbar's buttons run the menu commands of their keys.
  connect(ui_->New, &QAction::triggered, ui_->mnuFileNew, &QAction::trigger);
  connect(ui_->Save, &QAction::triggered, ui_->mnuFileSave, &QAction::trigger);
  connect(ui_->Delete, &QAction::triggered, ui_->mnuFileDelete, &QAction::trigger);
  connect(ui_->Find, &QAction::triggered, ui_->mnuToolsFind, &QAction::trigger);

  connect(ui_->lstModules, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { run([&] { logic_.clickModule(index.row()); }); });
  connect(ui_->lstDetails, &QTreeView::doubleClicked, this, [this] { openDetails(); });
  // Filled here and not in the initializer list, because the splitters exist only after setupUi.
  upperLimits_.emplace(*ui_->imgHSplit, ui::PaneLimits{kMinModulesHeight, kMinErrorsHeight},
                       ui::PastLimit::Refuse);
  acrossLimits_.emplace(*ui_->imgVSplit, ui::PaneLimits{kMinListWidth, kMinListWidth},
                        ui::PastLimit::Refuse);
}

// The model is reset first so that the column fitting measures the new rows. Then the row selected
// in the logic becomes the view's current one again; a negative selection sets none.
void FrmMain::showList(QTreeView& view, RowsModel& model, const ListRows& rows, bool scrollToEnd) {
  model.reset();
  if (&view == ui_->lstDetails) fitDetailsColumns();
  if (&view == ui_->lstErrors) fitErrorsColumn();
  if (rows.selected >= 0) {
    QModelIndex index = model.index(rows.selected, 0);
    view.setCurrentIndex(index);
    view.scrollTo(index);
  }
  // Comes last, so that the end of the list wins over the scroll to a selected row.
  if (scrollToEnd && !rows.rows.empty()) view.scrollToBottom();
}

void FrmMain::showState() {
  // Without the flag, a focus event arriving during the redraw would run the focus rule, which
  // ends in another redraw.
  showing_ = true;
  showList(*ui_->lstModules, modulesModel_, logic_.modules(), false);
  showList(*ui_->lstDetails, detailsModel_, logic_.details(), false);
  showList(*ui_->lstErrors, errorsModel_, logic_.errors(), true);
  showing_ = false;
  ui_->lblDetails->setText(QString::fromStdString(logic_.detailsTitle()));
  ui_->sbStatusBar->showMessage(QString::fromStdString(logic_.status()));
  // Both checks derive from the one flag, so exactly one is set. Setting them does not run the
  // view commands, which are connected to triggered and not to toggled.
  ui_->mnuViewMibs->setChecked(!logic_.trapsView());
  ui_->mnuViewTraps->setChecked(logic_.trapsView());
}

// Each column of Details gets its share of the list's width, or more where its header or its
// texts need it; Description takes at least what is left of the list.
void FrmMain::fitDetailsColumns() {
  QTreeView& view = *ui_->lstDetails;
  const auto& columns = logic_.details().columns;
  // A single column fills the list or shows its texts; a long description is read in the
  // properties dialog or its tooltip, it is not what widens the list.
  std::vector<int> least;
  for (const auto& column : columns)
    least.push_back(columns.size() == 1 ? 0 : ui::TwipsToPixelsX(view, column.width));
  ui::FitColumnsToTexts(
      view, least,
      columns.size() == 1 ? ui::LastColumn::FitsItsTexts : ui::LastColumn::FitsItsHeading);
}

// The one column of Compile Errors is as wide as the list, or as its longest line.
void FrmMain::fitErrorsColumn() {
  QTreeView& view = *ui_->lstErrors;
  const auto& rows = logic_.errors().rows;
  // Each row is measured once, as measuring all of them on every redraw would grow slow with a
  // long list. With 200 rows measured, a list of 203 costs three more measurements; a list of 5 is
  // shorter than the count, so both counters return to 0 and five rows are measured.
  if (rows.size() < errorsMeasured_) errorsMeasured_ = errorsWidest_ = 0;
  for (; errorsMeasured_ < rows.size(); ++errorsMeasured_) {
    QModelIndex row = errorsModel_.index(static_cast<int>(errorsMeasured_), 0);
    errorsWidest_ = std::max(errorsWidest_, view.sizeHintForIndex(row).width());
  }
  // On a plain resize no row is measured again and only this comparison changes: a viewport of 600
  // pixels and a longest line of 900 give 900, and the list scrolls sideways.
  view.header()->resizeSection(0, std::max(view.viewport()->width(), errorsWidest_));
}

void FrmMain::showStatus(const std::string& text) {
  ui_->sbStatusBar->showMessage(QString::fromStdString(text));
  // Paints at once instead of on return to the event loop, which a long command would delay.
  ui_->sbStatusBar->repaint();
}

void FrmMain::addClockPanels() {
  auto panel = [this](const char* name, const char* widest) {
    // The label belongs to its Qt parent, so the pointers kept in datePanel_ and timePanel_ are
    // not deleted by this class.
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    // Room for the sample text is reserved up front, so that the panel need not change its width
    // as the digits change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 16);
    // A permanent widget stays visible while showMessage() replaces the text beside it.
    ui_->sbStatusBar->addPermanentWidget(label);
    return label;
  };
  datePanel_ = panel("sbDate", "00/00/0000");
  timePanel_ = panel("sbTime", "00:00");
  showClock();
  clockTimer_ = services_.timers.create(kClockTimer);
  clockTimer_->setInterval(kClockInterval);
  clockTimer_->onTimeout([this] {
    if (clock_.tick()) showClock();
  });
  clockTimer_->setEnabled(true);
}

void FrmMain::showClock() {
  datePanel_->setText(QString::fromStdString(clock_.texts().date));
  timePanel_->setText(QString::fromStdString(clock_.texts().time));
}

// Watches the three lists and the two splitter bars. Return and Enter in Details are consumed;
// other events are passed on after the reaction, so the controls still handle them as usual.
bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == ui_->lstDetails) {
    // The logic is told first, because the column widths fitted next are read from it.
    logic_.detailsResized();
    fitDetailsColumns();
  }
  if (event->type() == QEvent::Resize && watched == ui_->lstErrors) fitErrorsColumn();
  if (watched == ui_->imgHSplit->handle(1) || watched == ui_->imgVSplit->handle(1)) {
    if (event->type() == QEvent::MouseMove &&
        (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
      logic_.setStatus("Status: Resizing");
      // Only the status line is refreshed: a full showState() would rebuild all three lists on
      // each mouse move.
      showStatus(logic_.status());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      logic_.setStatus(kReady);
      showStatus(logic_.status());
    }
  }
  // The view's current row is handed to the logic before the focus rule runs, since that rule
  // works on the logic's selection and not on the view's.
  if (watched == ui_->lstModules && event->type() == QEvent::FocusIn && !showing_ && !waiting_) {
    QModelIndex current = ui_->lstModules->currentIndex();
    if (current.isValid()) logic_.selectModule(current.row());
    run([this] { logic_.focusModules(); });
  }
  if (watched == ui_->lstDetails && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      openDetails();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Serves both the double click and the Return key. The view's current row goes to the logic first,
// with -1 for none, because the questions that follow are about the logic's selection.
void FrmMain::openDetails() {
  QModelIndex current = ui_->lstDetails->currentIndex();
  logic_.selectDetail(current.isValid() ? current.row() : -1);
  if (!logic_.detailsCanOpen()) return;
  FrmDetails dialog(DetailsFor(logic_.selectedDetail(), logic_.trapsView()), this);
  services_.dialogs.run(dialog);
}

void FrmMain::about() {
  logic_.setStatus("Status: About");
  // Shown before the modal dialog opens, so that the status can be read while it is up.
  showState();
  FrmAbout dialog(versionLine_, services_.prompt, this);
  services_.dialogs.run(dialog);
  logic_.setStatus(kReady);
  showState();
}

// Calls are not counted: one setBusy(false) ends any number of setBusy(true), which is why run()
// can call it after every command. Unsetting lets a widget inherit its parent's cursor again.
void FrmMain::setBusy(bool busy) {
  QWidget* places[] = {this,
                       ui_->imgHSplit,
                       ui_->imgVSplit,
                       ui_->lblDetails,
                       ui_->lstDetails,
                       ui_->lstModules,
                       ui_->lstErrors,
                       ui_->tbToolBar};
  for (QWidget* place : places) {
    if (busy)
      place->setCursor(Qt::WaitCursor);
    else
      place->unsetCursor();
  }
}

// Lets the logic show an intermediate state in mid-command, as showFoundNode() does between
// choosing the module and looking for the node. Pending events, input included, are handled before
// this returns.
void FrmMain::repaint() {
  showState();
  QApplication::processEvents();
}

// In twips, the unit in which the logic keeps its column widths.
int FrmMain::detailsWidth() const { return ui::PixelsToTwipsX(*this, ui_->lstDetails->width()); }

// The splash is built on the first call and kept for later ones. It is painted at once because at
// start-up the event loop is not running yet.
void FrmMain::showSplash() {
  if (!splash_) {
    splash_ = std::make_unique<QWidget>(nullptr, Qt::SplashScreen);
    splashUi_ = std::make_unique<Ui::FrmSplash>();
    splashUi_->setupUi(splash_.get());
    splashUi_->lblVersion->setText(QString::fromStdString(versionLine_));
  }
  splash_->show();
  splash_->raise();
  splash_->repaint();
}

void FrmMain::closeSplash() {
  if (splash_) splash_->close();
}

std::string FrmMain::chooseMibFile(const FileRequest& request) {
  QFileDialog dialog(this, QString::fromStdString(request.title),
                     QString::fromStdString(request.initialFolder), QtFilter(request.filter));
  dialog.setObjectName("dlgCD");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // An empty string stands for a cancelled dialog as well as for one without a selected file.
  if (services_.dialogs.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first().toStdString();
}

// The dialog's result is not needed: after Cancel the text is empty, which MainLogic::find() takes
// as nothing to search for, while the chosen option is still remembered.
FindAnswer FrmMain::runFind(const FindRequest& request) {
  FrmFind dialog(request, this);
  services_.dialogs.run(dialog);
  return dialog.answer();
}

void FrmMain::closeEvent(QCloseEvent* event) {
  // A close while a command waits for another program is refused: the command ends first, and
  // the window is closed by the next close.
  if (waiting_) {
    event->ignore();
    return;
  }
  bool mayClose = logic_.queryClose();
  // Shown whatever the answer, since asking may have changed the logic's state.
  showState();
  if (!mayClose) {
    event->ignore();
    return;
  }
  // A minimized window has no useful placement to save, so the values stored earlier remain.
  if (ui::WindowState(*this) != ui::kStateMinimized) {
    ui::WindowSettings settings(registry_, kProgramTitle);
    ui::TwipsRect placed = ui::GeometryTwips(*this);
    int values[] = {placed.left, placed.top, placed.width, placed.height};
    for (int i = 0; i < 4; ++i) settings.saveNumber(kPlacement[i].key, values[i]);
  }
  // The splash has no parent, so it would not close together with this window.
  closeSplash();
  event->accept();
}

}  // namespace cvd::oidscope
