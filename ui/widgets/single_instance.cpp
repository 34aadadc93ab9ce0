/*
 * Uses a lock file to decide which process is first and a local socket to carry one line each way
 * between the two. A program enters through ClaimOrActivatePrevious: claim takes the lock and
 * starts listening, or fails, and then activatePrevious sends the request and blocks for the
 * reply. The first instance replies from its event loop, so it must be running one, with the
 * result of its handler.
 */
#include "ui/widgets/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace cvd::ui {

namespace {

// Both sides wait for a complete line, so each message needs its line feed.
constexpr char kRequest[] = "activate\n";
constexpr char kYes[] = "1\n";
constexpr char kNo[] = "0\n";

}  // namespace

SingleInstance::SingleInstance(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

// Members are destroyed in reverse order, so the server goes before the lock is released and a
// successor does not meet the old one still listening.
SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

std::filesystem::path SingleInstance::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
}

bool SingleInstance::claim() {
  // A repeated call keeps the lock and server it already has.
  if (server_) return true;
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  lock_ =
      std::make_unique<QLockFile>(QString::fromStdString((folder_ / (name_ + ".lock")).string()));
  // Only a lock whose process has ended is stale, however old it is.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // The lock must be held by now: removing the socket any earlier could cut off an instance that
  // is still running.
  QString path = QString::fromStdString(socketPath().string());
  QLocalServer::removeServer(path);  // a socket file left by an instance that ended
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(path);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        // A request may arrive in pieces, so an unfinished line waits for the next readyRead; a
        // peer that sends over 64 bytes without a line feed is dropped.
        if (!peer->canReadLine()) {
          if (peer->bytesAvailable() > 64) peer->abort();
          return;
        }
        // The handler runs just for an exact request; another line, or no handler, is answered
        // with no.
        bool done = peer->readLine(64) == kRequest && handler_ && handler_();
        peer->write(done ? kYes : kNo);
        peer->flush();
        peer->disconnectFromServer();
      });
    }
  });
  return true;
}

// The time-out bounds each wait separately (connecting, writing, each read), so the whole call can
// last longer than it.
bool SingleInstance::activatePrevious(std::chrono::milliseconds timeout) const {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath().string()));
  int ms = static_cast<int>(timeout.count());
  if (!socket.waitForConnected(ms)) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(ms)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(ms)) return false;
  }
  return socket.readLine(64) == kYes;
}

bool ShowMaximizedInFront(QWidget& window) {
  // Read before showing, since the window counts as visible afterwards.
  bool wasVisible = window.isVisible();
  window.showMaximized();
  window.raise();
  window.activateWindow();
  return wasVisible;
}

bool ShowInFront(QWidget& window) {
  bool wasVisible = window.isVisible();
  if (window.isMinimized()) {
    window.showNormal();
  } else {
    window.show();
  }
  window.raise();
  window.activateWindow();
  return wasVisible;
}

// On false the caller is a later start, whether or not the first instance answered.
bool ClaimOrActivatePrevious(SingleInstance& instance, Prompt& prompt, const Message& unanswered) {
  if (instance.claim()) return true;
  if (!instance.activatePrevious()) prompt.show(unanswered);
  return false;
}

std::string AlreadyRunningText(const std::string& programTitle) {
  return "You are already running an instance of '" + programTitle +
         "'. Please switch to it manually as error was encountered while trying to switch to the "
         "previous instance.";
}

}  // namespace cvd::ui
