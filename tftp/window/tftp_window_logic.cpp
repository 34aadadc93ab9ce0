/*
 * Holds the window's state and changes it on two paths: user actions call the public methods, and
 * server events arrive as tasks that run the private handlers on the window's thread. Each path
 * changes the state first and then calls the matching View callback, so a callback that reads back
 * through the getters sees the new values. Row events go to the session rows, texts to the log or
 * a message box.
 */
#include "tftp/window/tftp_window_logic.h"

#include <filesystem>

#include "ui/desktop_opener.h"

namespace cvd::tftp {

const char* BrowsePrompt(FolderSetting which) {
  switch (which) {
    case FolderSetting::Incoming:
      return "Select path for incoming files:";
    case FolderSetting::Outgoing:
      return "Select path for outgoing files:";
    case FolderSetting::Log:
      break;
  }
  return "Select path for log file (zarntftp.log):";
}

// The log asks for the folder through `this` at each write, so a new logpath counts from the next
// line on. For the same reason the object must stay where it was built: a copy's log would still
// read the first object's settings. The prompt and the clock are kept by reference and must
// outlive it.
TftpWindowLogic::TftpWindowLogic(TftpSettings settings, ui::Prompt& prompt, ui::Clock& clock)
    : settings_(std::move(settings)),
      prompt_(prompt),
      clock_(clock),
      log_([this] { return settings_.logpath; }) {}

// Each task captures its arguments by value, since the references passed to the event may be gone
// when the task runs. `this` is captured as a bare pointer, so the object must outlive both the
// returned events and the tasks still queued.
ServerEvents TftpWindowLogic::serverEvents(WindowThread post) {
  ServerEvents events;
  events.log = [this, post](const std::string& text) {
    post([this, text] { WriteLogLine(text); });
  };
  events.notice = [this, post](const std::string& title, const std::string& text) {
    post([this, title, text] { onNotice(title, text); });
  };
  events.sessionStarted = [this, post](int row, const SessionSlot& slot, int image) {
    post([this, row, slot, image] { onSessionStarted(row, slot, image); });
  };
  events.advanceProgress = [this, post](int row, std::int64_t count) {
    post([this, row, count] { onProgress(row, count); });
  };
  events.statusText = [this, post](int row, const std::string& text) {
    post([this, row, text] { onStatusText(row, text); });
  };
  events.sessionEnded = [this, post](int row) { post([this, row] { onSessionEnded(row); }); };
  return events;
}

// Built anew at each call, so a changed folder or overwrite value counts from the next call on.
ServerSettings TftpWindowLogic::serverSettings() const {
  return {settings_.inpath, settings_.outpath, static_cast<int>(settings_.overwriteincoming)};
}

void TftpWindowLogic::setOverwrite(bool checked) {
  settings_.overwriteincoming = checked ? 1 : 0;
  settingsChanged();
}

void TftpWindowLogic::setSaveOnExit(bool checked) { settings_.saveOnExit = checked; }

// A stored 5, for one, gives no answer here and stays 5 until the box is clicked.
std::optional<bool> TftpWindowLogic::overwriteChecked() const {
  if (settings_.overwriteincoming == 1) return true;
  if (settings_.overwriteincoming == 0) return false;
  return std::nullopt;
}

// An empty text is treated like Cancel. Choosing the folder already set still reports a change.
void TftpWindowLogic::setFolder(FolderSetting which, const std::optional<std::string>& folder) {
  if (!folder || folder->empty()) return;
  switch (which) {
    case FolderSetting::Incoming:
      settings_.inpath = *folder;
      break;
    case FolderSetting::Outgoing:
      settings_.outpath = *folder;
      break;
    case FolderSetting::Log:
      settings_.logpath = *folder;
      break;
  }
  settingsChanged();
}

const std::string& TftpWindowLogic::folder(FolderSetting which) const {
  switch (which) {
    case FolderSetting::Incoming:
      return settings_.inpath;
    case FolderSetting::Outgoing:
      return settings_.outpath;
    case FolderSetting::Log:
      break;
  }
  return settings_.logpath;
}

bool TftpWindowLogic::setTypedFolder(FolderSetting which, const std::string& typed) {
  std::error_code error;
  // The overload with an error code gives false where the other would throw, so a path that cannot
  // be examined is refused as well. An empty text is refused here too and never reaches setFolder,
  // which would ignore it silently.
  if (!std::filesystem::is_directory(typed, error)) {
    refuse("The folder '" + typed + "' does not exist.");
    return false;
  }
  setFolder(which, typed);
  return true;
}

bool TftpWindowLogic::setTypedPort(const std::string& typed) {
  std::optional<std::uint16_t> port = ParsePort(typed);
  if (!port) {
    refuse("The port must be a number from 1 to 65535.");
    return false;
  }
  // Stored before the callback, which can then read the new port from settings().
  settings_.port = *port;
  if (view_.portChanged) view_.portChanged();
  return true;
}

void TftpWindowLogic::serverStarted(std::uint16_t port) {
  statusText_ = kIdleText;
  WriteLogLine("Server started on UDP port " + std::to_string(port));
}

// The status bar and the log get the same text; it stays in the status bar until the server starts
// or is stopped.
void TftpWindowLogic::serverNotStarted(std::uint16_t port, const std::string& reason) {
  statusText_ = "Server could not start on UDP port " + std::to_string(port) + ": " + reason;
  WriteLogLine(statusText_);
}

void TftpWindowLogic::serverStopped() {
  statusText_ = kIdleText;
  WriteLogLine("Server stopped");
}

void TftpWindowLogic::refuse(const std::string& text) {
  prompt_.show({kProgramTitle, text, ui::Icon::Information, ui::Buttons::Ok});
}

void TftpWindowLogic::showHelp(ui::Launcher& launcher, const std::filesystem::path& page,
                               const ui::Pump& pump) {
  // The result is not needed, as a failure has already been shown in a box.
  ui::ShowHelpOrSay(launcher, prompt_, kProgramTitle, "TFTP Server Help", page, pump);
}

const char* TftpWindowLogic::toggleServerText(bool running) {
  return running ? kStopServerText : kStartServerText;
}

void TftpWindowLogic::WriteLogLine(const std::string& text) {
  log_.WriteLogLine(text, std::chrono::system_clock::to_time_t(clock_.now()));
  if (view_.logChanged) view_.logChanged();
}

void TftpWindowLogic::onSessionStarted(int row, const SessionSlot& slot, int image) {
  // A row outside 0 to kRows - 1 is dropped before it can index the rows; the other row handlers
  // do the same.
  if (row < 0 || row >= SessionRows::kRows) return;
  SessionProgress& bar = rows_.GetProgressBar(row);
  // Replaces the whole bar through the reference, so nothing of the row's previous session stays.
  bar = {0, slot.transferSize, 0, false};
  // A read's bar always shows; a write's only when the client told its size.
  bar.visible = image == kImageSending || slot.transferSize > 0;
  rows_.FillRow(row, slot, image);
  rowChanged(row);
}

void TftpWindowLogic::onSessionEnded(int row) {
  if (row < 0 || row >= SessionRows::kRows) return;
  rows_.GetProgressBar(row).visible = false;
  rows_.ClearRow(row);
  rowChanged(row);
}

void TftpWindowLogic::onProgress(int row, std::int64_t count) {
  if (row < 0 || row >= SessionRows::kRows) return;
  SessionProgress& bar = rows_.GetProgressBar(row);
  // `count` is a step, not a total, and the sum is capped: at 900 of 1000, a step of 512 gives
  // 1000. With an upper end of 0, a bar at 0 stays there.
  bar.pos = std::min(bar.pos + count, bar.upper);
  rowChanged(row);
}

void TftpWindowLogic::onStatusText(int row, const std::string& text) {
  if (row < 0 || row >= SessionRows::kRows) return;
  rows_.SetStatusText(row, text);
  rowChanged(row);
}

void TftpWindowLogic::onNotice(const std::string& title, const std::string& text) {
  if (noticeOpen_) {
    WriteLogLine(title + ": " + text);
    return;
  }
  // Set before show(), so that a notice handled while the box is still open takes the branch
  // above. A plain bool is enough because the notices run on one thread.
  noticeOpen_ = true;
  prompt_.show({title, text, ui::Icon::Information, ui::Buttons::Ok});
  noticeOpen_ = false;
}

void TftpWindowLogic::rowChanged(int row) {
  // The callbacks are empty until setView() fills them, and calling an empty std::function throws.
  if (view_.rowChanged) view_.rowChanged(row);
}

void TftpWindowLogic::settingsChanged() {
  if (view_.settingsChanged) view_.settingsChanged();
}

}  // namespace cvd::tftp
