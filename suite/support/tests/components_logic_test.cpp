// The components step: where each component's version comes from, what the step shows and
// restores, and the product description its Next writes.
#include "suite/support/components_logic.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_dir.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::support {
namespace {

using reg::Hive;
using reg::Value;

// Every logic object a test builds works on the same state_ and registry_, so a choice or a name
// that outlives one ComponentsLogic has to be carried by state_.
class ComponentsTest : public ::testing::Test {
 protected:
  // The key is joined straight onto SOFTWARE\Halcyra, so it has to begin with a backslash. A
  // failed ASSERT_TRUE leaves only this helper: the test goes on and fails again at its own
  // checks.
  void put(const std::string& key, const char* name, const Value& value) {
    ASSERT_TRUE(registry_.set(Hive::LocalMachine, "SOFTWARE\\Halcyra" + key, name, value));
  }
  // The description that Next writes for option `index` of `product`.
  std::string describe(const char* product, int index) {
    // The calls follow the order of the step on screen: product, activate, choice, Next. The text
    // given to next() is empty because the products described here have options to choose from.
    // EXPECT_EQ rather than ASSERT_EQ, as gtest's fatal checks need a function that returns void.
    state_.APPLICATION_SELECTED = product;
    ComponentsLogic logic(state_, registry_.registry(), prompt_, programFolder_);
    logic.activate();
    logic.chooseOption(index);
    EXPECT_EQ(logic.next(""), Step::User);
    return state_.ApplicationName;
  }

