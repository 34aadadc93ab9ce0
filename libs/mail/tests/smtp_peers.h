// The SMTP servers the mail tests talk to: a scripted peer of our own that answers each
// command with the reply a case gives and records every byte it receives, and aiosmtpd, a real
// server, which keeps every message it accepts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"
#include "testsupport/temp_dir.h"

namespace cvd::mail::testing {

// One connection on 127.0.0.1, answered from a script: the greeting, then per command verb
// (HELO, MAIL, RCPT, DATA, QUIT, and "." for the end of the message text) the reply to send.
// A reply may come in pieces, sent a moment apart, to show that the client waits for the
// whole reply. A verb without a reply (or with an empty one) closes the connection; a reply of
// one empty piece sends nothing and waits for the next command.
//
// `stallInData`: after it accepted DATA the peer reads nothing for that long, on a small
// receive buffer, so that a large message fills the buffers and the client's send waits; then
// it reads on as before.
class ScriptedSmtpPeer {
 public:
  using Reply = std::vector<std::string>;

  ScriptedSmtpPeer(Reply greeting, std::map<std::string, Reply> replies,
                   std::chrono::milliseconds stallInData = {})
      : greeting_(std::move(greeting)), replies_(std::move(replies)), stallInData_(stallInData) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Set before listen, so that the accepted connection has it and the kernel does not grow it.
    const int smallBuffer = 4096;
    if (stallInData_.count() > 0)
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedSmtpPeer() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  std::uint16_t port() const { return port_; }
  // Waits for the conversation to end, then gives every byte received.
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  // The command verbs received, in order ("." for an end of message text).
  std::vector<std::string> verbs() {
    received();
    return verbs_;
  }

 private:
  static constexpr int kWaitMs = 5000;

  void send(int fd, const Reply& reply) {
    for (std::size_t i = 0; i < reply.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ::send(fd, reply[i].data(), reply[i].size(), MSG_NOSIGNAL);
    }
  }

  // Reads until `end` has arrived; false when the client closed or went quiet first.
  bool readUntil(int fd, std::string& buffer, const std::string& end, std::size_t from) {
    while (buffer.find(end, from) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, kWaitMs) != 1) return false;
      char chunk[4096];
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      received_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve() {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) != 1) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    send(fd, greeting_);
    std::string buffer;
    bool inData = false;
    for (int turns = 0; turns < 32; ++turns) {
      std::string verb;
      std::size_t end = 0;
      if (inData) {
        if (!readUntil(fd, buffer, "\r\n.\r\n", 0)) break;
        end = buffer.find("\r\n.\r\n") + 5;
        verb = ".";
        inData = false;
      } else {
        if (!readUntil(fd, buffer, "\r\n", 0)) break;
        end = buffer.find("\r\n") + 2;
        verb = buffer.substr(0, buffer.find_first_of(" \r"));
      }
      buffer.erase(0, end);
      verbs_.push_back(verb);
      auto reply = replies_.find(verb);
      if (reply == replies_.end() || reply->second.empty()) break;
      send(fd, reply->second);
      inData = verb == "DATA" && reply->second.size() > 0 && reply->second[0].rfind("354", 0) == 0;
      if (inData) std::this_thread::sleep_for(stallInData_);
    }
    close(fd);
  }

  Reply greeting_;
  std::map<std::string, Reply> replies_;
  std::chrono::milliseconds stallInData_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string received_;
  std::vector<std::string> verbs_;
};

// aiosmtpd (Debian's python3-aiosmtpd, run by /usr/bin/python3) on `host`, port `port` (0:
// a free one). `wrapper` runs it inside another program, e.g. {"ip", "netns", "exec", ns}.
class AiosmtpdPeer {
 public:
  AiosmtpdPeer(const std::string& host, int port, std::vector<std::string> wrapper = {}) {
    std::vector<std::string> argv = std::move(wrapper);
    for (std::string arg : {std::string("/usr/bin/python3"), std::string(AIOSMTPD_PEER),
                            folder_.path().string(), host, std::to_string(port)})
      argv.push_back(arg);
    if (cvd::process::Start(argv, {}, process_) != 0)
      throw std::runtime_error("cannot start the aiosmtpd peer");
    for (int i = 0; i < 200 && !std::filesystem::exists(folder_ / "port"); ++i) {
      if (process_.exitCode() != win32::kStillActive)
        throw std::runtime_error("the aiosmtpd peer ended");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream(folder_ / "port") >> port_;
    if (port_ == 0) throw std::runtime_error("the aiosmtpd peer did not start listening");
  }
  ~AiosmtpdPeer() {
    process_.terminate(0);
    process_.wait(std::chrono::seconds(5));
  }

  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  // The n-th message accepted (from 1): its envelope lines and its bytes.
  std::string envelope(int n) const { return Read(folder_ / (std::to_string(n) + ".envelope")); }
  std::string data(int n) const { return Read(folder_ / (std::to_string(n) + ".data")); }

 private:
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  cvd::testing::TempDir folder_;
  cvd::process::Process process_;
  int port_ = 0;
};

}  // namespace cvd::mail::testing
