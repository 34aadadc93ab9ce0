#include "libs/mail/smtp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace cvd::mail {

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<std::string> ResolveServer(std::string_view server) {
  std::string name(server);
  in_addr address{};
  if (inet_pton(AF_INET, name.c_str(), &address) == 1) return name;
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  bool ok = inet_ntop(AF_INET, &first->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  if (!ok) return std::nullopt;
  return std::string(text);
}

SmtpSocket::~SmtpSocket() { close(); }

bool SmtpSocket::connect(const std::string& address, std::uint16_t port,
                         std::chrono::milliseconds timeout) {
  close();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  timeout_ = timeout;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
      ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    close();
    return false;
  }
  return true;
}

bool SmtpSocket::sendAll(std::string_view text) {
  if (fd_ < 0) return false;
  // The whole text is one send bounded by one time-out, as a blocking send would be: when the
  // time-out ends it part-way, the send has failed, whatever it sent. (Sending the rest again
  // would wait a whole time-out more on a server that stopped reading.)
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout_;
  while (!text.empty()) {
    // MSG_NOSIGNAL: a server that hung up is a failed step, not a SIGPIPE for the process.
    ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      text.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd writable{fd_, POLLOUT, 0};
    if (::poll(&writable, 1, static_cast<int>(std::min<std::int64_t>(left, INT32_MAX))) < 0 &&
        errno != EINTR)
      return false;
  }
  return true;
}

std::optional<int> SmtpSocket::readReply() {
  reply_.clear();
  if (fd_ < 0) return std::nullopt;
  for (;;) {
    std::size_t end = pending_.find('\n');
    if (end == std::string::npos) {
      if (pending_.size() + reply_.size() > kMaxReplyBytes) return std::nullopt;
      char buffer[1500];
      ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
      if (received < 0 && errno == EINTR) continue;
      if (received <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(received));
      continue;
    }
    std::string line = pending_.substr(0, end + 1);
    pending_.erase(0, end + 1);
    reply_ += line;
    if (reply_.size() > kMaxReplyBytes) return std::nullopt;
    if (line.size() < 4 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
      return std::nullopt;
    // "250-..." continues the reply; "250 ..." or a bare "250" ends it.
    if (line[3] == '-') continue;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  }
}

void SmtpSocket::discardReceived() {
  pending_.clear();
  if (fd_ < 0) return;
  char buffer[1500];
  for (;;) {
    ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && errno == EINTR) continue;
    // Nothing waiting, an error or the end of the stream: the next read reports the latter.
    if (received <= 0) return;
  }
}

bool SmtpSocket::close() {
  pending_.clear();
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

}  // namespace cvd::mail
