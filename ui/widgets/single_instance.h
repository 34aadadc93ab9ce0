// One running instance of a window program per user. The first instance holds a lock file
// and listens on a local socket beside it; a later instance finds the lock taken and asks
// the first, through the socket, to bring its main window to the front.
//
// Both files live in the user's runtime folder (XDG_RUNTIME_DIR, private to the user), so
// no other user can take the lock or send requests. A lock left by a process that has ended
// is taken over.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/prompt.h"

class QLocalServer;
class QLockFile;
class QWidget;

namespace cvd::ui {

class SingleInstance {
 public:
  explicit SingleInstance(std::string name, std::filesystem::path folder = DefaultFolder());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  static std::filesystem::path DefaultFolder();

  // True when this is the first instance: it now holds the lock and answers requests on the
  // event loop. False when another instance runs.
  bool claim();
  // For a later instance: asks the running one to come to the front. True only when it
  // answered that it did within the time-out.
  bool activatePrevious(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
  // What the first instance does on a request; its result is the answer. Without a handler
  // the answer is no.
  void onActivate(std::function<bool()> handler) { handler_ = std::move(handler); }

  std::filesystem::path socketPath() const { return folder_ / (name_ + ".socket"); }

 private:
  std::string name_;
  std::filesystem::path folder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<bool()> handler_;
};

// The usual answer of a main window to an activation request: shown maximised, raised and
// activated. True when the window was visible before (a hidden window counts as not found).
bool ShowMaximizedInFront(QWidget& window);
// The same for a window that keeps its size: shown as it was (restored when minimised).
bool ShowInFront(QWidget& window);

// The start of a program that runs once per user: true when this process is the first
// instance (it then answers requests on the event loop). A later start asks the first to come
// to the front and gives false; when the first did not answer, `unanswered` is shown first.
bool ClaimOrActivatePrevious(SingleInstance& instance, Prompt& prompt, const Message& unanswered);

// What a program without a text of its own shows when its running instance did not answer.
std::string AlreadyRunningText(const std::string& programTitle);

}  // namespace cvd::ui
