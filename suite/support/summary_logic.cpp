/*
 * Builds the problem report's summary and turns it into a file or a mail. load() copies the
 * wizard's fields and this computer's facts into a SummaryValues, which comes back to save() or
 * email() as the source of their text; both texts share DetailLines. The fields in state_.report
 * belong to the whole wizard: load() refreshes two of them, and the closing fields are cleared
 * only when save() or email() succeeds or cancel() is called. A false result leaves them in place,
 * so the user can try again.
 */
#include "suite/support/summary_logic.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "suite/common/computer_name.h"

namespace cvd::support {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kInstructionStart =
    "This is the summary information which can be saved to a file. Please mail";
constexpr const char* kInstructionEnd = " this information along with the Log Files to - ";

// Holds bare pointers, so whatever text they point to must live as long as the list that uses
// them.
struct LogFile {
  const char* subfolder;  // nullptr: in the log folder itself
  const char* name;
};

// A value as lines of the report: its line ends, whatever they were (the description's box
// gives bare line feeds), become CR LF like every other line of the file and the mail.
std::string CrLfLines(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A CR LF pair is taken as one line end, otherwise it would come out as two. "a\nb\r\nc"
      // becomes "a\r\nb\r\nc", and a lone CR also becomes CR LF.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines += kCrLf;
    } else {
      lines += text[i];
    }
  }
  return lines;
}

// The twelve "name = value" lines that the file and the mail share.
std::string DetailLines(const SummaryValues& v) {
  // The table's order is the order of the lines in the report. It points into `v`, so no value is
  // copied before CrLfLines runs.
  const std::pair<const char*, const std::string*> lines[] = {
      {"Product Name = ", &v.prodName},
      {"Product Version = ", &v.prodVersion},
      {"Operating System = ", &v.osType},
      {"Service Pack Version = ", &v.servicePack},
      {"ODBC Version = ", &v.odbcVersion},
      {"Total RAM = ", &v.totalRam},
      {"Free Disk Space = ", &v.freeDisk},
      {"Problem Title = ", &v.problemTitle},
      {"Problem Description = ", &v.problemDescr},
      {"Problem Severity = ", &v.severity},
      {"User Name = ", &v.userName},
      {"User e-Mail = ", &v.userEmail},
  };
  std::string text;
  for (const auto& [name, value] : lines) text += name + CrLfLines(*value) + kCrLf;
  // The phone number stays out of the table because an empty one is written as "None", while the
  // other values are left blank.
  text += "User Phone Number = " + (v.phone.empty() ? std::string("None") : v.phone) + kCrLf;
  return text;
}

// The numbered log-file lines; `nil` is the line for the entry "Nil".
std::string LogFileLines(const std::vector<std::string>& files, const char* nil) {
  // An empty list arises when a product is known but none of its components was chosen; it reads
  // "None", unlike the "Nil" entry.
  if (files.empty()) return std::string("None") + kCrLf;
  std::string text;
  // Numbers start at 1: the entries "YqsServ.LOG" and "mymibs.err" give "1.YqsServ.LOG" and
  // "2.mymibs.err". The "Nil" entry gets the caller's wording and no number.
  for (std::size_t i = 0; i < files.size(); ++i)
    text += (files[i] == kNoLogFiles ? std::string(nil) : std::to_string(i + 1) + "." + files[i]) +
            kCrLf;
  return text;
}

}  // namespace

// State, facts, prompt and mailer are kept as references and must outlive this object; the support
// address is its own copy.
SummaryLogic::SummaryLogic(WizardState& state, const SystemFacts& facts, ui::Prompt& prompt,
                           ReportMailer& mailer, std::string supportAddress)
    : state_(state),
      facts_(facts),
      prompt_(prompt),
      mailer_(mailer),
      supportAddress_(std::move(supportAddress)) {}

