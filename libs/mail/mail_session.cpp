#include "libs/mail/mail_session.h"

#include <unistd.h>

#include "libs/mail/mail_api.h"
#include "libs/mail/mail_text.h"

namespace cvd::mail {

MailSession::MailSession(std::string server, SmtpOptions options)
    : server_(std::move(server)), options_(std::move(options)) {}

MailSession::~MailSession() {
  if (connected_) quit();
  socket_.close();
}

void MailSession::abandon() {
  socket_.close();
  connected_ = false;
}

bool MailSession::expect(int expected) {
  std::optional<int> code = socket_.readReply();
  // No reply within the time-out (or a lost or garbled connection): the server's state is
  // unknown, so the connection is closed at once instead of waiting once more for QUIT.
  if (!code) {
    abandon();
    return false;
  }
  return *code == expected;
}

bool MailSession::sendText(std::string_view text) {
  if (socket_.sendAll(text)) return true;
  abandon();
  return false;
}

bool MailSession::command(std::string_view text, int expected) {
  // A reply line left over from the previous command must not pass for this one's reply.
  socket_.discardReceived();
  return sendText(text) && expect(expected);
}

bool MailSession::connectAndGreet() {
  if (connected_) return true;
  std::optional<std::string> address = ResolveServer(server_);
  if (!address) return false;
  if (!socket_.connect(*address, options_.port, options_.timeout) || !expect(220)) {
    socket_.close();
    return false;
  }
  char localHost[100] = {};
  if (gethostname(localHost, sizeof localHost - 1) != 0 ||
      !command("HELO " + std::string(localHost) + "\r\n", 250)) {
    socket_.close();
    return false;
  }
  connected_ = true;
  return true;
}

bool MailSession::send(const MailMessage& message) {
  if (!connected_) return false;
  // A line break in an address would end the command early and start one of the sender's
  // choosing, a '>' would end the path and pass the rest as parameters; such a message is
  // refused. A subject stays one header line.
  if (!FitsInPath(message.from) || !FitsInPath(message.to)) return false;
  std::string header =
      FormatHeaderBlock(options_.clock(), message.from, message.to,
                        BlankLineBreaks(message.subject), HasEightBit(message.body));
  std::string text = PrepareMessageText(message.body);
  return command("MAIL From: <" + message.from + ">\r\n", 250) &&
         command("RCPT TO: <" + message.to + ">\r\n", 250) && command("DATA\r\n", 354) &&
         sendText(header) && sendText(text) && command("\r\n.\r\n", 250);
}

bool MailSession::quit() {
  if (!connected_) return true;
  bool answered = command("QUIT\r\n", 221);
  if (answered && socket_.close()) connected_ = false;
  return answered && !connected_;
}

int SendMail(const MailMessage& message, const SmtpOptions& options) {
  MailSession session(message.server, options);
  int result = kMailNotConnected;
  if (session.connectAndGreet()) result = session.send(message) ? kMailSent : kMailExchangeFailed;
  if (!session.quit() && result == kMailSent) result = kMailQuitFailed;
  return result;
}

int TestMailServer(const std::string& server, const SmtpOptions& options) {
  MailSession session(server, options);
  if (!session.connectAndGreet()) return kMailNotConnected;
  return session.quit() ? kMailSent : kMailQuitFailed;
}

}  // namespace cvd::mail
