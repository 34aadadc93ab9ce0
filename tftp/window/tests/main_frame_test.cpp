// The TFTP window offscreen: its pages, menus and texts, a port that is taken, real clients
// (curl reads, atftp writes) shown on the Status page while they run, and screenshots.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <fstream>
#include <random>
#include <set>

#include "testsupport/background_program.h"
#include "testsupport/loopback_port.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "tftp/window/about_dlg.h"
#include "tftp/window/main_frame.h"
#include "tftp/window/session_rows_model.h"
#include "ui/doubles/stub_opener.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::tftp {
namespace {

using cvd::testing::TempDir;
using ui::testing::FormDriver;
using ui::testing::WindowHarness;

// Opens the TFTP server window on a scratch folder and a free loopback port, then works it through
// its named controls and actions as a user would. The fixture prepares folders and endpoint, and
// Open builds the frame on the harness's services with a folder picker that notes its prompts and
// answers with picked_. Tests act by clicks, typed text and triggered actions, then compare the
// settings, log, status bar and served files. Message boxes must be expected on the harness's
// prompt before the action that raises them. No event loop runs by itself, so waiting tests call
// processEvents.
class MainFrameTest : public ::testing::Test {
 protected:
  MainFrameTest() {
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
    endpoint_.port = cvd::testing::FreeLoopbackPort();
    // The address is kept in network byte order but the port in host order: the test that occupies
    // the port copies the address straight into sin_addr and puts the port through htons.
    endpoint_.address = htonl(INADDR_LOOPBACK);
  }

  // `launcher`: the one the window starts its helpers with (the harness's recording one when
  // none is given).
  std::unique_ptr<CMainFrame> Open(ServerEndpoint endpoint, ui::Launcher* launcher = nullptr) {
    // The fields are set by position: incoming, outgoing and log folder, overwrite 1, save on
    // exit, port. The log folder is the scratch folder itself, so zarntftp.log lies beside "in"
    // and "out".
    TftpSettings settings{in_.string(), out_.string(), folder_.path().string(), 1,
                          true,         endpoint.port};
    ui::Services services = harness_.services();
    // The services are put together anew so that a test can swap the launcher alone; prompts,
    // dialogs, timers and clock still come from the harness, where the tests script and check
    // them.
    auto frame = std::make_unique<CMainFrame>(
        ui::Services{services.prompt, services.dialogs, services.timers, services.clock,
                     launcher ? *launcher : services.launcher},
        settings,
        [this](const std::string& prompt) -> std::optional<std::string> {
          // Runs at each Browse click and reads picked_ at that moment, so a test can change the
          // answer while the window is open. An empty picked_ plays a cancelled dialog.
          prompts_.push_back(prompt);
          return picked_;
        },
        helpPage_, endpoint.address);
    frame->show();
    return frame;
  }

  // The texts of the File menu as it is opened.
  static std::string ServerCommandText(CMainFrame& frame) {
    auto* menu = frame.findChild<QMenu*>("menuFile");
    // Emitted by hand, as opening the menu would do, so that the command's text is read in the
    // state it has when a user sees it.
    emit menu->aboutToShow();
    return frame.findChild<QAction*>("ID_TOGGLE_SERVER")->text().toStdString();
  }

