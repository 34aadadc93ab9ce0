// The TFTP server's main window: a tab control with the Status, Log and Options pages, the
// File, View and Help menus and a status bar. The server runs from the window's creation to
// its destruction; its events reach the pages on the window's thread.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "tftp/engine/server.h"
#include "tftp/window/options_wnd.h"
#include "tftp/window/tftp_window_logic.h"
#include "ui/widgets/services.h"

namespace cvd::tftp {

namespace Ui {
class CMainFrame;
}
class SessionRowsModel;
class LogLinesModel;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // `helpFile` is the page Help opens in the desktop's browser; the server listens on the
  // settings' port of `address` (network byte order; every local address by default).
  CMainFrame(ui::Services services, TftpSettings settings, FolderPicker picker,
             std::filesystem::path helpFile, in_addr_t address = INADDR_ANY,
             QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The settings as the Options page left them, to be saved at exit.
  const TftpSettings& settings() const { return logic_.settings(); }
  TftpWindowLogic& logic() { return logic_; }
  TftpServer& server() { return *server_; }

 private:
  void setUpStatusPage();
  void setUpStatusBar();
  void startServer();
  void toggleServer();
  void showStatusText();
  void openHelp();
  void about();

  std::unique_ptr<Ui::CMainFrame> ui_;
  ui::Services services_;
  std::filesystem::path helpFile_;
  TftpWindowLogic logic_;
  SessionRowsModel* rowsModel_ = nullptr;
  LogLinesModel* logModel_ = nullptr;
  std::unique_ptr<TftpServer> server_;
};

}  // namespace cvd::tftp
