// Mail through a real SMTP server, aiosmtpd: what it receives is compared byte for byte. The
// library's own exports are tested on port 25 inside a private network namespace.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "libs/mail/mail_api.h"
#include "libs/mail/mail_session.h"
#include "libs/mail/mail_text.h"
#include "libs/mail/tests/smtp_peers.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"

namespace cvd::mail {
namespace {

using testing::AiosmtpdPeer;

// The header block and text a message is received with, transparency undone, followed by the
// empty line the client puts before the closing dot.
std::string Received(std::time_t at, const MailMessage& mail, const std::string& text) {
  // The date comes from the same FormatMailDate as the mail, so the comparison holds in whatever
  // time zone the test runs. The subject goes in unencoded and the transfer encoding is fixed at
  // 7bit, so this fits ASCII mails only.
  return "Date: " + FormatMailDate(at) + "\r\nFrom: " + mail.from + "\r\nTo: " + mail.to +
         "\r\nSubject: " + mail.subject +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: 7bit\r\nX-Mailer: <Corvida Mailer>\r\n\r\n" +
         text + "\r\n";
}

TEST(AiosmtpdTest, ReceivesTheMessageByteForByte) {
  // Port 0 names no fixed port; the one in use is read back with peer.port().
  AiosmtpdPeer peer("127.0.0.1", 0);
  std::time_t at = 1700000000;
  // A fixed clock makes the Date header predictable, so the whole message can be compared.
  SmtpOptions options{
      .port = peer.port(), .timeout = std::chrono::seconds(10), .clock = [at] { return at; }};
  // The body gathers the awkward cases: a leading period, a line that is just a period and would
  // end the message if sent as it is, a bare LF, a bare CR, a CRLF, a line that already starts
  // with two periods, and a last line without an end.
  MailMessage mail{.from = "rx@example.org",
                   .to = "ops@example.org",
                   .body = ".leading period\n.\r\nbare\rcr\r\n..two\nlast",
                   .server = "127.0.0.1",
                   .subject = "Link down on 192.0.2.7"};
  ASSERT_EQ(SendMail(mail, options), kMailSent);
  EXPECT_EQ(peer.envelope(1), "rx@example.org\nops@example.org\n");
  // The periods come back as they were written, since the server takes off the one added in front.
  // The three kinds of line end all arrive as CRLF, and the last line has gained one.
  EXPECT_EQ(peer.data(1),
            Received(at, mail, ".leading period\r\n.\r\nbare\r\ncr\r\n..two\r\nlast\r\n"));

  // A second mail to the same peer is stored under index 2, and its envelope must name the new
  // recipient alone.
  mail.body = "second";
  mail.to = "noc@example.org";
  ASSERT_EQ(SendMail(mail, options), kMailSent);
  EXPECT_EQ(peer.envelope(2), "rx@example.org\nnoc@example.org\n");
  EXPECT_EQ(peer.data(2), Received(at, mail, "second\r\n"));
  EXPECT_EQ(TestMailServer("127.0.0.1", options), kMailSent);
}

// What Python's email parser reads from a message aiosmtpd accepted.
std::string AsParsed(const std::string& data) {
  cvd::testing::TempDir dir;
  const std::string file = (dir.path() / "message").string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before Python opens it. Binary mode keeps the CRLFs as received.
  std::ofstream(file, std::ios::binary) << data;
  auto parsed = cvd::testing::RunProgram("/usr/bin/python3", {PARSE_MESSAGE, file});
  // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that returns
  // void.
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  return parsed.out;
}

TEST(AiosmtpdTest, LongLinesAndEightBitTextArriveAsAValidMessage) {
  // Berlin is one hour ahead of UTC in November, so the header carries 23:13:20 +0100 while the
  // parser is expected to report 22:13:20+00:00. That checks the offset along with the clock time.
  cvd::testing::ScopedEnv tz("TZ", "Europe/Berlin");
  // localtime_r need not look at TZ again by itself, so the new zone is loaded here.
  tzset();
  AiosmtpdPeer peer("127.0.0.1", 0);
  SmtpOptions options{.port = peer.port(), .timeout = std::chrono::seconds(10), .clock = [] {
                        return std::time_t{1700000000};
                      }};
  const std::string longLine = "Interfaces: " + std::string(1988, 'x');  // 2,000 characters
  // The literal is split after \xB0 because a hex escape takes in all hex digits that follow, and
  // the "C" would become part of it.
  const std::string eightBit =
      "St\xC3\xB6rung: Temperatur 71 \xC2\xB0"
      "C \xE2\x80\x94 Geh\xC3\xA4use";
  // The subject has 6 + 2 + 40 + 3 = 51 octets, more than the 45 of one encoded word. It therefore
  // travels as two folded words, 45 and 6 octets, and must be joined again without a gap.
  MailMessage mail{.from = "rx@example.org",
                   .to = "ops@example.org",
                   .body = longLine + "\n" + eightBit,
                   .server = "127.0.0.1",
                   .subject = "Alarm \xC3\xBC" + std::string(40, 'z') + "\xE2\x82\xAC"};
  ASSERT_EQ(SendMail(mail, options), kMailSent);
  // 2,000 characters fold into lines of 998, 998 and 4.
  const std::string folded = longLine.substr(0, 998) + "\n" + longLine.substr(998, 998) + "\n" +
                             longLine.substr(1996) + "\n";
  EXPECT_EQ(AsParsed(peer.data(1)),
            "defects: 0 \n"
            "subject: " +
                mail.subject +
                "\n"
                "to: ops@example.org\n"
                "from: rx@example.org\n"
                "date: 2023-11-14T22:13:20+00:00\n"
                "type: text/plain utf-8\n"
                "body:\n" +
                folded + eightBit + "\n\n");
  tzset();
}

// The connection and the greeting succeed here, so the refusal must be reported as
// kMailExchangeFailed and not as kMailNotConnected.
TEST(AiosmtpdTest, RefusedRecipientIsAnExchangeFailure) {
  AiosmtpdPeer peer("127.0.0.1", 0);
  SmtpOptions options{.port = peer.port(), .timeout = std::chrono::seconds(10)};
  MailMessage mail{.from = "rx@example.org",
                   .to = "ops@refused.test",
                   .body = "x",
                   .server = "127.0.0.1",
                   .subject = "s"};
  EXPECT_EQ(SendMail(mail, options), kMailExchangeFailed);
}

// The library as the receiver loads it, on the fixed port 25 of a network of its own.
class MailExportsTest : public ::testing::Test {
 protected:
  using SendFn = int (*)(const char*, const char*, const char*, const char*, const char*);