  WindowHarness harness_;
  // Must stay above in_, out_ and helpPage_: members are initialised in the order of their
  // declaration, and those three paths are built from this folder.
  TempDir folder_;
  std::filesystem::path in_ = folder_ / "in";
  std::filesystem::path out_ = folder_ / "out";
  ServerEndpoint endpoint_;
  std::filesystem::path helpPage_ = folder_ / "zarntftp.htm";
  std::vector<std::string> prompts_;
  std::optional<std::string> picked_;
};

TEST_F(MainFrameTest, PagesMenusAndControlsCarryTheirNamesAndTexts) {
  auto frame = Open(endpoint_);
  FormDriver form(*frame);
  EXPECT_EQ(form.caption(), "Vantorel TFTP Server");
  auto& tabs = form.control<QTabWidget>("CServerTabCtrl");
  ASSERT_EQ(tabs.count(), 3);
  // The blanks around the tab titles are part of the expected texts, so trimming them in the
  // window fails here.
  EXPECT_EQ(tabs.tabText(0), " Status  ");
  EXPECT_EQ(tabs.tabText(1), "   Log   ");
  EXPECT_EQ(tabs.tabText(2), " Options ");

  const std::vector<std::pair<const char*, const char*>> actions = {
      {"ID_APP_EXIT", "E&xit"},
      {"ID_VIEW_STATUS_BAR", "&Status Bar"},
      {"ID_HELP_CONTENTS", "&Help"},
      {"ID_APP_ABOUT", "&About TFTP Server..."},
  };
  for (auto [name, text] : actions)
    EXPECT_EQ(frame->findChild<QAction*>(name)->text().toStdString(), text) << name;
  EXPECT_EQ(frame->findChild<QAction*>("ID_TOGGLE_SERVER")->shortcut(), QKeySequence("Ctrl+S"));
  // The port was free, so the server already runs once the window is open, and the command offers
  // the opposite: to stop it.
  EXPECT_EQ(ServerCommandText(*frame), "StopServer\tCtrl+S");

  auto& list = form.control<QTableView>("CSessionListCtrl");
  std::vector<std::string> headings;
  for (int column = 0; column < kColumnCount; ++column) {
    headings.push_back(list.model()->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(list.columnWidth(column), kSessionColumns[column].width);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"Peer IP Address", "Filename", "Filesize",
                                                "BlockSize", "Timeout", "Status"}));
  // All the rows exist from the start, although no session has run yet; a session fills a row in
  // place and adds none.
  EXPECT_EQ(list.model()->rowCount(), 100);

  EXPECT_EQ(form.text("lblIncoming"), "Incoming path ");
  EXPECT_EQ(form.text("lblOutgoing"), "Outgoing path ");
  EXPECT_EQ(form.text("lblLog"), " Log file path");
  EXPECT_EQ(form.text("txtIncoming"), in_.string());
  EXPECT_EQ(form.text("txtOutgoing"), out_.string());
  EXPECT_EQ(form.text("cmdBrowseLog"), "Browse...");
  EXPECT_EQ(form.text("lblPort"), "Port ");
  EXPECT_EQ(form.text("txtPort"), std::to_string(endpoint_.port));
  EXPECT_TRUE(form.control<QCheckBox>("chkOverwrite").isChecked());
  EXPECT_TRUE(form.control<QCheckBox>("chkSaveOnExit").isChecked());
}

