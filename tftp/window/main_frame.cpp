#include "tftp/window/main_frame.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>

#include "tftp/window/about_dlg.h"
#include "tftp/window/log_lines_model.h"
#include "tftp/window/session_progress_delegate.h"
#include "tftp/window/session_rows_model.h"
#include "tftp/window/ui_main_frame.h"
#include "ui/widgets/cursor.h"

namespace cvd::tftp {

namespace {

constexpr int kFrameWidth = 655;
constexpr int kMinFrameHeight = 282;
constexpr int kMaxFrameHeight = 600;

}  // namespace

CMainFrame::CMainFrame(ui::Services services, TftpSettings settings, FolderPicker picker,
                       std::filesystem::path helpFile, in_addr_t address, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::CMainFrame>()),
      services_(services),
      helpFile_(std::move(helpFile)),
      logic_(std::move(settings), services.prompt, services.clock) {
  ui_->setupUi(this);
  // The window's small 8-point sans face: the Status page's fixed column widths were chosen
  // for it.
  QFont small = font();
  small.setPointSize(8);
  setFont(small);
  setCentralWidget(ui_->CServerTabCtrl);
  // Fixed width; the height may grow to show more sessions.
  setMinimumSize(kFrameWidth, kMinFrameHeight);
  setMaximumSize(kFrameWidth, kMaxFrameHeight);
  resize(kFrameWidth, kMinFrameHeight);

  setUpStatusPage();
  logModel_ = new LogLinesModel(logic_.log(), this);
  ui_->CLogListBox->setModel(logModel_);
  ui_->OptionsWnd->attach(logic_, std::move(picker));
  setUpStatusBar();

  logic_.setView({[this](int row) { rowsModel_->rowChanged(row); },
                  [this] { logModel_->lineAdded(); },
                  [this] { server_->SetSettings(logic_.serverSettings()); },
                  [this] {
                    // The server moves to the new port at once.
                    if (server_->IsRunning()) toggleServer();
                    startServer();
                  }});

  connect(ui_->menuFile, &QMenu::aboutToShow, this, [this] {
    ui_->ID_TOGGLE_SERVER->setText(TftpWindowLogic::toggleServerText(server_->IsRunning()));
  });
  connect(ui_->ID_TOGGLE_SERVER, &QAction::triggered, this, [this] { toggleServer(); });
  connect(ui_->ID_APP_EXIT, &QAction::triggered, this, &QWidget::close);
  connect(ui_->ID_VIEW_STATUS_BAR, &QAction::toggled, ui_->statusBar, &QWidget::setVisible);
  connect(ui_->ID_HELP_CONTENTS, &QAction::triggered, this, [this] { openHelp(); });
  connect(ui_->ID_APP_ABOUT, &QAction::triggered, this, [this] { about(); });

  // The server's events come on its thread: each is queued to this window's thread, and
  // dropped if the window is gone by then.
  QPointer<CMainFrame> self(this);
  auto post = [self](std::function<void()> task) {
    QMetaObject::invokeMethod(
        qApp,
        [self, task = std::move(task)] {
          if (self) task();
        },
        Qt::QueuedConnection);
  };
  ServerEndpoint endpoint;
  endpoint.port = static_cast<uint16_t>(logic_.settings().port);
  endpoint.address = address;
  server_ =
      std::make_unique<TftpServer>(logic_.serverSettings(), logic_.serverEvents(post), endpoint);
  // A port that cannot be bound leaves the server stopped, said in the log and the status
  // bar; the File menu then offers to start it, the Options page another port.
  startServer();
}

CMainFrame::~CMainFrame() {
  // The server and its sessions end before the logic they report to.
  server_.reset();
}

void CMainFrame::setUpStatusPage() {
  rowsModel_ = new SessionRowsModel(logic_.rows(), this);
  QTableView* list = ui_->CSessionListCtrl;
  list->setModel(rowsModel_);
  list->setItemDelegateForColumn(kColumnStatus, new SessionProgressDelegate(list));
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
  QHeaderView* header = list->horizontalHeader();
  header->setSectionsClickable(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setHighlightSections(false);
  for (int column = 0; column < kColumnCount; ++column)
    list->setColumnWidth(column, kSessionColumns[column].width);
  list->setIconSize({16, 16});
}

void CMainFrame::setUpStatusBar() {
  showStatusText();
  connect(ui_->statusBar, &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (text.isEmpty()) showStatusText();
  });
  // The key-lock indicators, shown dimmed: this window does not read the keyboard's lock state.
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(indicator, ui_->statusBar);
    label->setObjectName(QString("indicator") + indicator);
    label->setEnabled(false);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    ui_->statusBar->addPermanentWidget(label);
  }
}

void CMainFrame::startServer() {
  const auto port = static_cast<uint16_t>(logic_.settings().port);
  server_->SetPort(port);
  std::string failure;
  if (server_->StartServer(&failure))
    logic_.serverStarted(port);
  else
    logic_.serverNotStarted(port, failure);
  showStatusText();
}

void CMainFrame::toggleServer() {
  if (!server_->IsRunning()) {
    startServer();
    return;
  }
  server_->StopServer();
  logic_.serverStopped();
  showStatusText();
}

void CMainFrame::showStatusText() {
  ui_->statusBar->showMessage(QString::fromStdString(logic_.statusText()));
}

void CMainFrame::openHelp() {
  // The opener is waited for with the window painting, but taking no input meanwhile.
  ui::BusyCursor hourglass;
  logic_.showHelp(services_.launcher, helpFile_, ui::PaintMeanwhile);
}

void CMainFrame::about() {
  CAboutDlg dialog(this);
  services_.dialogs.run(dialog);
}

}  // namespace cvd::tftp
