// An SMTP server that takes a mail up to DATA and then stops reading: the client's message
// text waits in the socket buffers and its wait for the reply to the closing dot lasts until
// the mail's time-out (15 minutes), or until the server ends, which closes the connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cvd::receiver::testing {

class StallingSmtpServer {
 public:
  // Listens on 127.0.0.1:port (0: a free port).
  explicit StallingSmtpServer(std::uint16_t port = 0) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen for SMTP on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingSmtpServer() {
    ending_ = true;
    thread_.join();
    for (int fd : stalled_) close(fd);
    close(listener_);
  }
  StallingSmtpServer(const StallingSmtpServer&) = delete;
  StallingSmtpServer& operator=(const StallingSmtpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Mails that reached DATA and wait for their reply.
  int stalled() const { return stalledCount_.load(); }

 private:
  static constexpr int kPollMs = 50;

  static void Say(int fd, const std::string& reply) {
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  // Answers one conversation up to DATA; the connection then stays open, unread.
  void converse(int fd) {
    Say(fd, "220 stalling ESMTP\r\n");
    std::string buffer;
    while (!ending_) {
      const std::size_t end = buffer.find("\r\n");
      if (end == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kPollMs) != 1) continue;
        char chunk[512];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      const std::string verb = buffer.substr(0, 4);
      buffer.erase(0, end + 2);
      if (verb == "DATA") {
        Say(fd, "354 go ahead\r\n");
        stalled_.push_back(fd);
        ++stalledCount_;
        return;
      }
      Say(fd, verb == "QUIT" ? "221 bye\r\n" : "250 ok\r\n");
    }
    close(fd);
  }

  void serve() {
    while (!ending_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, kPollMs) != 1) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) converse(fd);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> ending_{false};
  std::atomic<int> stalledCount_{0};
  std::vector<int> stalled_;  // the server thread's until it ends
  std::thread thread_;
};

}  // namespace cvd::receiver::testing