TEST_F(MainFrameTest, OptionsChangeTheSettingsAtOnce) {
  auto frame = Open(endpoint_);
  FormDriver form(*frame);
  // Page 2 is Options, the last of the three tabs; its controls are brought to the front before
  // they are clicked.
  frame->findChild<QTabWidget*>("CServerTabCtrl")->setCurrentIndex(2);
  form.click("chkOverwrite");
  EXPECT_EQ(frame->settings().overwriteincoming, 0u);
  form.click("chkSaveOnExit");
  EXPECT_FALSE(frame->settings().saveOnExit);

  picked_ = "/srv/firmware";
  form.click("cmdBrowseOutgoing");
  // From here the picker answers as if cancelled. The second Browse still asks, so its prompt is
  // recorded, but the incoming folder must stay as it was.
  picked_.reset();
  form.click("cmdBrowseIncoming");
  EXPECT_EQ(prompts_, (std::vector<std::string>{"Select path for outgoing files:",
                                                "Select path for incoming files:"}));
  EXPECT_EQ(form.text("txtOutgoing"), "/srv/firmware");
  EXPECT_EQ(frame->settings().outpath, "/srv/firmware");
  EXPECT_EQ(frame->settings().inpath, in_.string());

  // A typed folder takes effect with Enter.
  const auto logs = folder_ / "logs";
  std::filesystem::create_directories(logs);
  form.type("txtLog", logs.string());
  // Typing alone must change nothing: the setting still names the scratch folder until
  // returnPressed is emitted below.
  EXPECT_EQ(frame->settings().logpath, folder_.path().string());
  emit form.control<QLineEdit>("txtLog").returnPressed();
  EXPECT_EQ(frame->settings().logpath, logs.string());

  // A folder that does not exist is refused there; the setting stays, and its field shows
  // the folder in force again, which is the one served and saved.
  const auto missing = (folder_ / "no such folder").string();
  // The folders each field has to fall back to. They come from three different routes: the start
  // settings, the folder picker and a typed path confirmed with Enter.
  const std::pair<const char*, std::string> inForce[] = {
      {"txtIncoming", in_.string()}, {"txtOutgoing", "/srv/firmware"}, {"txtLog", logs.string()}};
  for (const auto& [field, folder] : inForce) {
    SCOPED_TRACE(field);
    // Expected before Enter is emitted, because the box comes up while that signal is handled; the
    // field is compared right after it.
    harness_.prompt.expect({"Vantorel TFTP Server", "The folder '" + missing + "' does not exist.",
                            ui::Icon::Information, ui::Buttons::Ok});
    form.type(field, missing);
    emit form.control<QLineEdit>(field).returnPressed();
    EXPECT_EQ(form.text(field), folder);
  }
  EXPECT_EQ(frame->settings().inpath, in_.string());
  EXPECT_EQ(frame->settings().outpath, "/srv/firmware");
  EXPECT_EQ(frame->settings().logpath, logs.string());
}

// The texts of the log, newest first, without their time stamps.
std::vector<std::string> LogTexts(CMainFrame& frame) {
  std::vector<std::string> texts;
  // Cuts after the first "] ", so "[05-Mar-2004 14:07:09] first" gives "first", and a later
  // bracket in the message stays. This counts on every line carrying a stamp.
  for (const std::string& line : frame.logic().log().lines())
    texts.push_back(line.substr(line.find("] ") + 2));
  return texts;
}

