// The SMTP conversation against a scripted peer: every reply code the client checks, whole
// multi-line replies, and the exact bytes on the wire.
#include "libs/mail/mail_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "libs/mail/mail_api.h"
#include "libs/mail/mail_text.h"
#include "libs/mail/tests/smtp_peers.h"

namespace cvd::mail {
namespace {

using testing::ScriptedSmtpPeer;
using Verbs = std::vector<std::string>;

// 14 November 2023, 22:13:20 UTC, the time the expected Date header below spells out.
constexpr std::time_t kSentAt = 1700000000;

// Five seconds is a bound for peers that do answer; the tests with silent peers set a shorter
// time-out.
SmtpOptions OptionsFor(std::uint16_t port) {
  return {.port = port, .timeout = std::chrono::seconds(5), .clock = [] { return kSentAt; }};
}

// The middle line of the body is a lone period, which would end the message early if it were sent
// undoubled.
MailMessage Sample() {
  return {.from = "rx@example.org",
          .to = "ops@example.org",
          .body = "Link down\n.\nend",
          .server = "127.0.0.1",
          .subject = "Trap 3"};
}

// The replies of a server that accepts everything, keyed by verb, with "." standing for the end of
// the message. Tests overwrite single entries to make one step fail. A reply is a list of pieces,
// so a test can also split one.
std::map<std::string, ScriptedSmtpPeer::Reply> Accepting() {
  return {{"HELO", {"250 peer\r\n"}}, {"MAIL", {"250 ok\r\n"}},  {"RCPT", {"250 ok\r\n"}},
          {"DATA", {"354 go\r\n"}},   {".", {"250 queued\r\n"}}, {"QUIT", {"221 bye\r\n"}}};
}

std::string HostName() {
  char name[100] = {};
  // The last byte is kept out of the call and stays zero, so the name is terminated even if it was
  // cut short.
  gethostname(name, sizeof name - 1);
  return name;
}

// One scripted conversation: what the peer answers, the result SendMail must give, and the verbs
// the peer must have seen, in order.
struct ReplyCase {
  const char* name;
  ScriptedSmtpPeer::Reply greeting;
  std::map<std::string, ScriptedSmtpPeer::Reply> changes;  // replies that differ from Accepting
  int result;
  Verbs verbs;
};
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class SendMailRepliesTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(SendMailRepliesTest, GiveTheResultAndStopAtTheFirstRefusal) {
  auto replies = Accepting();
  // Assignment replaces the accepting reply for that verb and leaves the others in place.
  for (const auto& [verb, reply] : GetParam().changes) replies[verb] = reply;
  ScriptedSmtpPeer peer(GetParam().greeting, replies);
  EXPECT_EQ(SendMail(Sample(), OptionsFor(peer.port())), GetParam().result);
  // The verbs show where the client stopped, which the result alone does not: refusals of MAIL,
  // RCPT, DATA and the message all give kMailExchangeFailed.
  EXPECT_EQ(peer.verbs(), GetParam().verbs);
}

const ScriptedSmtpPeer::Reply kGreeting = {"220 peer ready\r\n"};

// The result depends on how far the session got. A bad greeting or HELO gives kMailNotConnected
// and no QUIT is sent; a refusal from MAIL up to the closing dot gives kMailExchangeFailed and is
// followed by QUIT. A refused QUIT changes the result only if the mail itself went through, as
// MessageRefusedAndQuitRefused shows. In a multi-line reply the code of the last line counts, so
// "250-first" followed by "550 refused at last" is a refusal.
INSTANTIATE_TEST_SUITE_P(
    Codes, SendMailRepliesTest,
    ::testing::Values(
        ReplyCase{
            "Accepted", kGreeting, {}, kMailSent, {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
        // The session quits once more before it closes, as it does whenever QUIT failed.
        ReplyCase{"QuitRefused",
                  kGreeting,
                  {{"QUIT", {"500 no\r\n"}}},
                  kMailQuitFailed,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT", "QUIT"}},
        ReplyCase{"GreetingRefused", {"421 busy\r\n"}, {}, kMailNotConnected, {}},
        ReplyCase{"GreetingGarbled", {"hello there\r\n"}, {}, kMailNotConnected, {}},
        ReplyCase{
            "HeloRefused", kGreeting, {{"HELO", {"501 who\r\n"}}}, kMailNotConnected, {"HELO"}},
        ReplyCase{"ClosedAfterHelo", kGreeting, {{"HELO", {}}}, kMailNotConnected, {"HELO"}},
        ReplyCase{"SenderRefused",
                  kGreeting,
                  {{"MAIL", {"550 no\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "QUIT"}},
        ReplyCase{"RecipientRefused",
                  kGreeting,
                  {{"RCPT", {"550 no\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "RCPT", "QUIT"}},
        ReplyCase{"DataRefused",
                  kGreeting,
                  {{"DATA", {"503 no\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "RCPT", "DATA", "QUIT"}},
        ReplyCase{"MessageRefused",
                  kGreeting,
                  {{".", {"552 too big\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
        ReplyCase{"MessageRefusedAndQuitRefused",
                  kGreeting,
                  {{".", {"552 no\r\n"}}, {"QUIT", {"500 no\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT", "QUIT"}},
        // Multi-line replies, in pieces that arrive apart, are read to their last line.
        ReplyCase{"MultiLineGreetingInPieces",
                  {"220-peer.test ESMTP\r\n220-", "second line\r\n", "220 ready\r\n"},
                  {},
                  kMailSent,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
        ReplyCase{"ReplyCodeSplitAcrossPieces",
                  kGreeting,
                  {{"HELO", {"25", "0-peer\r\n250 fine\r\n"}}, {"RCPT", {"250 o", "k\r\n"}}},
                  kMailSent,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
        // A line beyond the end of a reply is not the next command's reply.
        ReplyCase{"LeftOverGreetingLine",
                  {"220 peer ready\r\n220 ready again\r\n"},
                  {},
                  kMailSent,
                  {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
        ReplyCase{"LeftOverLineBeforeARefusal",
                  kGreeting,
                  {{"HELO", {"250 peer\r\n250 stray\r\n"}}, {"MAIL", {"550 no\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "QUIT"}},
        ReplyCase{"MultiLineRefusal",
                  kGreeting,
                  {{"MAIL", {"250-first\r\n550 refused at last\r\n"}}},
                  kMailExchangeFailed,
                  {"HELO", "MAIL", "QUIT"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendMailWireTest, SendsTheExactConversation) {
  // Fixes the zone so that the Date line can be written out below with +0000.
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  ScriptedSmtpPeer peer(kGreeting, Accepting());
  ASSERT_EQ(SendMail(Sample(), OptionsFor(peer.port())), kMailSent);
  // The lone period of the body appears doubled. The text ends with its own CRLF after "end", and
  // the client then sends an empty line before the closing dot. The host name is looked up at run
  // time because HELO carries the name of the machine the test runs on.
  EXPECT_EQ(peer.received(), "HELO " + HostName() +
                                 "\r\n"
                                 "MAIL From: <rx@example.org>\r\n"
                                 "RCPT TO: <ops@example.org>\r\n"
                                 "DATA\r\n"
                                 "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"
                                 "From: rx@example.org\r\n"
                                 "To: ops@example.org\r\n"
                                 "Subject: Trap 3\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: text/plain; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: 7bit\r\n"
                                 "X-Mailer: <Corvida Mailer>\r\n"
                                 "\r\n"
                                 "Link down\r\n"
                                 "..\r\n"
                                 "end\r\n"
                                 "\r\n.\r\n"
                                 "QUIT\r\n");
}

TEST(SendMailWireTest, LineBreaksAndPathEndsNeverReachACommandOrAHeader) {
  {
    // A recipient carrying a second command is refused before MAIL is sent.
    ScriptedSmtpPeer peer(kGreeting, Accepting());
    MailMessage mail = Sample();
    // The '>' would close the path and the line break would start a second RCPT command.
    mail.to = "ops@example.org>\r\nRCPT TO: <spy@example.org";
    EXPECT_EQ(SendMail(mail, OptionsFor(peer.port())), kMailExchangeFailed);
    // The refusal is the client's own, made after HELO, so the session still ends with an orderly
    // QUIT.
    EXPECT_EQ(peer.verbs(), (Verbs{"HELO", "QUIT"}));
  }
  // One sender has a line feed without a '>', the other a '>' without a line break, so each of the
  // two conditions is tested by itself.
  for (const char* from : {"rx@example.org\nDATA", "rx@example.org> SMTPUTF8"}) {
    ScriptedSmtpPeer peer(kGreeting, Accepting());
    MailMessage mail = Sample();
    mail.from = from;
    EXPECT_EQ(SendMail(mail, OptionsFor(peer.port())), kMailExchangeFailed);
    EXPECT_EQ(peer.verbs(), (Verbs{"HELO", "QUIT"}));
  }
  {
    // A subject with a line break stays one header line.
    ScriptedSmtpPeer peer(kGreeting, Accepting());
    MailMessage mail = Sample();
    mail.subject = "Down\r\nBcc: spy@example.org";
    EXPECT_EQ(SendMail(mail, OptionsFor(peer.port())), kMailSent);
    std::string wire = peer.received();
    // CR and LF are replaced one for one, hence the two blanks after "Down".
    EXPECT_NE(wire.find("Subject: Down  Bcc: spy@example.org\r\n"), std::string::npos) << wire;
    // No line anywhere in the conversation may begin with the smuggled header name.
    EXPECT_EQ(wire.find("\nBcc:"), std::string::npos);
  }
}

// The server test goes through the greeting, HELO and QUIT and sends no mail. Since QUIT is part
// of what it checks, a refused QUIT is a failure of its own, kMailQuitFailed, while a refused
// greeting ends the test before any command is sent.
TEST(TestMailServerTest, GreetsAndQuits) {
  {
    ScriptedSmtpPeer peer(kGreeting, Accepting());
    EXPECT_EQ(TestMailServer("127.0.0.1", OptionsFor(peer.port())), kMailSent);
    EXPECT_EQ(peer.verbs(), (Verbs{"HELO", "QUIT"}));
  }
  {
    auto replies = Accepting();
    replies["QUIT"] = {"451 later\r\n"};
    ScriptedSmtpPeer peer(kGreeting, replies);
    EXPECT_EQ(TestMailServer("127.0.0.1", OptionsFor(peer.port())), kMailQuitFailed);
  }
  {
    ScriptedSmtpPeer peer({"421 busy\r\n"}, Accepting());
    EXPECT_EQ(TestMailServer("127.0.0.1", OptionsFor(peer.port())), kMailNotConnected);
    EXPECT_EQ(peer.verbs(), Verbs{});
  }
}

TEST(TestMailServerTest, NoServerListeningIsNotConnected) {
  // A port that is bound but not listening refuses connections.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in `address` is still 0, so the system picks a free one, and getsockname reads it
  // back.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  SmtpOptions options = OptionsFor(ntohs(address.sin_port));
  EXPECT_EQ(TestMailServer("127.0.0.1", options), kMailNotConnected);
  EXPECT_EQ(SendMail(Sample(), options), kMailNotConnected);
  // The socket stays open until here so that no other process can take the port and start
  // listening on it between the calls.
  close(fd);
  // An empty server name has no address to connect to and gives the same result.
  EXPECT_EQ(SendMail(MailMessage{.server = ""}, options), kMailNotConnected);
}

// The peer answers every step up to one, then says nothing more. The call ends after that one
// step's time-out: nothing else is sent (no QUIT that would wait once more).
TEST(SendMailWireTest, ASilentServerCostsOneTimeOut) {
  // `silentAt` is the first verb that gets no answer; `verbs` ends with it, because the client
  // must send nothing after the time-out.
  struct SilentCase {
    const char* silentAt;
    int result;
    Verbs verbs;
  };
  // Silence maps to the same results as a refusal at that step, but without the QUIT that follows
  // a refusal. Silence at QUIT likewise shows one QUIT, where a refused one is sent twice.
  const SilentCase cases[] = {
      {"HELO", kMailNotConnected, {"HELO"}},
      {"MAIL", kMailExchangeFailed, {"HELO", "MAIL"}},
      {"RCPT", kMailExchangeFailed, {"HELO", "MAIL", "RCPT"}},
      {"DATA", kMailExchangeFailed, {"HELO", "MAIL", "RCPT", "DATA"}},
      {".", kMailExchangeFailed, {"HELO", "MAIL", "RCPT", "DATA", "."}},
      {"QUIT", kMailQuitFailed, {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}},
  };
  const Verbs order = {"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"};
  for (const SilentCase& c : cases) {
    auto replies = Accepting();
    bool silent = false;
    for (const std::string& verb : order) {
      // Stays true once set, so the later verbs are silent too: for "RCPT", HELO and MAIL are
      // answered while RCPT, DATA, "." and QUIT are not. A QUIT sent by mistake would then turn up
      // in the verbs.
      silent = silent || verb == c.silentAt;
      if (silent) replies[verb] = {""};  // an empty piece: nothing is sent
    }
    ScriptedSmtpPeer peer(kGreeting, replies);
    SmtpOptions options = OptionsFor(peer.port());
    options.timeout = std::chrono::milliseconds(200);
    EXPECT_EQ(SendMail(Sample(), options), c.result) << c.silentAt;
    EXPECT_EQ(peer.verbs(), c.verbs) << c.silentAt;
  }
  // The same rule for the server test: its QUIT goes unanswered and is not repeated.
  auto replies = Accepting();
  replies["QUIT"] = {""};
  ScriptedSmtpPeer peer(kGreeting, replies);
  SmtpOptions options = OptionsFor(peer.port());
  options.timeout = std::chrono::milliseconds(200);
  EXPECT_EQ(TestMailServer("127.0.0.1", options), kMailQuitFailed);
  EXPECT_EQ(peer.verbs(), (Verbs{"HELO", "QUIT"}));
}

// The peer stops reading in the middle of a message far larger than the socket buffers and
// reads on only after the client's time-out, well before a second one would end. The send that
// timed out fails the mail there, whatever it had sent: the rest is not sent once the peer
// reads again, and the connection is closed without the closing dot or QUIT.
TEST(SendMailWireTest, ASendThatTimesOutPartWayFailsTheMail) {
  constexpr auto kTimeOut = std::chrono::seconds(2);
  // The peer pauses for three seconds: longer than the time-out of two, so the send fails, but
  // shorter than two time-outs, so a client that tried again would find the peer reading and get
  // through.
  ScriptedSmtpPeer peer(kGreeting, Accepting(), kTimeOut + std::chrono::seconds(1));
  MailMessage mail = Sample();
  // 16 << 20 is 16,777,216 octets, so the send cannot finish into buffers while the peer is not
  // reading.
  mail.body = std::string(16 << 20, 'x');
  SmtpOptions options = OptionsFor(peer.port());
  options.timeout = kTimeOut;
  EXPECT_EQ(SendMail(mail, options), kMailExchangeFailed);
  // DATA was accepted and the text begun, but neither the closing dot nor QUIT may follow, as the
  // peer could take either for more of the message.
  EXPECT_EQ(peer.verbs(), (Verbs{"HELO", "MAIL", "RCPT", "DATA"}));
  // Shows that the text really was cut off part-way and the rest was not sent later.
  EXPECT_LT(peer.received().size(), mail.body.size());
}

TEST(TestMailServerTest, SilentServerEndsAtTheTimeOut) {
  // With no greeting to send, the peer leaves the client waiting in its first read. The time-out
  // there counts as not connected, just like a refused greeting.
  ScriptedSmtpPeer peer({}, {});
  SmtpOptions options = OptionsFor(peer.port());
  options.timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(TestMailServer("127.0.0.1", options), kMailNotConnected);
}

}  // namespace
}  // namespace cvd::mail
