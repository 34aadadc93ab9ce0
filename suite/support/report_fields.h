// The problem report as it travels through the support centre's wizard: each step writes its
// fields, the summary reads them. They live for the whole run of the program.
#pragma once

#include <string>

namespace cvd::support {

struct ReportFields {
  std::string gProductName;
  std::string gProductVersion;
  std::string gProblemSeverity;
  std::string gUserName;
  std::string gUserEmail;
  std::string gUserPhone;
  std::string gLogFilePath;
  std::string gProblemTitle;
  std::string gProblemDescr;
  std::string gMailBody;
  std::string gFreeDiskSpace;
  std::string gServicePack;
  std::string gSelectedProduct;
  bool gEventManagerComponent = false;
  bool gTrapManagerComponent = false;

  // What the summary clears when it closes by Cancel, Save or a sent mail.
  void clearClosingFields() {
    gProblemTitle.clear();
    gProblemDescr.clear();
    gMailBody.clear();
    gFreeDiskSpace.clear();
    gServicePack.clear();
  }
};

}  // namespace cvd::support