TEST_F(MainFrameTest, APortThatIsTakenIsSaidAndAnotherPortCanBeChosen) {
  // A plain UDP socket that occupies the port for the whole test. SOCK_CLOEXEC keeps the
  // descriptor out of the curl process started further down, so closing it here really frees the
  // port.
  int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint_.port);
  address.sin_addr.s_addr = endpoint_.address;
  // Has to succeed before the window opens, because the window tries to start its server while it
  // is being opened.
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string taken = std::to_string(endpoint_.port);
  const std::string refused =
      "Server could not start on UDP port " + taken + ": Address already in use";

  auto frame = Open(endpoint_);
  FormDriver form(*frame);
  auto statusBar = [&] { return frame->statusBar()->currentMessage().toStdString(); };
  EXPECT_FALSE(frame->server().IsRunning());
  EXPECT_EQ(ServerCommandText(*frame), "StartServer\tCtrl+S");
  EXPECT_EQ(LogTexts(*frame), (std::vector<std::string>{refused}));
  EXPECT_EQ(statusBar(), refused);
  EXPECT_NE(cvd::testing::FileText(folder_ / "zarntftp.log").find("] " + refused + "\n"),
            std::string::npos);
  frame->findChild<QTabWidget*>("CServerTabCtrl")->setCurrentIndex(1);
  // Lets the pending layout and paint events of the newly chosen page run, so that the screenshot
  // shows the Log page as a user would see it.
  QCoreApplication::processEvents();
  frame->setObjectName("CMainFrame-PortTaken");
  EXPECT_FALSE(ui::testing::SaveScreenshot(*frame, "zarntftp").empty());
  // Still taken: the command says so again and leaves it stopped.
  frame->findChild<QAction*>("ID_TOGGLE_SERVER")->trigger();
  EXPECT_FALSE(frame->server().IsRunning());
  // One line from the failed start at opening and one from this retry: each refusal is logged,
  // even when it repeats the last.
  EXPECT_EQ(LogTexts(*frame).size(), 2u);

  // Another port typed in Options: the server starts there and serves a client.
  frame->findChild<QTabWidget*>("CServerTabCtrl")->setCurrentIndex(2);
  // The first port is still held by the socket above, so the new one is bound to differ from it.
  const std::string other = std::to_string(cvd::testing::FreeLoopbackPort());
  form.type("txtPort", other);
  emit form.control<QLineEdit>("txtPort").returnPressed();
  // Enter in the port field is enough to start a stopped server; the menu command is not used
  // here.
  EXPECT_TRUE(frame->server().IsRunning());
  EXPECT_EQ(frame->settings().port, static_cast<std::uint32_t>(std::stoi(other)));
  EXPECT_EQ(LogTexts(*frame).front(), "Server started on UDP port " + other);
  // The refusal has to leave the status bar once the server runs, and the usual hint takes its
  // place.
  EXPECT_EQ(statusBar(), "For Help, press F1");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before curl asks for it.
  std::ofstream(out_ / "hello.txt") << "hello";
  auto got = cvd::testing::RunProgram("/usr/bin/curl",
                                      {"-sS", "tftp://127.0.0.1:" + other + "/hello.txt"});
  EXPECT_EQ(got.out, "hello") << got.err;

  // A port that is no port is refused; the server stays where it runs.
  for (const char* bad : {"0", "65536", "sixty-nine", ""}) {
    SCOPED_TRACE(bad);
    harness_.prompt.expect({"Vantorel TFTP Server", "The port must be a number from 1 to 65535.",
                            ui::Icon::Information, ui::Buttons::Ok});
    form.type("txtPort", bad);
    emit form.control<QLineEdit>("txtPort").returnPressed();
    EXPECT_EQ(form.text("txtPort"), other);
  }
  EXPECT_TRUE(frame->server().IsRunning());
  EXPECT_EQ(frame->settings().port, static_cast<std::uint32_t>(std::stoi(other)));

  // Stop and start from the File menu are logged.
  frame->findChild<QAction*>("ID_TOGGLE_SERVER")->trigger();
  EXPECT_FALSE(frame->server().IsRunning());
  EXPECT_EQ(LogTexts(*frame).front(), "Server stopped");
  frame->findChild<QAction*>("ID_TOGGLE_SERVER")->trigger();
  EXPECT_TRUE(frame->server().IsRunning());
  EXPECT_EQ(LogTexts(*frame).front(), "Server started on UDP port " + other);
  close(holder);
}

// Help (F1) hands the help page to the desktop's opener; one that finds no browser (the real
// launcher, a stand-in xdg-open that ends as the real one does there) is said, with what to
// install, and so is a page that is missing.
TEST_F(MainFrameTest, HelpSaysWhyThePageCannotBeShown) {
  ui::ProcessLauncher desktop;
  // The launcher is declared before the frame and so is destroyed after it; the window never
  // outlives the launcher it was given.
  auto frame = Open(endpoint_, &desktop);
  auto* help = frame->findChild<QAction*>("ID_HELP_CONTENTS");
  EXPECT_EQ(help->shortcut(), QKeySequence("F1"));
  std::ofstream(helpPage_) << "<html></html>";
  {
    // An opener that ends with 0 raises no message, so none is expected. The block ends its life
    // before the failing one is set up.
    ui::testing::StubOpener browser(0);
    help->trigger();
    // The opener receives one argument, the page's path, written as one line.
    EXPECT_EQ(cvd::testing::FileText(browser.arguments()), helpPage_.string() + "\n");
  }
  ui::testing::StubOpener none(ui::kNoHandlerExit);
  harness_.prompt.expect({"Vantorel TFTP Server",
                          "Unable to display TFTP Server Help.\rThe program 'xdg-open' found no "
                          "program to open it with (exit status 3). Please install a web browser "
                          "(Debian package firefox-esr, for one) to read the help.",
                          ui::Icon::Critical, ui::Buttons::Ok});
  help->trigger();
  harness_.prompt.verify();
  // The opener that finds no browser is still in place, yet the message has to be about the
  // missing page: that reason takes precedence over the opener's.
  std::filesystem::remove(helpPage_);
  harness_.prompt.expect({"Vantorel TFTP Server",
                          "Unable to display TFTP Server Help.\rThe help page '" +
                              helpPage_.string() + "' is missing.",
                          ui::Icon::Critical, ui::Buttons::Ok});
  help->trigger();
  harness_.prompt.verify();
}

