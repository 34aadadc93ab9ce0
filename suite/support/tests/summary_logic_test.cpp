// The summary step: the log-file lists, the report file and the mail text against golden files
// byte for byte, a Save that cannot write, and what E-mail hands over.
#include "suite/support/summary_logic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "suite/common/computer_name.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/recording_prompt.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::support {
namespace {

using ui::Icon;

// Binary mode keeps the line ends as they are, which the comparisons depend on. A file that cannot
// be opened gives an empty string, so a missing golden file shows up as a mismatch.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A golden file with the log folder of this run put in.
std::string Golden(const char* name, const std::string& logs) {
  std::string text = ReadFile(std::filesystem::path(GOLDEN_DIR) / name);
  // Each round searches from the start again, so the loop ends only because the folder put in does
  // not itself contain the marker. The 6 is the length of @LOGS@: with /tmp/x/logs, "@LOGS@/a"
  // becomes "/tmp/x/logs/a".
  for (std::size_t at; (at = text.find("@LOGS@")) != std::string::npos;) text.replace(at, 6, logs);
  return text;
}

// Keeps a copy of each report before it answers, so sent also holds the reports whose hand-over is
// then said to have failed.
class RecordingMailer : public ReportMailer {
 public:
  MailOutcome send(const MailReport& report) override {
    sent.push_back(report);
    MailOutcome outcome;
    outcome.route = works ? MailOutcome::Route::Composer : MailOutcome::Route::NoRoute;
    return outcome;
  }
  // Set to false, this makes every hand-over end with NoRoute.
  bool works = true;
  std::vector<MailReport> sent;
};

class SummaryTest : public ::testing::Test {
 protected:
  // Also called by hand between the golden-file cases, so it has to stand being run twice: the
  // files are written anew, and create_directory accepts a folder that is already there.
  void SetUp() override {
    std::ofstream(dir_.path() / "os-release") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    std::ofstream(dir_.path() / "meminfo") << "MemTotal: 2097152 kB\n";
    std::filesystem::create_directory(logs_);
    ReportFields& r = state_.report;
    r.gUserName = "Ann Lee";
    r.gUserEmail = "ann@example.org";
    r.gProblemSeverity = "High";
    r.gProblemTitle = "Traps lost";
    r.gProblemDescr = "No traps since noon";
    r.gLogFilePath = logs_.string();
  }
  void touch(const std::string& name) {
    // The name may contain a subfolder, such as Agent/qwalog.txt. For a plain name the parent is
    // logs_ itself, which already exists.
    std::filesystem::create_directories((logs_ / name).parent_path());
    std::ofstream(logs_ / name) << "log\n";
  }
  // What the window shows, with the facts that differ between machines fixed.
  SummaryValues load() {
    // Only the values are overwritten, after the real load, so the rest still comes from state_
    // and the files of facts_.
    SummaryValues values = logic_.load();
    values.servicePack = "6.1.0-test";
    values.freeDisk = "5146 MB";
    return values;
  }

