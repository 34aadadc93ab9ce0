// The header block and the message text as they go over the wire.
#include "libs/mail/mail_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "testsupport/temp_dir.h"

namespace cvd::mail {
namespace {

struct BodyCase {
  const char* name;
  std::string body;
  std::string sent;
};
void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class MessageTextTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(MessageTextTest, EndsLinesWithCrLfAndDoublesLeadingPeriods) {
  EXPECT_EQ(PrepareMessageText(GetParam().body), GetParam().sent);
}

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
        BodyCase{"PeriodInsideLineKept", "a.b\r\n", "a.b\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailHeaderTest, HoldsDateSenderRecipientTwiceSubjectAndMailer) {
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  std::time_t at = 1700000000;  // Tue Nov 14 22:13:20 2023 UTC
  EXPECT_EQ(FormatHeaderBlock(at, "rx@example.org", "ops@example.org", "Link down"),
            "Date: Tue Nov 14 22:13:20 2023 Local Time\r\n"
            "From: rx@example.org\r\n"
            "To: ops@example.org <ops@example.org>\r\n"
            "Subject: Link down\r\n"
            "X-Mailer: <Corvida Mailer>\r\n"
            "\r\n");
}

TEST(MailHeaderTest, DayOfMonthIsPaddedAsCtimeWritesIt) {
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  std::string header = FormatHeaderBlock(1699142400, "a", "b", "c");  // 5 Nov 2023 00:00 UTC
  EXPECT_EQ(header.substr(0, 41), "Date: Sun Nov  5 00:00:00 2023 Local Time");
}

TEST(MailHeaderTest, LineBreaksAreFoundAndBlanked) {
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_TRUE(HasLineBreak("a\nb"));
  EXPECT_FALSE(HasLineBreak("a b"));
  EXPECT_EQ(BlankLineBreaks("Down\r\nBcc: x@y\n"), "Down  Bcc: x@y ");
}

}  // namespace
}  // namespace cvd::mail
