// The header block and the message text as they go over the wire.
#include "libs/mail/mail_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "testsupport/temp_dir.h"

namespace cvd::mail {
namespace {

// Compares the output of the mail text functions with exact strings, so no server is involved.
// Each BodyCase pairs a body with the octets expected for it, and one parameterized test runs
// PrepareMessageText on each pair. The header tests then take the header block, the date, the
// subject and the line-break checks in turn. Dates depend on the local zone, so those tests set TZ
// and call tzset before they format a fixed time.
struct BodyCase {
  const char* name;
  std::string body;
  std::string sent;
};
// GoogleTest finds this overload through the argument's namespace, so a failure prints the short
// name and not a body of 2000 octets.
void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class MessageTextTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(MessageTextTest, EndsLinesWithCrLfAndDoublesLeadingPeriods) {
  EXPECT_EQ(PrepareMessageText(GetParam().body), GetParam().sent);
}

// A period is doubled before the line length is counted: "." and 998 x become 1000 octets, cut
// after ".." and 996 x, which leaves "xx". After 997 x only one octet is left in the line, too few
// for the two-octet character, so it moves whole to the next line. The case names become part of
// the test names and so hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageTextTest,
    ::testing::Values(
        BodyCase{"OneLineWithoutLineEnd", "Link down", "Link down\r\n"},
        BodyCase{"EndsWithCrLf", "a\r\nb\r\n", "a\r\nb\r\n"}, BodyCase{"Empty", "", "\r\n"},
        BodyCase{"BareLfAndBareCr", "one\ntwo\rthree\r\n\nfive",
                 "one\r\ntwo\r\nthree\r\n\r\nfive\r\n"},
        BodyCase{"CrCrLfIsTwoLineEnds", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        BodyCase{"FirstLineStartsWithPeriod", ".hidden\r\nx", "..hidden\r\nx\r\n"},
        BodyCase{"SinglePeriodLine", ".\r\n", "..\r\n"},
        // A bare LF before a period would otherwise end the DATA text early at the server.
        BodyCase{"PeriodAfterBareLf", "text\n.\nmore", "text\r\n..\r\nmore\r\n"},
        BodyCase{"PeriodInsideLineKept", "a.b\r\n", "a.b\r\n"},
        // Lines over 998 octets are folded; a fold never splits a UTF-8 character and a folded
        // part that begins with a period is made transparent too.
        BodyCase{"LineOf998Kept", std::string(998, 'x'), std::string(998, 'x') + "\r\n"},
        BodyCase{"LineOf2000Folded", std::string(2000, 'x'),
                 std::string(998, 'x') + "\r\n" + std::string(998, 'x') + "\r\n" +
                     std::string(4, 'x') + "\r\n"},
        BodyCase{"FoldBeforeASplitCharacter", std::string(997, 'x') + "\xC3\xA9z",
                 std::string(997, 'x') + "\r\n\xC3\xA9z\r\n"},
        BodyCase{"FoldedPartStartingWithPeriod", std::string(998, 'x') + ".y",
                 std::string(998, 'x') + "\r\n..y\r\n"},
        BodyCase{"StuffedPeriodCountsInTheLine", "." + std::string(998, 'x'),
                 ".." + std::string(996, 'x') + "\r\nxx\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailHeaderTest, HoldsDateAddressesSubjectMimeHeadersAndMailer) {
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  std::time_t at = 1700000000;  // Tue Nov 14 22:13:20 2023 UTC
  const std::string rest =
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n";
  // The last argument selects the transfer encoding: false gives 7bit, and the call below that
  // leaves it out gives 8bit.
  EXPECT_EQ(FormatHeaderBlock(at, "rx@example.org", "ops@example.org", "Link down", false),
            "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"
            "From: rx@example.org\r\n"
            "To: ops@example.org\r\n"
            "Subject: Link down\r\n" +
                rest +
                "Content-Transfer-Encoding: 7bit\r\n"
                "X-Mailer: <Corvida Mailer>\r\n"
                "\r\n");
  std::string eightBit = FormatHeaderBlock(at, "a@b", "c@d", "x");
  EXPECT_NE(eightBit.find("\r\nContent-Transfer-Encoding: 8bit\r\n"), std::string::npos);
}

TEST(MailHeaderTest, DateIsRfc5322LocalTimeWithItsOffset) {
  struct DateCase {
    const char* zone;
    std::time_t at;
    const char* text;
  };
  // St. John's is 3 h 30 min behind UTC, so 22:13:20 becomes 18:43:20. In Kolkata the last second
  // of 1999 in UTC already falls on 1 January 2000.
  const DateCase cases[] = {
      {"UTC", 1699142400, "Sun, 05 Nov 2023 00:00:00 +0000"},
      {"Europe/Berlin", 1700000000, "Tue, 14 Nov 2023 23:13:20 +0100"},
      {"America/St_Johns", 1700000000, "Tue, 14 Nov 2023 18:43:20 -0330"},
      {"Asia/Kolkata", 946684799, "Sat, 01 Jan 2000 05:29:59 +0530"},
  };
  for (const DateCase& c : cases) {
    cvd::testing::ScopedEnv tz("TZ", c.zone);
    tzset();
    EXPECT_EQ(FormatMailDate(c.at), c.text) << c.zone;
  }
  tzset();
}

TEST(MailHeaderTest, SubjectsBeyondAsciiAreEncodedWords) {
  EXPECT_EQ(EncodeSubject("Link down on 192.0.2.7"), "Link down on 192.0.2.7");
  EXPECT_EQ(EncodeSubject("St\xC3\xB6rung"), "=?UTF-8?B?U3TDtnJ1bmc=?=");
  // 30 two-octet characters: 22 fit in the first word's 45 octets, none is split.
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xA4";
  std::string encoded = EncodeSubject(umlauts);
  std::size_t fold = encoded.find("\r\n ");
  ASSERT_NE(fold, std::string::npos);
  EXPECT_EQ(encoded.find("\r\n ", fold + 1), std::string::npos);
  // 22 characters are 44 octets, or 60 in Base64; with the 10 before and the 2 after them the word
  // is 72 long. The other 8 characters give 36. The 3 subtracted below are CR, LF and the space.
  EXPECT_LE(fold, 75u);
  EXPECT_LE(encoded.size() - fold - 3, 75u);
  EXPECT_EQ(encoded.substr(0, 10), "=?UTF-8?B?");
  EXPECT_EQ(encoded.substr(fold + 3, 10), "=?UTF-8?B?");
}

TEST(MailHeaderTest, LineBreaksAreFoundAndBlanked) {
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_TRUE(HasLineBreak("a\nb"));
  EXPECT_FALSE(HasLineBreak("a b"));
  // Each CR and each LF becomes one space, so "Bcc:" stays inside the value and cannot begin a
  // header line.
  EXPECT_EQ(BlankLineBreaks("Down\r\nBcc: x@y\n"), "Down  Bcc: x@y ");
  EXPECT_TRUE(FitsInPath("rx@example.org"));
  EXPECT_FALSE(FitsInPath("rx@example.org> SIZE=1"));
  EXPECT_FALSE(FitsInPath("rx@example.org\r\nDATA"));
}

}  // namespace
}  // namespace cvd::mail
