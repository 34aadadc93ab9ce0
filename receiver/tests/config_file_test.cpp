// trapsink.ini: which lines the reader takes, which fields it leaves alone, and the exact bytes
// of the writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "receiver/core/config_file.h"
#include "testsupport/temp_dir.h"

namespace cvd::receiver {
namespace {

using ::testing::HasSubstr;

// Runs the reader and writer of trapsink.ini on files in a temporary folder and compares records,
// statuses, log text and bytes. Read stores a text as the file and loads it into the fixture's
// record, and a table of cases repeats this with different texts and preset fields. Fields already
// filled can win over the file, so a record has to be reset before it is used for another read.
// The same full text serves as input of the read test and as expected output of the write test,
// which ties both directions together.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfig(record_);
    // The log lies in the test's own folder, where the tests for failures read it back.
    log_.setFile(dir_ / "trapsinklog.txt");
  }
  int Read(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader opens the file. Binary mode keeps the line ends as given.
    std::ofstream(dir_ / "trapsink.ini", std::ios::binary) << text;
    return ReadConfigFile(dir_.path().c_str(), record_, log_);
  }

  cvd::testing::TempDir dir_;
  QwrxConfig record_;
  ReceiverLog log_;
};

// One case: the file, what the setters put in first, and what the read gives.
struct ReadCase {
  const char* name;
  const char* file;
  // May be empty, which means that the read starts from a freshly reset record.
  std::function<void(QwrxConfig&)> setters;
  int status;
  // Called without a test for empty, so each case has to supply it.
  std::function<void(const QwrxConfig&)> check;
};

// The writer must produce exactly this text, so a change to the key order, the spacing or the
// blank lines here also changes what the write test demands.
const char kFullSection[] =
    "[Product]\nprod_name = Kestrion\nprod_ver = 4.1\n[End]\n\n[TrapSink]\ntraps_port = 162\n"
    "syslog_port = 0\nport = 32001\ndbname = cvddb\ntraplog_days_to_keep = 30\n"
    "evtlog_days_to_keep = 10\napplog_days_to_keep = 3\ntraplog_ackfreq_hrs = 24\n"
    "evtlog_ackfreq_hrs = 6\nqww_agent_ping_min = 15\nlogsize = 64\ndebug = 3\nqww = 0\n"
    "kxw = 1\nsyslog = 0\nviewer_allow = 192.0.2.7,192.0.2.8\n[End]\n\n";

