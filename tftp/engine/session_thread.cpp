/*
 * Runs a transfer session's thread and its UDP socket for the derived classes, which supply the
 * exchange in Run. Start leads through Main to Run, then to ExitInstance, and last to the done
 * message for the owner. Each send sets the deadline that the next ReceiveReply waits for.
 * Interrupt comes from another thread, so socketMutex_ guards the interrupted flag and the opening
 * and closing of the socket.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tftp/engine/packet.h"
#include "tftp/engine/session.h"

namespace cvd::tftp {

CSessionThread::CSessionThread(SessionSetup setup)
    : setup_(std::move(setup)), slot_(*setup_.slot) {}

CSessionThread::~CSessionThread() {
  Join();
  // In a destructor this call reaches the base version, whatever the session's class. It closes
  // the descriptors of a session whose thread was never started.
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
  // Set even when no socket exists yet: CreateSocket then refuses to open one.
  interrupted_ = true;
  // Wakes a wait that is under way; the socket can still send the client its ERROR.
  if (socket_ >= 0) shutdown(socket_, SHUT_RD);
}

void CSessionThread::ExitInstance() {
  if (file_ >= 0) close(file_);
  // Main and the destructor both come through here, so -1 keeps the second pass from closing a
  // descriptor number that may have been reused.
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
  // The port stays 0, so the system picks a free one for this session.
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
    // Rounded up, so that 0.4 ms left waits 1 ms instead of timing out early. A deadline already
    // past is clamped to 0 below, because a negative value would make poll wait without end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        replyDeadline_ - std::chrono::steady_clock::now());
    pollfd ready{socket_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Wait::kFailed;
    if (polled == 0) return Wait::kTimeout;
    // The server cut the session off (its shutdown makes the socket readable).
    if (Interrupted()) {
      SendError(0, "Server shutting down");
      return Wait::kFailed;
    }
    // MSG_TRUNC returns the full length even when the buffer is smaller: 600 for a 600-byte
    // datagram read into 516 bytes. MSG_DONTWAIT keeps a false wake-up from blocking past the
    // deadline.
    ssize_t received = recv(socket_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (received < 0) return Wait::kFailed;
    length = static_cast<std::size_t>(received);
    return Wait::kReply;
  }
}

bool CSessionThread::SendToPeer(const uint8_t* packet, std::size_t length) {
  ssize_t sent;
  do {
    sent = send(socket_, packet, length, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  replyDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(slot_.timeout);
  return sent == static_cast<ssize_t>(length);
}

void CSessionThread::SendError(int code, const char* text) {
  uint8_t packet[kRequestBufferSize];
  SendToPeer(packet, BuildErrorPacket(code, text, packet));
}

void CSessionThread::RefuseReply(const uint8_t* reply, std::size_t length) {
  if (length < 2 || reply[0] != 0 || reply[1] != kError) SendError(0, "Unexpected packet");
}

bool CSessionThread::Interrupted() {
  std::lock_guard lock(socketMutex_);
  return interrupted_;
}

void CSessionThread::PostProgress(int64_t count) { setup_.owner->PostSessionProgress(this, count); }

}  // namespace cvd::tftp
