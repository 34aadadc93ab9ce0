// The summary step of the report wizard, free of any window: the report with this
// computer's facts and the product's log files, the report file that Save writes, the mail
// that E-mail hands over, and Back and Cancel.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "suite/support/report_mailer.h"
#include "suite/support/system_facts.h"
#include "suite/support/wizard_state.h"
#include "ui/prompt.h"

namespace cvd::support {

inline constexpr const char* kMailClientMissing =
    "Could not load mail client. Please configure your default mail client and try again.";
inline constexpr const char* kNoLogFiles = "Nil";
inline constexpr const char* kMissingMark = " Missing !";

// What the summary shows; Save and E-mail take their values from here, so an edited
// description goes into the report.
struct SummaryValues {
  std::string prodName, prodVersion, osType, servicePack, odbcVersion, totalRam, freeDisk;
  std::string problemTitle, problemDescr, severity, userName, userEmail, phone;
  std::string logFilePath;
  std::vector<std::string> logFiles;
  std::string instruction;  // lblUserInfoText
};

class SummaryLogic {
 public:
  SummaryLogic(WizardState& state, const SystemFacts& facts, ui::Prompt& prompt,
               ReportMailer& mailer, std::string supportAddress);

  // Reads every value afresh (and refreshes gServicePack and gFreeDiskSpace).
  SummaryValues load();
  // Writes the report file; true when the window closes. A file that cannot be written is
  // reported and keeps the window and the report fields.
  bool save(const SummaryValues& shown, const std::filesystem::path& file);
  // Hands the report to the desktop's mail composer, else sends it by the default mail account
  // (and says so); true when the window closes. A server that refuses it is named.
  bool email(const SummaryValues& shown);
  Step back();
  Step cancel();

  // The report file's text and the mail's text, CR LF line ends.
  std::string reportFileText(const SummaryValues& shown) const;
  static std::string mailBodyText(const SummaryValues& shown);

 private:
  std::vector<std::string> logFileList(std::string& shownFolder) const;

  WizardState& state_;
  const SystemFacts& facts_;
  ui::Prompt& prompt_;
  ReportMailer& mailer_;
  std::string supportAddress_;
};

}  // namespace cvd::support