  ui::testing::TempRegistry registry_;
  ui::testing::ScriptedPrompt prompt_;
  WizardState state_;
  // The running support tool's folder, with a program that states the build's version.
  cvd::testing::TempDir program_;
  // Members are initialized in the order they are declared, so program_ has to stay above this
  // one: the lambda copies a file into its folder.
  std::filesystem::path programFolder_ = [this] {
    std::filesystem::copy_file(TEST_PROGRAM, program_.path() / "cvdSupport");
    return program_.path();
  }();
};

TEST_F(ComponentsTest, VersionSources) {
  // The set-up lambdas capture this folder by reference, so it has to outlive the loop at the end
  // of the test.
  cvd::testing::TempDir suite;
  std::filesystem::copy_file(TEST_PROGRAM, suite.path() / "cvdConsole");
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const char* product;
    int index;
    // The whole of ApplicationName, not just its start: without a suite key the text ends right
    // after the opening parenthesis.
    const char* description;
  } cases[] = {
      {"no suite key", [] {}, "Kestrion", 1, "Kestrion  ("},
      {"the trap manager's version under the event manager's key",
       [&] {
         // The two keys hold different versions, so the v6.1 in the result shows which of them was
         // read.
         put("\\Marlowen\\Manager", "KxVersion", Value::String("6.1"));
         put("\\Kestrion", "KxVersion", Value::String("9.9"));
       },
       "Kestrion", 1, "Kestrion  (Viewer) - v6.1"},
      {"a trap manager recorded only under its own key has no version",
       [&] { put("\\Kestrion", "KxVersion", Value::String("9.9")); }, "Kestrion", 2,
       "Kestrion  (Kestrion)"},
      {"a number as its decimal digits",
       [&] { put("\\Marlowen\\Manager", "QWVersion", Value::Dword(610)); }, "Marlowen for Windows",
       0, "Marlowen for Windows  (Enterprise Manager Console) - v610"},
      {"the agent's key leads to the product key itself",
       [&] {
         // The value x only brings the Agent key into being; the version is found one level up, in
         // the Marlowen key.
         put("\\Marlowen\\Agent", "x", Value::Dword(1));
         put("\\Marlowen", "QWVersion", Value::String("5.2"));
       },
       "Marlowen for Windows", 3, "Marlowen for Windows  (Marlowen) - v5.2"},
      {"neither Manager nor Agent", [&] { put("\\Marlowen", "QWVersion", Value::String("5.2")); },
       "Marlowen for Windows", 1, "Marlowen for Windows  (Enterprise Client)"},
      {"edition 3 states its version",
       [&] {
         // Edition is stored as a string, not as a number. The next case stores the same Version
         // 3.5, so a version missing there is not due to a missing value.
         put("\\YQWindows", "Edition", Value::String("3"));
         put("\\YQWindows", "Version", Value::String("3.5"));
       },
       "Tidemark? for Windows", 2, "Tidemark? for Windows  (Tidemark? for Windows) - v3.5"},
      {"edition 2 does not",
       [&] {
         put("\\YQWindows", "Edition", Value::String("2"));
         put("\\YQWindows", "Version", Value::String("3.5"));
       },
       "Tidemark? for Windows", 1, "Tidemark? for Windows  (Enterprise Client)"},
      {"the console's version from its program file",
       [&] { put("\\Corvida", "LocalRootDir", Value::String(suite.path().string())); }, "Corvida",
       0, "Corvida  (Corvida Console) - v3.0.0.0"},
      {"a console folder without the program gives 0.0.0.0",
       [&] { put("\\Corvida", "LocalRootDir", Value::String("/nonexistent")); }, "Corvida", 2,
       "Corvida  (Corvida) - v0.0.0.0"},
      {"no console folder: no version", [&] { put("\\Corvida", "x", Value::Dword(1)); }, "Corvida",
       0, "Corvida  (Corvida Console)"},
      {"the support tool's own version", [&] { put("\\Corvida", "x", Value::Dword(1)); }, "Corvida",
       1, "Corvida  (Corvida Support Tool) - v3.0.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys left by one case would answer for the next: the 6.1 under Marlowen\Manager from the
    // second case could give the third a version it must not have. The result is not checked,
    // since the first round has nothing to delete.
    registry_.registry().deleteKey(Hive::LocalMachine, "SOFTWARE\\Halcyra", true);
    state_ = {};
    c.setUp();
    EXPECT_EQ(describe(c.product, c.index), c.description);
  }
}

TEST_F(ComponentsTest, ShowsTheFamilyAndRestoresTheChoice) {
  put("\\Marlowen\\Manager", "KxVersion", Value::String("6.1"));
  state_.APPLICATION_SELECTED = "Kestrion";
  ComponentsLogic logic(state_, registry_.registry(), prompt_, programFolder_);
  ComponentsView view = logic.activate();
  EXPECT_EQ(view.frame, "Trapfrm");
  EXPECT_EQ(view.captions, (std::vector<std::string>{"Enterprise Manager", "Viewer", "Kestrion"}));
  // -1 stands for no option selected, and Next stays disabled with it.
  EXPECT_EQ(view.selected, -1);
  EXPECT_FALSE(view.nextEnabled);
  logic.chooseOption(1);
  // The choice is stored as soon as it is made, before any Next, and under the option's control
  // name, which holds both the family and the index.
  EXPECT_EQ(state_.components.ChosenOption, "Trap(1)");

  // Shown again: Viewer selected and Next enabled; another family ignores the choice.
  view = ComponentsLogic(state_, registry_.registry(), prompt_, programFolder_).activate();
  // The view comes from a new logic object, so the selection can only have been read back from
  // state_.
  EXPECT_EQ(view.selected, 1);
  EXPECT_TRUE(view.nextEnabled);
  state_.APPLICATION_SELECTED = "Corvida";
  view = ComponentsLogic(state_, registry_.registry(), prompt_, programFolder_).activate();
  EXPECT_EQ(view.frame, "Corvidafrm");
  // Trap(1) is still stored, and Corvida has an option 1 too, so going by the index alone would
  // select the wrong one.
  EXPECT_EQ(view.selected, -1);
  EXPECT_FALSE(view.nextEnabled);
  // A product without components of its own gets an empty frame name.
  state_.APPLICATION_SELECTED = "Belvanto";
  EXPECT_EQ(ComponentsLogic(state_, registry_.registry(), prompt_, programFolder_).activate().frame,
            "");
}

TEST_F(ComponentsTest, OthersTakesTheTypedName) {
  state_.APPLICATION_SELECTED = "Others";
  ComponentsLogic logic(state_, registry_.registry(), prompt_, programFolder_);
  ComponentsView view = logic.activate();
  EXPECT_EQ(view.frame, "Othersfrm");
  EXPECT_FALSE(view.nextEnabled);
  prompt_.expect({kSupportTitle, kApplicationNameMissing});
  // Without a name the step returns itself, so the wizard stays where it is.
  EXPECT_EQ(logic.next(""), Step::Components);
  prompt_.verify();
  // The blanks around the name are kept, in the description as well as in the text that is shown
  // again.
  EXPECT_EQ(logic.next("  My App "), Step::User);
  EXPECT_EQ(state_.ApplicationName, "Others  (  My App )");
  view = ComponentsLogic(state_, registry_.registry(), prompt_, programFolder_).activate();
  EXPECT_EQ(view.othersText, "  My App ");
  EXPECT_TRUE(view.nextEnabled);
}

}  // namespace
}  // namespace cvd::support