// Picks the log files by the selected product's exact name, then marks those that are not on disk.
// The folder to show goes out through `shownFolder`, which is set on every path.
std::vector<std::string> SummaryLogic::logFileList(std::string& shownFolder) const {
  const ReportFields& report = state_.report;
  const std::string& product = report.gSelectedProduct;
  // Declared outside the branch because the entries below keep computer.c_str(); the name must
  // stay alive and unchanged until the loop has built its paths.
  std::string computer;
  std::vector<LogFile> files;
  if (product == "Tidemark? for Windows") {
    computer = suite::getLocalComputerName();
    files = {{nullptr, "yqwservlog.txt"},
             {nullptr, "YqwInstlog.txt"},
             {computer.c_str(), "yqwfslog.txt"},
             {computer.c_str(), "yqwreglog.txt"}};
  } else if (product == "Marlowen for Windows") {
    // The event manager is asked first, so with both components chosen only its files are listed.
    // With neither, the list stays empty.
    if (report.gEventManagerComponent)
      files = {{nullptr, "QWMInstlog.txt"}, {nullptr, "trapsinklog.txt"}, {"Agent", "qwalog.txt"}};
    else if (report.gTrapManagerComponent)
      files = {{nullptr, "kxmInstlog.txt"}, {nullptr, "trapsinklog.txt"}};
  } else if (product == "Tidemark? for SNMP") {
    files = {{nullptr, "YqsServ.LOG"}, {nullptr, "snmpapilog.txt"}, {nullptr, "mymibs.err"}};
  } else {
    shownFolder = "None";
    return {kNoLogFiles};
  }
  shownFolder = report.gLogFilePath;
  // "None" is a marker and not a folder, so nothing is looked up on disk; save() and email() test
  // for the same word.
  if (report.gLogFilePath == "None") return {kNoLogFiles};
  std::vector<std::string> entries;
  for (const LogFile& file : files) {
    std::string entry = file.subfolder ? std::string(file.subfolder) + "/" + file.name : file.name;
    // With an error code passed in, a folder that cannot be read makes the file count as missing
    // instead of throwing.
    std::error_code error;
    bool exists =
        std::filesystem::is_regular_file(std::filesystem::path(report.gLogFilePath) / entry, error);
    // The mark becomes part of the entry's text, and email() recognises missing files by it.
    // Changing its wording means changing the search there too.
    entries.push_back(exists ? entry : entry + kMissingMark);
  }
  return entries;
}

SummaryValues SummaryLogic::load() {
  ReportFields& report = state_.report;
  SummaryValues v;
  v.prodName = report.gProductName;
  v.prodVersion = report.gProductVersion;
  v.severity = report.gProblemSeverity;
  v.userName = report.gUserName;
  v.userEmail = report.gUserEmail;
  v.phone = report.gUserPhone;
  // Must run before gServicePack is read below, because this call is what sets that field to the
  // kernel release.
  v.osType = facts_.getOSTypeInfo(report);
  v.odbcVersion = facts_.getODBCVersionInfo();
  v.totalRam = facts_.getTotalRam();
  v.instruction = std::string(kInstructionStart) + kInstructionEnd + supportAddress_;
  v.problemDescr = report.gProblemDescr;
  v.problemTitle = report.gProblemTitle;
  v.freeDisk = facts_.getFreeDiskSpace(report);
  v.servicePack = report.gServicePack;
  // Fills two values at once: the list is returned, and logFilePath is set through the argument.
  v.logFiles = logFileList(v.logFilePath);
  return v;
}

std::string SummaryLogic::reportFileText(const SummaryValues& v) const {
  std::string text = std::string("Corvida Support Center.") + kCrLf + kCrLf +
                     "PLEASE EMAIL THIS FILE ALONG WITH FOLLOWING LOG FILES TO " + supportAddress_ +
                     kCrLf + "Attached Log Files" + kCrLf + "------------------" + kCrLf +
                     "Log File Path = " + v.logFilePath + kCrLf;
  // Without a log folder the path line already says "None", so the list is left out here; the mail
  // prints its list regardless.
  if (v.logFilePath != "None") text += LogFileLines(v.logFiles, "No log files");
  return text + kCrLf + DetailLines(v);
}

std::string SummaryLogic::mailBodyText(const SummaryValues& v) {
  return std::string("Corvida Support Center.") + kCrLf + kCrLf +
         "Please review this problem report before you e-mail it. You can make changes if "
         "required" +
         kCrLf + kCrLf +
         "This E-mail may contain a list of log files attached. If you wish to send the problem "
         "report" +
         kCrLf +
         " without log files to the 'Corvida Support Center', you can remove them before you "
         "send this E-mail. " +
         kCrLf + "It is recommended that you send these log files as attachements." + kCrLf +
         kCrLf + "Problem Detail " + kCrLf + "--------------------------" + kCrLf + DetailLines(v) +
         kCrLf + "Attached Log Files" + kCrLf + "-----------------------------" + kCrLf +
         "Log File Path = " + v.logFilePath + kCrLf + LogFileLines(v.logFiles, "No log files.");
}

