#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "session.h"

namespace cvd::tftp {

CSessionThread::CSessionThread(SessionSetup setup) : setup_(std::move(setup)), slot_(*setup_.slot) {}

CSessionThread::~CSessionThread() {
  Join();
  ExitInstance();
}

void CSessionThread::Start() { thread_ = std::thread([this] { Main(); }); }

void CSessionThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void CSessionThread::Main() {
  Run();
  ExitInstance();
  setup_.owner->PostSessionDone(this);
}

void CSessionThread::ExitInstance() {
  if (file_ >= 0) close(file_);
  if (socket_ >= 0) close(socket_);
  file_ = socket_ = -1;
}

bool CSessionThread::CreateSocket() {
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
  // Connected to the peer, the socket never delivers datagrams from another address or port:
  // they are dropped as if read and discarded, and leave the time-out count alone.
  return connect(socket_, reinterpret_cast<const sockaddr*>(&slot_.peer), sizeof slot_.peer) == 0;
}

CSessionThread::Wait CSessionThread::WaitForReply() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(slot_.timeout);
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Wait::kTimeout;
    pollfd fds[2] = {{socket_, POLLIN, 0}, {setup_.stopFd, POLLIN, 0}};
    int ready = poll(fds, setup_.stopFd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wait::kFailed;
    if (ready == 0) continue;
    if (setup_.stopFd >= 0 && fds[1].revents) return Wait::kFailed;
    if (fds[0].revents & POLLIN) return Wait::kReply;
    return Wait::kFailed;  // an error reported on the socket
  }
}

bool CSessionThread::SendToPeer(const uint8_t* packet, std::size_t length) {
  ssize_t sent;
  do {
    sent = send(socket_, packet, length, 0);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(length);
}

void CSessionThread::PostProgress(int64_t count) { setup_.owner->PostSessionProgress(this, count); }

}  // namespace cvd::tftp
