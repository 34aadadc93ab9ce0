// One SMTP conversation, made for a single call: connect and greet, send one message, quit.
//
//   cvd::mail::MailMessage mail{.from = "rx@example.org", .to = "ops@example.org",
//                               .body = "Link down", .server = "mail.example.org",
//                               .subject = "Trap"};
//   int result = cvd::mail::SendMail(mail, {});   // 42, 22, 23 or 24 (mail_api.h)
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "libs/mail/smtp_socket.h"

namespace cvd::mail {

struct SmtpOptions {
  std::uint16_t port = 25;
  // Bounds every send and every receive of the conversation.
  std::chrono::milliseconds timeout{900000};
  // The time written into the Date header.
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

struct MailMessage {
  std::string from{};
  std::string to{};
  std::string body{};
  std::string server{};
  std::string subject{};
};

class MailSession {
 public:
  MailSession(std::string server, SmtpOptions options);
  // Quits once more when still connected, and closes the socket.
  ~MailSession();
  MailSession(const MailSession&) = delete;
  MailSession& operator=(const MailSession&) = delete;

  bool connected() const { return connected_; }
  // Resolves the server, connects, expects 220, says HELO with this computer's name and
  // expects 250. Succeeds at once when already connected.
  bool connectAndGreet();
  // MAIL, RCPT, DATA, the header block and the message text, the closing dot. Stops at the
  // first step that fails; a sender or recipient holding a line break or a '>' fails before
  // MAIL. A step that gets no reply within the time-out closes the connection.
  bool send(const MailMessage& message);
  // QUIT, expecting 221, then closes the socket. True when QUIT was answered and the socket
  // closed; a QUIT that gets no reply closes the connection and is false.
  bool quit();

 private:
  bool command(std::string_view text, int expected);
  bool expect(int expected);
  bool sendText(std::string_view text);
  // Closes the connection without QUIT.
  void abandon();

  std::string server_;
  SmtpOptions options_;
  SmtpSocket socket_;
  bool connected_ = false;
};

// fnSendQwMail: 42 sent and quit, 22 not connected or greeted, 23 exchange failed, 24 sent but
// QUIT not answered with 221.
int SendMail(const MailMessage& message, const SmtpOptions& options);
// fnTestMail: 42 greeted and quit, 22 not connected or greeted, 24 QUIT failed.
int TestMailServer(const std::string& server, const SmtpOptions& options);

}  // namespace cvd::mail