std::string RandomBytes(std::size_t size) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated. It also makes
  // a shorter result the beginning of a longer one: the upload below equals the first 3 MiB of the
  // download.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_F(MainFrameTest, RealClientsAreShownWithProgressWhileTheyRun) {
  // 8 << 20 is 8388608, the size the log line must name. In blocks of 512 bytes that is 16384 full
  // ones, and since nothing is left over, TFTP closes the transfer with an empty block.
  const std::string download = RandomBytes(8 << 20);
  const std::string upload = RandomBytes(3 << 20);
  std::ofstream(out_ / "image.bin", std::ios::binary) << download;
  std::ofstream(folder_ / "config.bin", std::ios::binary) << upload;
  auto frame = Open(endpoint_);
  auto* model = frame->findChild<QTableView*>("CSessionListCtrl")->model();

  // Room for five digits and the terminating zero, enough for the highest port, 65535.
  char port[8];
  std::snprintf(port, sizeof port, "%u", endpoint_.port);
  // Small blocks, so the transfers take long enough to be seen running.
  cvd::testing::BackgroundProgram curl({"/usr/bin/curl", "-sS", "--tftp-blksize", "512",
                                        std::string("tftp://127.0.0.1:") + port + "/image.bin",
                                        "-o", (folder_ / "got.bin").string()},
                                       folder_ / "curl.log");
  cvd::testing::BackgroundProgram atftp({"/usr/bin/atftp", "-p", "-r", "config.bin", "-l",
                                         (folder_ / "config.bin").string(), "127.0.0.1", port},
                                        folder_ / "atftp.log");

  // What the Status page showed while the clients ran: files, images and bars, seen at every
  // change of a row (a short transfer can start and end between two looks at the list).
  std::set<std::string> files;
  std::set<int> images;
  bool barShown = false;
  // Connected without a receiver object, so the lambda runs directly inside the emit and reads the
  // row as it is at that change, not as it is when the wait next looks.
  QObject::connect(
      model, &QAbstractItemModel::dataChanged,
      [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        // One signal may cover several rows, so the whole range is walked.
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
          QString file = model->index(row, kColumnFilename).data().toString();
          // A cleared row holds a single blank as its file name, not an empty text; without this
          // test the blank would end up in the set.
          if (file != " ") files.insert(file.toStdString());
          // The set collects the numbers of rows that had an image, not the images themselves.
          if (model->index(row, 0).data(Qt::DecorationRole).isValid()) images.insert(row);
          if (model->index(row, kColumnStatus).data(SessionRowsModel::kProgressRole).isValid())
            barShown = true;
        }
      });
  auto look = [] { QCoreApplication::processEvents(); };
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] {
        // Nobody else runs the event loop here. Without this call the window would handle no
        // queued events during the wait, and its rows and log would stand still.
        look();
        return curl.exited() && atftp.exited();
      },
      std::chrono::minutes(2)));
  // Both sessions end and their rows are cleared.
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] {
        QCoreApplication::processEvents();
        // A client may exit before the window has heard that its session ended, so this second
        // wait needs both results in the log and both rows blank. The two sessions are expected in
        // rows 0 and 1.
        return frame->logic().log().lines().size() >= 3 &&  // started, sent, received
               model->index(0, kColumnFilename).data().toString() == " " &&
               model->index(1, kColumnFilename).data().toString() == " ";
      },
      std::chrono::seconds(30)));

  EXPECT_EQ(cvd::testing::FileText(folder_ / "got.bin"), download);
  EXPECT_EQ(cvd::testing::FileText(in_ / "config.bin"), upload);
  // A set, because the same name is seen at many changes of its row and the order of the two
  // clients is not fixed.
  EXPECT_EQ(files, (std::set<std::string>{"image.bin", "config.bin"}));
  EXPECT_FALSE(images.empty());
  EXPECT_TRUE(barShown);

  const std::string log = cvd::testing::FileText(folder_ / "zarntftp.log");
  EXPECT_NE(log.find("] Send 'image.bin' (8388608 bytes) to 127.0.0.1 successful\n"),
            std::string::npos)
      << log;
  // Looked for in two parts, before and after the brackets, so the text between them is left open;
  // the download's line above is compared with its exact size.
  EXPECT_NE(log.find("] Receive 'config.bin' ("), std::string::npos) << log;
  EXPECT_NE(log.find(") from 127.0.0.1 successful\n"), std::string::npos) << log;
}