bool SummaryLogic::save(const SummaryValues& shown, const std::filesystem::path& file) {
  // An empty path is what the save dialog gives on cancel: no message, and the window stays open.
  if (file.empty()) return false;
  std::string name = file.filename().string();
  {
    // An existing file is replaced. The inner block closes the stream before the success message
    // asks the user to attach the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    int reason = errno;
    if (out) out << reportFileText(shown);
    // Small reports may sit in the stream's buffer until now; flushing here lets a write error,
    // such as a full disk, show before success is announced.
    if (out) out.flush();
    if (!out) {
      // The report stays on the screen, so nothing typed is lost; the user can pick
      // another folder.
      prompt_.show({kSupportTitle,
                    "The problem report could not be saved to '" + file.string() +
                        "': " + std::strerror(reason != 0 ? reason : EIO) + ".",
                    ui::Icon::Warning, ui::Buttons::Ok});
      return false;
    }
  }
  prompt_.show({kSupportTitle,
                "The problem report has been saved to '" + name +
                    "' file. Please send an E-mail attaching this file along with the Log Files.",
                ui::Icon::None, ui::Buttons::Ok});
  state_.report.clearClosingFields();
  return true;
}

bool SummaryLogic::email(const SummaryValues& shown) {
  ReportFields& report = state_.report;
  report.gMailBody = mailBodyText(shown);
  MailReport mail{supportAddress_, report.gProblemTitle, report.gMailBody + kCrLf + kCrLf, {}};
  // Only files found on disk are attached: "Nil" and entries marked missing are skipped. Entries
  // are relative to the log folder, so "Agent/qwalog.txt" is joined to it.
  if (shown.logFilePath != "None")
    for (const auto& entry : shown.logFiles)
      if (entry != kNoLogFiles && entry.find(" Missing") == std::string::npos)
        mail.attachments.push_back(std::filesystem::path(shown.logFilePath) / entry);
  const MailOutcome outcome = mailer_.send(mail);
  using Route = MailOutcome::Route;
  switch (outcome.route) {
    // The composer has the mail in front of the user, so no message is needed here.
    case Route::Composer:
      break;
    case Route::Sent: {
      std::string text = "The problem report has been sent to '" + mail.to +
                         "' through the mail server '" + outcome.server + "'.";
      // A direct send carries text only, so the user is told when there were log files to send.
      if (!mail.attachments.empty())
        text += "\rIts log files could not go with it: please send them in a mail of your own.";
      prompt_.show({kSupportTitle, text, ui::Icon::Information, ui::Buttons::Ok});
      break;
    }
    // Both cases show the same advice, followed by the mailer's own detail on a new line when
    // there is one.
    case Route::NoRoute:
    case Route::ComposerFailed:
      prompt_.show({kSupportTitle,
                    kMailClientMissing + (outcome.detail.empty() ? "" : "\r" + outcome.detail),
                    ui::Icon::Information, ui::Buttons::Ok});
      return false;
    case Route::ServerRefused:
    case Route::ServerUnreachable:
      prompt_.show({kSupportTitle,
                    "The mail server '" + outcome.server +
                        (outcome.route == Route::ServerRefused ? "' refused the problem report."
                                                               : "' could not be reached.") +
                        "\rThe report was not sent. Please check the mail server of your default "
                        "mail account, or save the report and send it yourself.",
                    ui::Icon::Warning, ui::Buttons::Ok});
      return false;
  }
  // Reached only after the composer or the server took the report; the failure cases have already
  // returned with the fields intact.
  report.clearClosingFields();
  return true;
}

Step SummaryLogic::back() {
  // Title and description are handed to the problem step's boxes, and nothing is cleared, so going
  // back loses neither.
  state_.problemBoxes = {state_.report.gProblemTitle, state_.report.gProblemDescr};
  return Step::Problem;
}

Step SummaryLogic::cancel() {
  // Clears the problem's own fields only; the user's name, e-mail and phone stay for another
  // report in the same run.
  state_.report.clearClosingFields();
  return Step::None;
}

}  // namespace cvd::support
