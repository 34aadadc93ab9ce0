// The TCP side of one SMTP conversation: name resolution, connect with time-outs, whole sends
// and whole replies (a multi-line reply "250-..." up to its last line "250 ...").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvd::mail {

// The dotted IPv4 address of `server`: the text itself when it is one, else the first IPv4
// address the name resolves to; nothing when it does not resolve.
std::optional<std::string> ResolveServer(std::string_view server);

class SmtpSocket {
 public:
  // A reply (all its lines) is never longer than this; a longer one is a failed step.
  static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

  SmtpSocket() = default;
  ~SmtpSocket();
  SmtpSocket(const SmtpSocket&) = delete;
  SmtpSocket& operator=(const SmtpSocket&) = delete;

  // Connects to the dotted IPv4 `address`; `timeout` bounds every later send and receive.
  bool connect(const std::string& address, std::uint16_t port, std::chrono::milliseconds timeout);
  bool isOpen() const { return fd_ >= 0; }
  // Sends all of `text` within one time-out; false when the connection fails or the time-out
  // ends first.
  bool sendAll(std::string_view text);
  // Reads one whole reply and returns its code; nothing when the connection fails or ends
  // first, or the reply is not made of "ddd" lines.
  std::optional<int> readReply();
  // Drops every received byte not yet read as a reply, including what waits on the socket.
  void discardReceived();
  // The lines of the last reply, as received.
  const std::string& lastReply() const { return reply_; }
  // Closes the socket; true when the close succeeded.
  bool close();

 private:
  int fd_ = -1;
  std::chrono::milliseconds timeout_{0};
  std::string pending_;  // received bytes after the last whole line
  std::string reply_;
};

}  // namespace cvd::mail
