/*
 * Carries one report's data through the product, user and problem steps by way of the shared
 * WizardState. ProductLogic stores the chosen caption, UserLogic::next derives the product name,
 * version, component flags and log folder from it, and ProblemLogic::next adds title and
 * description. An application name must therefore be set before the user step is completed. The
 * user boxes are handed over once: ProblemLogic::back fills them, UserLogic::load empties them.
 */
#include "suite/support/wizard_logic.h"

#include <strings.h>

#include "platform/registry/registry_values.h"
#include "suite/support/system_facts.h"

namespace cvd::support {
namespace {

// Blanks only, as the steps compare names.
std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  // Text of blanks alone has no first character to keep, and substr would throw on npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool ShowsFailure(ui::Prompt& prompt, bool failed, const char* message) {
  // Passing `failed` back lets callers chain checks with ||, so only the first failing one shows a
  // message.
  if (failed) prompt.show({kSupportTitle, message, ui::Icon::Information, ui::Buttons::Ok});
  return failed;
}

// The products that go through the components step.
bool HasComponents(const std::string& name) {
  for (const char* product :
       {"Corvida", "Kestrion", "Marlowen for Windows", "Tidemark? for Windows", "Others"})
    if (name == product) return true;
  return false;
}

}  // namespace

std::string getLogFilePath(const reg::Registry& registry, std::string_view prodName) {
  struct Row {
    const char *product, *key, *value;
  } static constexpr kRows[] = {
      {"Corvida", "SOFTWARE\\Halcyra\\Corvida", "LocalRootDir"},
      {"Tidemark? for Windows", "SOFTWARE\\Halcyra\\YQWindows", "LocalRootDir"},
      {"Marlowen for Windows", "SOFTWARE\\Halcyra\\Marlowen\\Manager", "INSTALLPATH"},
      {"Belvanto", "SOFTWARE\\Halcyra\\Belvanto", "InstallPath"},
  };
  // strcasecmp needs a terminated string, which a string_view does not promise.
  std::string name(prodName);
  for (const Row& row : kRows)
    if (strcasecmp(name.c_str(), row.product) == 0)
      return reg::ReadMachineValue(registry, row.key, row.value);
  return "";
}

void SplitApplicationName(const std::string& applicationName, std::string& product,
                          std::string& version) {
  std::string n = TrimBlanks(applicationName);
  std::size_t dash = n.find('-');
  if (dash == std::string::npos) {
    product = n;
    // UserLogic::next compares with this marker to tell a name without "-" from one that has a
    // version part.
    version = kNoVersion;
    return;
  }
  // A blank before the dash stays: "Kestrion - v6.1" gives "Kestrion " and "6.1".
  product = n.substr(0, dash);
  // From the third character after the "-" on: "- v6.1" gives "6.1".
  version = dash + 3 < n.size() ? n.substr(dash + 3) : "";
}

std::optional<std::string> ProductLogic::load() {
  for (const auto& option : kProductOptions) {
    if (state_.APPLICATION_SELECTED != option.caption) continue;
    // Choosing again also resets ApplicationName and Application to the plain caption.
    choose(option.caption);
    return std::string(option.caption);
  }
  return std::nullopt;
}

void ProductLogic::choose(const std::string& caption) {
  state_.ApplicationName = caption;
  state_.Application = caption;
  state_.APPLICATION_SELECTED = caption;
}

Step ProductLogic::next() {
  bool components = HasComponents(TrimBlanks(state_.ApplicationName));
  // UserLogic::back reads this to return to the step the user came from.
  state_.prevProductFrame = !components;
  // Reached forward, the user step starts with empty boxes.
  state_.userBoxes = {};
  return components ? Step::Components : Step::User;
}

Step ProductLogic::cancel() {
  state_.APPLICATION_SELECTED.clear();
  return Step::None;
}

UserBoxes UserLogic::load() {
  UserBoxes boxes = state_.userBoxes;
  state_.userBoxes = {};
  if (boxes == UserBoxes{}) boxes.severity = kDefaultSeverity;
  return boxes;
}

Step UserLogic::next(const UserBoxes& boxes) {
  // Phone is optional. No report field is written until all three checks pass.
  if (ShowsFailure(prompt_, boxes.name.empty(), kNameRequired) ||
      ShowsFailure(prompt_, boxes.email.empty(), kEmailRequired) ||
      ShowsFailure(prompt_, boxes.severity.empty(), kSeverityRequired))
    return Step::User;

  ReportFields& report = state_.report;
  SplitApplicationName(state_.ApplicationName, report.gProductName, report.gProductVersion);
  // The component flags describe this report only: a flag left from an earlier report of
  // the same run would offer that product's log files for another one.
  bool hasVersion = report.gProductVersion != kNoVersion;
  // rfind(..., 0) == 0 is a prefix test, so a trailing blank in the product name does no harm.
  report.gTrapManagerComponent = hasVersion && report.gProductName.rfind("Kestrion", 0) == 0;
  report.gEventManagerComponent =
      hasVersion && !report.gTrapManagerComponent && report.gProductName.rfind("Marlowen", 0) == 0;
  // Looked up by Application, since the table holds plain captions without a version.
  std::string logFolder = getLogFilePath(registry_, state_.Application);
  report.gLogFilePath = logFolder.empty() ? "None" : logFolder;
  report.gSelectedProduct = state_.Application;
  report.gProblemSeverity = boxes.severity;
  report.gUserName = boxes.name;
  report.gUserEmail = boxes.email;
  report.gUserPhone = boxes.phone;
  // Refills the problem step from the last stored title and description.
  state_.problemBoxes = {report.gProblemTitle, report.gProblemDescr};
  return Step::Problem;
}

Step ProblemLogic::next(const ProblemBoxes& boxes) {
  if (ShowsFailure(prompt_, boxes.title.empty(), kTitleRequired) ||
      ShowsFailure(prompt_, boxes.description.empty(), kDescriptionRequired))
    return Step::Problem;
  state_.report.gProblemTitle = boxes.title;
  state_.report.gProblemDescr = boxes.description;
  return Step::Summary;
}

Step ProblemLogic::back() {
  const ReportFields& report = state_.report;
  // All four members are strings, so a wrong order here would still compile.
  state_.userBoxes = {report.gUserName, report.gUserEmail, report.gUserPhone,
                      report.gProblemSeverity};
  return Step::User;
}

}  // namespace cvd::support
