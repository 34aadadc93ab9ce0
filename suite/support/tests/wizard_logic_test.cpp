// The report wizard's button paths, step by step, as tables: which step each button leads to,
// what each step shows when it opens, and which report fields each Next writes.
#include "suite/support/wizard_logic.h"

#include <gtest/gtest.h>

#include "suite/support/components_logic.h"
#include "suite/support/summary_logic.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::support {
namespace {

using reg::Hive;
using reg::Value;
using ui::Icon;

// Stands in for the mailer that SummaryLogic takes. It sends nothing and hands back a default
// MailOutcome, which is enough because no test here mails a report.
class NoMail : public ReportMailer {
 public:
  MailOutcome send(const MailReport&) override { return {}; }
};

// Drives the steps as the windows do, by button names.
class WizardTest : public ::testing::Test {
 protected:
  // One button press on the step `at`; returns the step it leads to.
  Step press(Step at, const std::string& button, const std::string& argument = "") {
    // Each press builds a new logic object and drops it on return, so whatever one press leaves
    // for the next has to travel through state_. The dialogs work under the same condition, since
    // each step opens a new window.
    switch (at) {
      case Step::Product: {
        ProductLogic logic(state_);
        logic.load();
        // A choice alone does not move the wizard. The later "Next" press finds it again through
        // load().
        if (button == "choose") {
          logic.choose(argument);
          return Step::Product;
        }
        return button == "Next" ? logic.next() : logic.cancel();
      }
      case Step::Components: {
        ComponentsLogic logic(state_, registry_.registry(), prompt_, "/nonexistent");
        logic.activate();
        // Stands for two clicks: the option with this index, then Next with an empty text for the
        // "Others" box. The argument must be a number, or std::stoi throws.
        if (button == "option") {
          logic.chooseOption(std::stoi(argument));
          return logic.next("");
        }
        if (button == "Next") return logic.next(argument);
        return button == "Back" ? logic.back() : logic.cancel();
      }
      case Step::User: {
        UserLogic logic(state_, registry_.registry(), prompt_);
        shownUser_ = logic.load();
        if (button == "Next") return logic.next(user_);
        // The window's Cancel leaves without asking the logic, so there is no method to call here.
        // Any button other than Next and Back gives Step::None.
        return button == "Back" ? logic.back() : Step::None;
      }
      case Step::Problem: {
        ProblemLogic logic(state_, prompt_);
        shownProblem_ = logic.load();
        if (button == "Next") return logic.next(problem_);
        return button == "Back" ? logic.back() : Step::None;
      }
      case Step::Summary: {
        SummaryLogic logic(state_, facts_, prompt_, mail_, "support@example.org");
        logic.load();
        // Unlike the two steps before it, the summary has a cancel() of its own, which also clears
        // the stored problem texts.
        return button == "Back" ? logic.back() : logic.cancel();
      }
      case Step::None:
        break;
    }
    return Step::None;
  }

