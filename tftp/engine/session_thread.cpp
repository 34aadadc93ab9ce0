#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "tftp/engine/session.h"

namespace cvd::tftp {

CSessionThread::CSessionThread(SessionSetup setup)
    : setup_(std::move(setup)), slot_(*setup_.slot) {}

CSessionThread::~CSessionThread() {
  Join();
  ExitInstance();
}

void CSessionThread::Start() {
  thread_ = std::thread([this] { Main(); });
}

void CSessionThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void CSessionThread::Main() {
  Run();
  ExitInstance();
  setup_.owner->PostSessionDone(this);
}

void CSessionThread::Interrupt() {
  std::lock_guard lock(socketMutex_);
  interrupted_ = true;
  // Wakes a receive that is under way: it returns at once with nothing.
  if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
}

void CSessionThread::ExitInstance() {
  if (file_ >= 0) close(file_);
  file_ = -1;
  std::lock_guard lock(socketMutex_);
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

bool CSessionThread::CreateSocket() {
  {
    std::lock_guard lock(socketMutex_);
    if (interrupted_) return false;
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  if (socket_ < 0) return false;
  // A blocking receive bounded by the time-out costs one system call per reply.
  timeval timeout{slot_.timeout, 0};
  if (setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
  // Connected to the peer, the socket never delivers datagrams from another address or port:
  // they are dropped as if read and discarded, and leave the time-out count alone.
  return connect(socket_, reinterpret_cast<const sockaddr*>(&slot_.peer), sizeof slot_.peer) == 0;
}

CSessionThread::Wait CSessionThread::ReceiveReply(uint8_t* buffer, std::size_t capacity,
                                                  std::size_t& length) {
  for (;;) {
    ssize_t received = recv(socket_, buffer, capacity, MSG_TRUNC);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Wait::kTimeout;
    if (received < 0) return Wait::kFailed;
    if (received == 0) {
      std::lock_guard lock(socketMutex_);
      if (interrupted_) return Wait::kFailed;
    }
    length = static_cast<std::size_t>(received);
    return Wait::kReply;
  }
}

bool CSessionThread::SendToPeer(const uint8_t* packet, std::size_t length) {
  ssize_t sent;
  do {
    sent = send(socket_, packet, length, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(length);
}

void CSessionThread::PostProgress(int64_t count) { setup_.owner->PostSessionProgress(this, count); }

}  // namespace cvd::tftp
