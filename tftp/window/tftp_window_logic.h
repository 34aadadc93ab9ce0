// What the TFTP window does, without Qt: its settings and their check boxes and folder
// pickers, the server's events turned into Status rows, log lines and message boxes, and the
// File menu's server command. The widgets draw from here and forward the user's actions.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tftp/engine/server.h"
#include "tftp/window/session_rows.h"
#include "tftp/window/tftp_log.h"
#include "tftp/window/tftp_settings.h"
#include "ui/clock.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::tftp {

inline constexpr const char* kProgramTitle = "Vantorel TFTP Server";
inline constexpr const char* kStopServerText = "StopServer\tCtrl+S";
inline constexpr const char* kStartServerText = "StartServer\tCtrl+S";
// The status bar's text while nothing else is shown there.
inline constexpr const char* kIdleText = "For Help, press F1";

// The three folder pickers of the Options page.
enum class FolderSetting { Incoming, Outgoing, Log };
const char* BrowsePrompt(FolderSetting which);

// Runs a task on the window's thread. The server calls its events on its own thread; every
// event is handed over through this, so the window's state has one thread.
using WindowThread = std::function<void(std::function<void()>)>;

class TftpWindowLogic {
 public:
  // What the widgets redraw after a change.
  struct View {
    std::function<void(int row)> rowChanged;
    std::function<void()> logChanged;
    // A folder or the overwrite setting changed: new requests are served with it at once.
    std::function<void()> settingsChanged;
    // The port changed: the server moves to it.
    std::function<void()> portChanged;
  };

  TftpWindowLogic(TftpSettings settings, ui::Prompt& prompt, ui::Clock& clock);

  // The server's events, each handed to the window's thread through `post`.
  ServerEvents serverEvents(WindowThread post);
  void setView(View view) { view_ = std::move(view); }

  // The settings a request is served with; the server reads them when a request comes.
  ServerSettings serverSettings() const;
  const TftpSettings& settings() const { return settings_; }

  // "Overwrite incoming" and "Save settings on exit" clicked: the setting follows the box.
  void setOverwrite(bool checked);
  void setSaveOnExit(bool checked);
  // The box's state at start: checked for 1, cleared for 0, anything else leaves it.
  std::optional<bool> overwriteChecked() const;
  // A folder chosen with Browse; nothing chosen (Cancel) changes nothing.
  void setFolder(FolderSetting which, const std::optional<std::string>& folder);
  const std::string& folder(FolderSetting which) const;
  // A folder typed into its field: taken when it is a folder, else refused with a message
  // and the setting stays.
  bool setTypedFolder(FolderSetting which, const std::string& typed);
  // A port typed into its field: taken when it is a port (1 to 65535), else refused with a
  // message and the setting stays.
  bool setTypedPort(const std::string& typed);

  // The server's socket opened on `port`, could not be opened (the system's `reason`), or was
  // closed: a log line each, and the status bar says while the server could not start.
  void serverStarted(std::uint16_t port);
  void serverNotStarted(std::uint16_t port, const std::string& reason);
  void serverStopped();
  // What the status bar shows while no menu prompt stands there.
  const std::string& statusText() const { return statusText_; }

  // The File menu's server item while the server runs or is stopped.
  static const char* toggleServerText(bool running);

  // Help > Help (F1): `page` in the desktop's browser; a page or opener that fails is said,
  // with what to install.
  void showHelp(ui::Launcher& launcher, const std::filesystem::path& page,
                const ui::Pump& pump = {});

  void WriteLogLine(const std::string& text);
  const TftpLog& log() const { return log_; }
  const SessionRows& rows() const { return rows_; }

 private:
  void onSessionStarted(int row, const SessionSlot& slot, int image);
  void onSessionEnded(int row);
  void onProgress(int row, std::int64_t count);
  void onStatusText(int row, const std::string& text);
  void onNotice(const std::string& title, const std::string& text);
  void rowChanged(int row);
  void settingsChanged();
  void refuse(const std::string& text);

  TftpSettings settings_;
  ui::Prompt& prompt_;
  ui::Clock& clock_;
  TftpLog log_;
  SessionRows rows_;
  View view_;
  std::string statusText_ = kIdleText;
  // A message box of the server is open: later ones are logged, not stacked without bound.
  bool noticeOpen_ = false;
};

}  // namespace cvd::tftp