  // Declared first because logs_ and facts_ build their paths from it.
  cvd::testing::TempDir dir_;
  std::filesystem::path logs_ = dir_.path() / "logs";
  WizardState state_;
  // Only paths are handed over here. The files behind them are written in SetUp, before a test
  // calls load().
  SystemFacts facts_{{.osRelease = dir_.path() / "os-release",
                      .meminfo = dir_.path() / "meminfo",
                      .disk = {},
                      .odbcFolder = dir_.path()}};
  ui::testing::ScriptedPrompt prompt_;
  RecordingMailer mailer_;
  // Declared last, after everything it is built from. It sees later changes to state_, which is
  // how the tests switch products without building it again.
  SummaryLogic logic_{state_, facts_, prompt_, mailer_, "support@example.org"};
};

TEST_F(SummaryTest, LogFileLists) {
  // All files are made once, before the cases, so each case also shows that files of other
  // products stay off its list: trapsinklog.txt exists throughout, yet SNMP does not name it.
  touch("YqsServ.LOG");
  touch("mymibs.err");
  touch("trapsinklog.txt");
  touch("Agent/qwalog.txt");
  // The folder is named after the machine the test runs on, so the expected entries are built from
  // the same name.
  std::string host = suite::getLocalComputerName();
  touch(host + "/yqwfslog.txt");
  touch("yqwservlog.txt");
  struct Case {
    const char* product;
    bool event, trap;
    bool noFolder;
    const char* shownFolder;  // nullptr: the log folder
    // Compared in order. A file the product should have but the folder lacks keeps its place in
    // the list, with " Missing !" after its name.
    std::vector<std::string> entries;
  } cases[] = {
      {"Tidemark? for SNMP",
       false,
       false,
       false,
       nullptr,
       {"YqsServ.LOG", "snmpapilog.txt Missing !", "mymibs.err"}},
      {"Tidemark? for SNMP", false, false, true, "None", {"Nil"}},
      {"Marlowen for Windows",
       true,
       false,
       false,
       nullptr,
       {"QWMInstlog.txt Missing !", "trapsinklog.txt", "Agent/qwalog.txt"}},
      {"Marlowen for Windows",
       false,
       true,
       false,
       nullptr,
       {"kxmInstlog.txt Missing !", "trapsinklog.txt"}},
      {"Marlowen for Windows", false, false, false, nullptr, {}},
      {"Tidemark? for Windows",
       false,
       false,
       false,
       nullptr,
       {"yqwservlog.txt", "YqwInstlog.txt Missing !", host + "/yqwfslog.txt",
        host + "/yqwreglog.txt Missing !"}},
      {"Kestrion", false, true, false, "None", {"Nil"}},
      {"Belvanto", false, false, false, "None", {"Nil"}},
      {"Corvida", false, false, false, "None", {"Nil"}},
      {"Others", false, false, false, "None", {"Nil"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    ReportFields& r = state_.report;
    // The cases share one state_, so each round sets every field that the list depends on.
    r.gSelectedProduct = c.product;
    r.gEventManagerComponent = c.event;
    r.gTrapManagerComponent = c.trap;
    // Kestrion, Belvanto, Corvida and Others are given the real folder here as well, and still
    // have to show None and Nil.
    r.gLogFilePath = c.noFolder ? "None" : logs_.string();
    SummaryValues values = load();
    EXPECT_EQ(values.logFilePath, c.shownFolder ? c.shownFolder : logs_.string());
    EXPECT_EQ(values.logFiles, c.entries);
  }
}

TEST_F(SummaryTest, ReportFileAndMailMatchTheGoldenFiles) {
  // Two of the three files the SNMP list names. The third, snmpapilog.txt, is reported as missing
  // and must not be among the attachments.
  touch("YqsServ.LOG");
  touch("mymibs.err");
  struct Case {
    const char* what;
    std::function<void(ReportFields&)> setUp;
    // Runs after load(), as a user's changes in the window would.
    std::function<void(SummaryValues&)> edit;
    const char *reportFile, *mailFile;
    std::vector<std::string> attached;
  } cases[] = {
      {"log files, one missing",
       [](ReportFields& r) {
         r.gSelectedProduct = r.gProductName = "Tidemark? for SNMP";
         r.gProductVersion = " - ";
         r.gUserPhone = "555-0100";
       },
       [](SummaryValues&) {},
       "report-snmp.txt",
       "mail-snmp.txt",
       {"YqsServ.LOG", "mymibs.err"}},
      {"a log folder without files to offer",
       [](ReportFields& r) {
         r.gSelectedProduct = "Marlowen for Windows";
         r.gProductName = "Marlowen for Windows  (Marlowen)";
         r.gProductVersion = " - ";
       },
       [](SummaryValues&) {},
       "report-marlowen.txt",
       "mail-marlowen.txt",
       {}},
      {"no log folder, a description edited in the summary",
       [](ReportFields& r) {
         r.gSelectedProduct = "Kestrion";
         r.gProductName = "Kestrion  (Viewer) ";
         r.gProductVersion = "6.1";
         r.gTrapManagerComponent = true;
       },
       // A description of two lines, as the summary's box gives them, with a bare line feed.
       [](SummaryValues& v) { v.problemDescr = "Edited in the summary\nwith a second line"; },
       "report-kestrion.txt",
       "mail-kestrion.txt",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = {};
    // The reset has emptied the user's details too, so they are filled in again before the case
    // adds its product.
    SetUp();
    c.setUp(state_.report);
    SummaryValues values = load();
    c.edit(values);

    // Every case saves under the same name, so from the second on Save has to replace an existing
    // file completely: leftover bytes would break the comparison.
    std::filesystem::path file = dir_.path() / "report.txt";
    prompt_.expect({kSupportTitle,
                    "The problem report has been saved to 'report.txt' file. Please send an "
                    "E-mail attaching this file along with the Log Files."});
    EXPECT_TRUE(logic_.save(values, file));
    prompt_.verify();
    const std::string written = ReadFile(file);
    EXPECT_EQ(written, Golden(c.reportFile, logs_.string()));
    // Every line of the file ends with CR LF, those inside the description too.
    for (std::size_t at = written.find('\n'); at != std::string::npos;
         at = written.find('\n', at + 1))
      EXPECT_TRUE(at > 0 && written[at - 1] == '\r') << "bare line feed at " << at;
    EXPECT_EQ(state_.report.gProblemTitle, "");

    // Save has just emptied the stored title, so it is put back before the same values go out by
    // mail.
    state_.report.gProblemTitle = "Traps lost";
    // Drops the mail of the case before, so that the count of one and sent[0] belong to this case.
    mailer_.sent.clear();
    EXPECT_TRUE(logic_.email(values));
    ASSERT_EQ(mailer_.sent.size(), 1u);
    const MailReport& mail = mailer_.sent[0];
    std::string body = Golden(c.mailFile, logs_.string());
    // The mail text is followed by two more line ends, which the golden file does not contain.
    EXPECT_EQ(mail.body, body + "\r\n\r\n");
    EXPECT_EQ(mail.to, "support@example.org");
    EXPECT_EQ(mail.subject, "Traps lost");
    std::vector<std::filesystem::path> attached;
    for (const auto& name : c.attached) attached.push_back(logs_ / name);
    EXPECT_EQ(mail.attachments, attached);
    EXPECT_EQ(state_.report.gMailBody, "");
  }
}

TEST_F(SummaryTest, ASaveThatCannotWriteSaysSoAndKeepsTheWindow) {
  state_.report.gSelectedProduct = "Kestrion";
  SummaryValues values = load();
  // A folder that is missing, and one that takes no files even from root.
  struct Case {
    std::filesystem::path file;
    // With nullptr only the start of the message is compared, not the system's reason.
    const char* reason;
  } cases[] = {{dir_.path() / "missing" / "report.txt", "No such file or directory"},
               {"/proc/report.txt", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The full text is not known for every case, so the box is recorded and checked in parts
    // instead of being expected beforehand. That takes a logic object of its own, as logic_ is
    // tied to prompt_.
    ui::testing::RecordingPrompt boxes;
    SummaryLogic logic(state_, facts_, boxes, mailer_, "support@example.org");
    EXPECT_FALSE(logic.save(values, c.file));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kSupportTitle);
    EXPECT_EQ(boxes.shown[0].icon, Icon::Warning);
    const std::string& shown = boxes.shown[0].text;
    std::string start = "The problem report could not be saved to '" + c.file.string() + "': ";
    EXPECT_EQ(shown.substr(0, start.size()), start);
    if (c.reason) {
      EXPECT_EQ(shown.substr(start.size()), std::string(c.reason) + ".");
    }
    // A failed Save must not leave an empty or partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(c.file));
    // Nothing of the report is lost.
    EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");
    EXPECT_EQ(state_.report.gProblemDescr, "No traps since noon");
  }
  // A cancelled dialog writes nothing and shows nothing.
  EXPECT_FALSE(logic_.save(values, {}));
}

TEST_F(SummaryTest, MailThatCannotBeHandedOverKeepsTheWindow) {
  state_.report.gSelectedProduct = "Kestrion";
  mailer_.works = false;
  // The outcome carries nothing but its route, so the box shows the bare message with no reason
  // added.
  prompt_.expect({kSupportTitle, kMailClientMissing, Icon::Information});
  EXPECT_FALSE(logic_.email(load()));
  prompt_.verify();
  EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");
}

}  // namespace
}  // namespace cvd::support