TEST_F(ConfigFileTest, ReadsTheKeysByTheirRule) {
  const std::vector<ReadCase> cases = {
      {"every key", kFullSection, nullptr, kStatusSuccess,
       [](const QwrxConfig& c) {
         // The names traps_port and syslog_port also contain "port", but must not end up in
         // viewerPort: 162 goes to trapsPort and 32001 to viewerPort.
         EXPECT_EQ(c.trapsPort, 162);
         EXPECT_EQ(c.viewerPort, 32001);
         EXPECT_STREQ(c.dbName, "cvddb");
         EXPECT_EQ(c.trapDaysToKeep, 30);
         EXPECT_EQ(c.eventDaysToKeep, 10);
         EXPECT_EQ(c.appDaysToKeep, 3);
         EXPECT_EQ(c.trapAckHours, 24);
         EXPECT_EQ(c.eventAckHours, 6);
         EXPECT_EQ(c.agentPingMinutes, 15);
         EXPECT_EQ(c.logSizeKb, 64);
         EXPECT_EQ(c.debugLevel, 3);
         EXPECT_EQ(c.qww, 0);
         EXPECT_EQ(c.kxw, 1);
         EXPECT_EQ(c.syslog, 0);
         EXPECT_STREQ(c.viewerAllow, "192.0.2.7,192.0.2.8");
         EXPECT_STREQ(c.prodName, "");  // the product section is never read back
       }},
      {"no section: no defaults, incomplete", "[Product]\nprod_name = x\n[End]\n", nullptr,
       kStatusConfigIncomplete,
       [](const QwrxConfig& c) {
         // Without a [TrapSink] section the fields keep their reset value 0 instead of getting the
         // defaults 7 and 4.
         EXPECT_EQ(c.trapDaysToKeep, 0);
         EXPECT_EQ(c.logSizeKb, 0);
       }},
      {"defaults after the section", "[TrapSink]\ntraps_port = 162\ndbname = cvddb\n[End]\n",
       nullptr, kStatusSuccess,
       [](const QwrxConfig& c) {
         // The file names none of these keys, so the values come from the defaults filled in after
         // the section. The ping interval has no default and stays 0.
         EXPECT_EQ(c.trapDaysToKeep, 7);
         EXPECT_EQ(c.eventDaysToKeep, 7);
         EXPECT_EQ(c.appDaysToKeep, 7);
         EXPECT_EQ(c.trapAckHours, 12);
         EXPECT_EQ(c.eventAckHours, 12);
         EXPECT_EQ(c.logSizeKb, 4);
         EXPECT_EQ(c.agentPingMinutes, 0);
       }},
      {"end of file inside the section", "[TrapSink]\ntraps_port = 162\ndbname = cvddb\n", nullptr,
       kStatusSuccess, [](const QwrxConfig& c) { EXPECT_EQ(c.logSizeKb, 4); }},
      {"setters win over the file", kFullSection,
       [](QwrxConfig& c) {
         // Each preset differs from the file's value, such as 2162 against 162, so the check can
         // tell which of the two won.
         c.trapsPort = 2162;
         CopyField(c.dbName, "otherdb");
         c.debugLevel = 1;
         c.logSizeKb = 8;
         c.qww = 1;
         c.syslog = 1;
       },
       kStatusSuccess,
       [](const QwrxConfig& c) {
         EXPECT_EQ(c.trapsPort, 2162);
         EXPECT_STREQ(c.dbName, "otherdb");
         EXPECT_EQ(c.debugLevel, 1);
         EXPECT_EQ(c.logSizeKb, 8);
         EXPECT_EQ(c.qww, 0);  // the file's flags win over the setters
         EXPECT_EQ(c.syslog, 0);
       }},
      {"a dbname holding port is a port line",
       "[TrapSink]\ntraps_port = 162\nport = 5\ndbname = report\n[End]\n", nullptr,
       kStatusConfigIncomplete,
       [](const QwrxConfig& c) {
         // The line "dbname = report" contains "port" and is taken for a port line. The database
         // name therefore stays empty, which makes the configuration incomplete, and viewerPort
         // keeps the 5 read before.
         EXPECT_EQ(c.viewerPort, 5);
         EXPECT_STREQ(c.dbName, "");
         EXPECT_EQ(c.trapsPort, 162);
       }},
      {"a value is its first word", "[TrapSink]\ntraps_port = 162\ndbname = \tevent data\n[End]\n",
       nullptr, kStatusSuccess, [](const QwrxConfig& c) { EXPECT_STREQ(c.dbName, "event"); }},
      {"a last line without a line feed is not used",
       "[TrapSink]\ntraps_port = 162\ndbname = cvddb\nsyslog = 0", nullptr, kStatusSuccess,
       [](const QwrxConfig& c) { EXPECT_EQ(c.syslog, 1); }},
      {"lines after [End] are not read", "[TrapSink]\ndbname = cvddb\n[End]\ntraps_port = 162\n",
       nullptr, kStatusConfigIncomplete, [](const QwrxConfig& c) { EXPECT_EQ(c.trapsPort, 0); }},
      {"a flag of any other number is on",
       "[TrapSink]\ntraps_port = 162\ndbname = cvddb\nkxw = 0\nqww = 7\n[End]\n", nullptr,
       kStatusSuccess,
       [](const QwrxConfig& c) {
         EXPECT_EQ(c.kxw, 0);
         // The 7 in the file is stored as 1, not as the number itself.
         EXPECT_EQ(c.qww, 1);
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset, values left by the previous case would count as preset and win over the
    // file.
    ResetConfig(record_);
    // Calling an empty std::function throws, hence the test.
    if (c.setters) c.setters(record_);
    EXPECT_EQ(Read(c.file), c.status);
    c.check(record_);
  }
}

TEST_F(ConfigFileTest, SetsTheLogLevelFromTheRecord) {
  ASSERT_EQ(Read(kFullSection), kStatusSuccess);
  // Nothing here sets the level directly: the 3 comes from "debug = 3" through the read.
  EXPECT_EQ(log_.level(), 3);
}

TEST_F(ConfigFileTest, MissingFileIsLoggedAndUnavailable) {
  // The folder exists but no trapsink.ini was put into it.
  EXPECT_EQ(ReadConfigFile(dir_.path().c_str(), record_, log_), kStatusUnavailable);
  // The pattern has to match the whole log, so exactly one entry may be there. The time and the
  // line number vary and are matched by form only; the line breaks inside the raw string are part
  // of the pattern.
  EXPECT_THAT(ReadFile(dir_ / "trapsinklog.txt"), ::testing::MatchesRegex(R"(\[[0-9/]{8} [0-9:]{8}\]
\[TRAPSINK\] Line [0-9]+::Config file not accessible\.
)"));
}

// The record gets no value for kxw here, so the "kxw = 1" of the expected text has to come out
// without the test setting it.
TEST_F(ConfigFileTest, WritesTheRecordByteForByteAndReadsItBack) {
  CopyField(record_.prodName, "Kestrion");
  CopyField(record_.prodVer, "4.1");
  CopyField(record_.dbName, "cvddb");
  record_.trapsPort = 162;
  record_.viewerPort = 32001;
  record_.trapDaysToKeep = 30;
  record_.eventDaysToKeep = 10;
  record_.appDaysToKeep = 3;
  record_.trapAckHours = 24;
  record_.eventAckHours = 6;
  record_.agentPingMinutes = 15;
  record_.logSizeKb = 64;
  record_.debugLevel = 3;
  record_.qww = 0;
  record_.syslog = 0;
  CopyField(record_.viewerAllow, "192.0.2.7,192.0.2.8");
  // Neither of the two levels exists yet, so the writer has to create both.
  std::filesystem::path folder = dir_ / "new" / "folder";
  ASSERT_EQ(WriteConfigFile(folder.c_str(), record_, log_), kStatusSuccess);
  // Writing also changes the record: it now holds the folder as its install directory.
  EXPECT_STREQ(record_.installDir, folder.c_str());
  EXPECT_EQ(ReadFile(folder / "trapsink.ini"), kFullSection);

  // A fresh record is needed, since record_ already holds these values and would pass the checks
  // whatever the file said.
  QwrxConfig back;
  ResetConfig(back);
  ASSERT_EQ(ReadConfigFile(folder.c_str(), back, log_), kStatusSuccess);
  EXPECT_EQ(back.trapsPort, 162);
  EXPECT_EQ(back.logSizeKb, 64);
  EXPECT_EQ(back.qww, 0);
  EXPECT_STREQ(back.viewerAllow, "192.0.2.7,192.0.2.8");
}

TEST_F(ConfigFileTest, WriteIntoAFolderThatCannotBeMadeFails) {
  // A regular file stands where a parent folder would be needed, so creating "sub" below it cannot
  // succeed, whatever rights the test runs with.
  std::ofstream(dir_ / "plain") << "x";
  std::filesystem::path folder = dir_ / "plain" / "sub";
  EXPECT_EQ(WriteConfigFile(folder.c_str(), record_, log_), kStatusUnavailable);
  EXPECT_THAT(ReadFile(dir_ / "trapsinklog.txt"), HasSubstr("::File not accessible.\n"));
}

}  // namespace
}  // namespace cvd::receiver