  void SetUp() override {
    // RTLD_NOW resolves the functions at load, so a missing one fails here and not in the middle
    // of a test. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded
    // later.
    library_ = dlopen(CVD_MAIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    send_ = reinterpret_cast<SendFn>(dlsym(library_, "fnSendQwMail"));
    test_ = reinterpret_cast<SendFn>(dlsym(library_, "fnTestMail"));
    ASSERT_NE(send_, nullptr);
    ASSERT_NE(test_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the handle may still be null.
    if (library_ != nullptr) dlclose(library_);
  }

  void* library_ = nullptr;
  SendFn send_ = nullptr;
  SendFn test_ = nullptr;
};

TEST_F(MailExportsTest, SendAndTestOnPort25) {
  // Hosts where such a network cannot be set up skip the test and report the reason.
  if (auto why = cvd::testing::VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  cvd::testing::VethNetwork network({});
  AiosmtpdPeer peer("127.0.0.1", 25, {"/usr/sbin/ip", "netns", "exec", network.station()});
  ASSERT_EQ(peer.port(), 25);
  // Taken before the first send: it is the earliest second the Date header can show.
  std::time_t before = std::time(nullptr);
  int sent = 0, byName = 0, unknown = 0, tested = 0, nobody = 0;
  cvd::testing::VethNetwork::RunIn(network.station(), [&] {
    sent = send_("rx@example.org", "ops@example.org", "Link down", "127.0.0.1", "Trap");
    byName = send_("rx@example.org", "ops@example.org", "by name", "localhost", "Trap");
    // Nothing answers a name lookup inside this network.
    unknown = send_("rx@example.org", "ops@example.org", "x", "mail.example.invalid", "Trap");
    // The test call is given a server and nulls for the other arguments, and must still succeed.
    tested = test_(nullptr, nullptr, nullptr, "127.0.0.1", nullptr);
    nobody = test_(nullptr, nullptr, nullptr, "127.0.0.2", nullptr);
  });
  EXPECT_EQ(sent, kMailSent);
  EXPECT_EQ(byName, kMailSent);
  EXPECT_EQ(unknown, kMailNotConnected);
  EXPECT_EQ(tested, kMailSent);
  EXPECT_EQ(nobody, kMailNotConnected);

  std::string data = peer.data(1);
  // The exported function takes no clock, so the Date line is cut off and checked separately, and
  // the rest is compared exactly.
  const std::size_t dateEnd = data.find("\r\n");
  ASSERT_NE(dateEnd, std::string::npos);
  EXPECT_EQ(data.substr(0, 6), "Date: ");
  EXPECT_EQ(data.substr(dateEnd),
            "\r\nFrom: rx@example.org\r\nTo: ops@example.org\r\nSubject: Trap\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 7bit\r\nX-Mailer: <Corvida Mailer>\r\n\r\n"
            "Link down\r\n\r\n");
  // The date is the local time of the call.
  std::string date = data.substr(6, dateEnd - 6);
  bool matches = false;
  // Tries each second from before the first send up to now, since the send may have crossed into a
  // later one. If it happened one second after `before`, the second pass matches.
  for (std::time_t at = before; at <= std::time(nullptr) && !matches; ++at) {
    matches = date == FormatMailDate(at);
  }
  EXPECT_TRUE(matches) << date;
  EXPECT_NE(peer.data(2).find("\r\n\r\nby name\r\n\r\n"), std::string::npos);
}

TEST_F(MailExportsTest, ExportsOnlyThePlainNames) {
  EXPECT_NE(dlsym(library_, "fnGetDefaultMailSettings"), nullptr);
  // The registry and mail classes linked inside stay hidden.
  EXPECT_EQ(dlsym(library_, "_ZN3cvd3reg8Registry7MachineEv"), nullptr);
  // dlsym on a handle also searches the libraries it depends on, so null means the name is visible
  // in none of them.
  EXPECT_EQ(
      dlsym(library_, "_ZN3cvd4mail12ResolveServerESt17basic_string_viewIcSt11char_traitsIcEE"),
      nullptr);
}

}  // namespace
}  // namespace cvd::mail