  ui::testing::TempRegistry registry_;
  ui::testing::ScriptedPrompt prompt_;
  // Reads the computer the test runs on, so no test in this suite compares its values.
  SystemFacts facts_;
  NoMail mail_;
  // Every logic object works on this one state. The fixture is new for each test but not for each
  // row of a table, so rows that need a clean start assign {} themselves.
  WizardState state_;
  // Boxes that Next accepts: name, e-mail and severity are filled, and the phone may stay empty.
  UserBoxes user_{"Ann Lee", "ann@example.org", "", "High"};
  ProblemBoxes problem_{"Traps lost", "No traps since noon"};
  UserBoxes shownUser_;
  ProblemBoxes shownProblem_;
};

// The presses of one case build on each other. Back from the user step, for example, goes to
// Product or to Components depending on the route taken earlier in the same case.
TEST_F(WizardTest, ButtonPaths) {
  struct Press {
    Step at;
    const char* button;
    const char* argument;
    Step leadsTo;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
  } cases[] = {
      {"a product without components goes straight to the user step and back",
       {{Step::Product, "choose", "Belvanto", Step::Product},
        {Step::Product, "Next", "", Step::User},
        {Step::User, "Back", "", Step::Product},
        {Step::Product, "Next", "", Step::User},
        {Step::User, "Next", "", Step::Problem},
        {Step::Problem, "Next", "", Step::Summary},
        {Step::Summary, "Back", "", Step::Problem},
        {Step::Problem, "Back", "", Step::User},
        {Step::User, "Back", "", Step::Product},
        {Step::Product, "Cancel", "", Step::None}}},
      {"a product with components returns there from the user step",
       {{Step::Product, "choose", "Kestrion", Step::Product},
        {Step::Product, "Next", "", Step::Components},
        {Step::Components, "option", "1", Step::User},
        {Step::User, "Back", "", Step::Components},
        {Step::Components, "Back", "", Step::Product},
        {Step::Product, "Next", "", Step::Components},
        {Step::Components, "Cancel", "", Step::None}}},
      {"every other Cancel ends the wizard",
       {{Step::Product, "choose", "Corvida Explorer", Step::Product},
        {Step::Product, "Next", "", Step::User},
        {Step::User, "Cancel", "", Step::None},
        {Step::Problem, "Cancel", "", Step::None},
        {Step::Summary, "Cancel", "", Step::None}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset once per case and not per press, because the presses must see what the earlier ones
    // stored.
    state_ = {};
    for (const auto& p : c.presses)
      EXPECT_EQ(press(p.at, p.button, p.argument), p.leadsTo) << p.button;
  }
}

TEST_F(WizardTest, ProductRoutesAndRemembersItsChoice) {
  for (const auto& option : kProductOptions) {
    state_ = {};
    ProductLogic logic(state_);
    EXPECT_FALSE(logic.load().has_value());
    logic.choose(option.caption);
    // Only these three products go past the components step; every other caption in
    // kProductOptions must lead to it.
    bool skips = std::string(option.caption) == "Tidemark? for SNMP" ||
                 std::string(option.caption) == "Belvanto" ||
                 std::string(option.caption) == "Corvida Explorer";
    EXPECT_EQ(logic.next(), skips ? Step::User : Step::Components) << option.caption;
    // The flag is true just for the routes that bypass the components step, the same split by
    // which ButtonPaths expects Back from the user step to reach Product or Components.
    EXPECT_EQ(state_.prevProductFrame, skips);
    // Opened again, the step selects the same product; after Cancel, none.
    EXPECT_EQ(ProductLogic(state_).load(), option.caption);
    ProductLogic(state_).cancel();
    EXPECT_FALSE(ProductLogic(state_).load().has_value());
  }
}

// The checks run in the order name, e-mail, severity: the row with all boxes empty gets only the
// name message. They test for emptiness alone, so a name of three blanks, the address "x" and the
// severity "Whenever" pass.
TEST_F(WizardTest, UserStepChecksAndStores) {
  struct Case {
    UserBoxes boxes;
    const char* message;  // nullptr: accepted
  } cases[] = {{{"", "a@b", "", "Low"}, kNameRequired},
               {{"", "", "", ""}, kNameRequired},
               {{"Ann", "", "", "Low"}, kEmailRequired},
               {{"Ann", "a@b", "1", ""}, kSeverityRequired},
               {{"   ", "x", "", "Whenever"}, nullptr}};
  for (const auto& c : cases) {
    state_ = {};
    state_.Application = state_.ApplicationName = "Others";
    UserLogic logic(state_, registry_.registry(), prompt_);
    EXPECT_EQ(logic.load(), (UserBoxes{"", "", "", "Medium"}));
    // The expected message has to be scripted before next() runs, because next() is what shows it.
    if (c.message) prompt_.expect({kSupportTitle, c.message, Icon::Information});
    EXPECT_EQ(logic.next(c.boxes), c.message ? Step::User : Step::Problem);
    prompt_.verify();
    // A refused Next must store nothing. The state was reset for this row, so an empty field shows
    // that it was not written.
    EXPECT_EQ(state_.report.gUserName, c.message ? "" : c.boxes.name);
    EXPECT_EQ(state_.report.gProblemSeverity, c.message ? "" : c.boxes.severity);
  }
  // The problem step's Back shows the details as stored; reached forward again, empty boxes.
  ProblemLogic(state_, prompt_).back();
  // Reads what the last row stored, the only accepted one. Both loads use the same state_, yet the
  // second gives the defaults: the effect of Back lasts for one load.
  EXPECT_EQ(UserLogic(state_, registry_.registry(), prompt_).load(),
            (UserBoxes{"   ", "x", "", "Whenever"}));
  EXPECT_EQ(UserLogic(state_, registry_.registry(), prompt_).load(),
            (UserBoxes{"", "", "", "Medium"}));
}

// Without a "-" the name is trimmed and the version is " - ". With one, the name is all that
// stands before it, trailing blank included. Any hyphen counts: "Others  (My-App)" gives "Others
// (My", and skipping "Ap" leaves the version "p)".
TEST_F(WizardTest, ApplicationNameSplitsIntoProductAndVersion) {
  struct Case {
    const char* application;
    const char* name;
    const char* version;
    bool trap, event;
  } cases[] = {
      // The version starts at the third character after the "-": the blank and the "v" of
      // " - v" are skipped.
      {"Kestrion  (Viewer) - v6.1", "Kestrion  (Viewer) ", "6.1", true, false},
      {"Marlowen for Windows  (Marlowen) - v610", "Marlowen for Windows  (Marlowen) ", "610", false,
       true},
      {"Marlowen for Windows  (Marlowen)", "Marlowen for Windows  (Marlowen)", " - ", false, false},
      {"  Belvanto  ", "Belvanto", " - ", false, false},
      // A "-" among the last three characters leaves an empty version, which is a version.
      {"Kestrion  (x) -v", "Kestrion  (x) ", "", true, false},
      {"Kestrion  (x) - v", "Kestrion  (x) ", "", true, false},
      {"Others  (My-App)", "Others  (My", "p)", false, false},
  };
  for (const auto& c : cases) {
    // Only the two names are replaced and the report is kept from row to row. The trap flag set by
    // the first row must therefore be cleared by the second, which expects false.
    state_.ApplicationName = c.application;
    state_.Application = "Others";
    ASSERT_EQ(UserLogic(state_, registry_.registry(), prompt_).next(user_), Step::Problem);
    EXPECT_EQ(state_.report.gProductName, c.name) << c.application;
    EXPECT_EQ(state_.report.gProductVersion, c.version) << c.application;
    // Each report's flags are its own: none is left from an earlier report.
    EXPECT_EQ(state_.report.gTrapManagerComponent, c.trap) << c.application;
    EXPECT_EQ(state_.report.gEventManagerComponent, c.event) << c.application;
  }
}

TEST_F(WizardTest, LogFolderOfEachProduct) {
  // ASSERT_TRUE returns from the lambda only, so a failed write is reported while the test itself
  // goes on.
  auto put = [&](const char* key, const char* name, const char* value) {
    ASSERT_TRUE(registry_.set(Hive::LocalMachine, key, name, Value::String(value)));
  };
  put("SOFTWARE\\Halcyra\\Corvida", "LocalRootDir", "/opt/corvida");
  put("SOFTWARE\\Halcyra\\YQWindows", "LocalRootDir", "/opt/yqw");
  put("SOFTWARE\\Halcyra\\Marlowen\\Manager", "INSTALLPATH", "/opt/marlowen");
  // Names are compared whole, so "Corvida Explorer" does not get the folder of "Corvida". The
  // Marlowen row in capitals shows that case does not matter there. Products without a folder
  // store the text "None", not an empty string.
  struct Case {
    const char *product, *folder;
  } cases[] = {{"Corvida", "/opt/corvida"},
               {"Tidemark? for Windows", "/opt/yqw"},
               {"MARLOWEN FOR WINDOWS", "/opt/marlowen"},
               {"Belvanto", "None"},
               {"Kestrion", "None"},
               {"Tidemark? for SNMP", "None"},
               {"Corvida Explorer", "None"},
               {"Others", "None"}};
  for (const auto& c : cases) {
    state_.Application = state_.ApplicationName = c.product;
    ASSERT_EQ(UserLogic(state_, registry_.registry(), prompt_).next(user_), Step::Problem);
    EXPECT_EQ(state_.report.gLogFilePath, c.folder) << c.product;
    EXPECT_EQ(state_.report.gSelectedProduct, c.product);
  }
}

TEST_F(WizardTest, ProblemStepChecksAndKeepsItsTexts) {
  ProblemLogic logic(state_, prompt_);
  prompt_.expect({kSupportTitle, kTitleRequired, Icon::Information});
  EXPECT_EQ(logic.next({"", "d"}), Step::Problem);
  prompt_.expect({kSupportTitle, kDescriptionRequired, Icon::Information});
  EXPECT_EQ(logic.next({"t", ""}), Step::Problem);
  prompt_.verify();
  // Neither refused Next may write to the report, not even the title "t" that came with an empty
  // description.
  EXPECT_EQ(state_.report.gProblemTitle, "");
  EXPECT_EQ(logic.next({"t", "d"}), Step::Summary);
  // The summary's Back shows the stored texts; its Cancel clears them for the next run.
  SummaryLogic summary(state_, facts_, prompt_, mail_, "s@example.org");
  EXPECT_EQ(summary.back(), Step::Problem);
  EXPECT_EQ(logic.load(), (ProblemBoxes{"t", "d"}));
  summary.cancel();
  // A new run needs a product again before the user step can store its fields. Reached forward
  // this way, the problem step must open empty.
  state_.Application = "Others";
  ASSERT_EQ(UserLogic(state_, registry_.registry(), prompt_).next(user_), Step::Problem);
  EXPECT_EQ(logic.load(), (ProblemBoxes{"", ""}));
}

}  // namespace
}  // namespace cvd::support