TEST_F(MainFrameTest, ScreenshotsForReview) {
  auto frame = Open(endpoint_);
  // Two sessions as the server reports them, a third one finished, and a few log lines.
  ServerEvents events = frame->logic().serverEvents([](std::function<void()> task) { task(); });
  SessionSlot read;
  read.peer.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.17", &read.peer.sin_addr);
  std::snprintf(read.fileName, sizeof read.fileName, "zx4200-fw-3.4.3.bin");
  read.transferSize = 4194304;
  read.blockSize = 1468;
  read.timeout = 5;
  events.sessionStarted(0, read, kImageSending);
  // 2684354 of 4194304 bytes is just under 64 percent; as percentages are cut off and not rounded,
  // the bar reads 63%.
  events.advanceProgress(0, 2684354);
  SessionSlot write = read;
  inet_pton(AF_INET, "192.0.2.40", &write.peer.sin_addr);
  std::snprintf(write.fileName, sizeof write.fileName, "radio40-config.txt");
  // A size of 0 stands for a write whose length is not known. Such a row gets no bar, and the byte
  // count set by statusText below appears in its Status cell.
  write.transferSize = 0;
  write.blockSize = 512;
  events.sessionStarted(1, write, kImageReceiving);
  events.statusText(1, "10240 bytes");
  events.log("Read request from 192.0.2.17 for 'zx4200-fw-3.4.3.bin', blksize 1468, timeout 5");
  events.log("Write request from 192.0.2.40 for 'radio40-config.txt'");
  events.log("Send 'radio12-config.txt' (2214 bytes) to 192.0.2.12 successful");

  auto* tabs = frame->findChild<QTabWidget*>("CServerTabCtrl");
  const char* pages[] = {"Status", "Log", "Options"};
  for (int page = 0; page < 3; ++page) {
    // The names in pages follow the order of the tabs, since the same index picks both.
    tabs->setCurrentIndex(page);
    QCoreApplication::processEvents();
    frame->setObjectName(QString("CMainFrame-") + pages[page]);
    EXPECT_FALSE(ui::testing::SaveScreenshot(*frame, "zarntftp").empty());
  }
  // Lives on the stack although the frame is its parent. Being declared after the frame, it is
  // destroyed first and leaves the parent's list of children, so Qt does not delete it a second
  // time.
  CAboutDlg about(frame.get());
  about.show();
  EXPECT_FALSE(ui::testing::SaveScreenshot(about, "zarntftp").empty());
}

}  // namespace
}  // namespace cvd::tftp
