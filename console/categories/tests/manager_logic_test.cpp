// The category manager and its wizard over a database, on both engines: edits staged while the
// manager is open reach the database only at OK, in one short transaction, so the receiver
// keeps writing meanwhile; what the wizard refuses; shared definitions and links; and the
// caches rebuilt after a change.
#include "console/categories/manager_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/categories/wizard_logic.h"
#include "console/store/category_reader.h"
#include "console/store/category_store.h"
#include "db/testing/db_test.h"
#include "ui/doubles/recording_prompt.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::categories {
namespace {

using ::testing::ElementsAre;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

constexpr const char* kCisco = "1.3.6.1.4.1.9";
constexpr const char* kUnnamed = "1.3.6.1.4.1.9999";

ui::Message Info(std::string text) { return {"Kestrion", std::move(text), Icon::Information}; }
ui::Message Question(std::string text) {
  return {"Kestrion", std::move(text), Icon::Question, Buttons::YesNo};
}
const ui::Message kUndoQuestion{
    "Kestrion",
    "This action will undo the changes you have made. Select 'Yes' to save the changes and exit "
    "or select 'No' to exit without saving the changes.",
    Icon::Information, Buttons::YesNoCancel};

class ManagerLogicTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    db().execute(
        "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, "
        "Name, TrapDescription) VALUES (?, ?, ?, 6, ?, ?)",
        {std::string(kCisco), 5, "ciscoConfigChange", "cisco", "The configuration changed."});
    caches_.emplace(db());
    manager_.emplace(db(), *caches_, prompt_, [this] { ++refreshes_; });
  }
  void TearDown() override {
    if (!IsSkipped()) prompt_.verify();
    DatabaseTest::TearDown();
  }

  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  // Runs the wizard as the manager does: the mode and category set, then the user's steps.
  template <class Steps>
  bool RunWizard(std::int32_t mode, Steps steps, std::int32_t trapTableId = 0) {
    WizardLogic wizard(db(), *caches_, manager_->work(), prompt_);
    wizard.StartFrom = mode;
    if (mode != kNewCategory) wizard.GroupName = manager_->selectedName().value_or("");
    wizard.TrapTableID = trapTableId;
    wizard.Activate();
    steps(wizard);
    manager_->WizardChanged();
    return !wizard.ActionCancelled;
  }
  // Creates a category through the wizard with one definition per generic trap given.
  void CreateCategory(const std::string& name, std::vector<std::int32_t> generics) {
    ASSERT_TRUE(RunWizard(kNewCategory, [&](WizardLogic& w) {
      w.txtCatName = name;
      w.txtCatDescription = name + " traps";
      ASSERT_FALSE(w.NextFinish());
      for (std::int32_t generic : generics) {
        w.panel().chooseGenericCode(generic);
        w.panel().chooseSeverityCode(1);
        ASSERT_TRUE(w.Add());
      }
      ASSERT_TRUE(w.NextFinish());
    }));
    manager_->LoadCategoryTree();
    manager_->SelectCategoryNamed(name);
  }
  traps::TrapInfo ColdStart() {
    traps::TrapInfo trap;
    trap.SourceIP = trap.SourceName = "10.0.0.1";
    trap.Generic = 0;
    return trap;
  }

  ui::testing::ScriptedPrompt prompt_;
  std::optional<traps::TrapCaches> caches_;
  std::optional<ManagerLogic> manager_;
  int refreshes_ = 0;
};

TEST_P(ManagerLogicTest, UnsavedEditsKeepTheReceiverWritingAndCancelNoLeavesNoRows) {
  manager_->Activate();
  CreateCategory("Routers", {0, 2});
  EXPECT_THAT(manager_->tree(), ElementsAre("Routers"));
  EXPECT_EQ(manager_->rows().size(), 2u);
  EXPECT_EQ(manager_->rows()[0].generic, "coldStart");
  EXPECT_EQ(manager_->rows()[0].severity, "Minor");

  // The receiver, on a connection of its own, stores traps at once while the edits wait.
  auto receiver = source().connect();
  for (int i = 0; i < 3; ++i) {
    receiver->execute("INSERT INTO EventTrap (EnterpriseOid, EventTime) VALUES (?, ?)",
                      {std::string(kCisco), 1700000000 + i});
  }
  EXPECT_EQ(Count("EventTrap"), 3);
  EXPECT_EQ(Count("Category_Group_Master"), 0);

  prompt_.expect(kUndoQuestion, Answer::No);
  EXPECT_TRUE(manager_->Cancel());
  manager_->Closed();
  for (const char* table :
       {"Category_Group_Master", "Category_Group_Detail", "Category_Group", "Trap_Group_Master",
        "Trap_Group", "Trap_Group_Detail", "Category_Relation_Master"})
    EXPECT_EQ(Count(table), 0) << table;
  // No still refreshes the console, from the unchanged rows.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_TRUE(caches_->categories().empty());
}

TEST_P(ManagerLogicTest, OkWritesTheEditsAndGradesTrapsAnew) {
  ASSERT_EQ(CreateTrapCategory(db(), "Cold", "", 0, {{.genericTrap = 0, .severity = 1}}),
            CreateResult::Created);
  ASSERT_TRUE(caches_->LoadCategories({}));
  auto trap = ColdStart();
  EXPECT_EQ(caches_->BestCategorySeverity(trap), 1);

  manager_->Activate();
  ASSERT_EQ(manager_->rows().size(), 1u);
  const auto id = manager_->rows()[0].trapTableId;
  ASSERT_TRUE(RunWizard(
      kEditTrap,
      [](WizardLogic& w) {
        EXPECT_EQ(w.caption(), "Edit Trap Detail");
        EXPECT_EQ(w.panel().value().generic, 0);
        w.panel().chooseSeverityCode(5);
        EXPECT_TRUE(w.NextFinish());
      },
      id));
  manager_->LoadTrapDetails("Cold");
  EXPECT_EQ(manager_->rows()[0].severity, "Critical");
  // Not written yet: the console still grades as before.
  ASSERT_TRUE(caches_->LoadCategories({}));
  EXPECT_EQ(caches_->BestCategorySeverity(trap), 1);

  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  EXPECT_EQ(refreshes_, 1);
  trap = ColdStart();
  EXPECT_EQ(caches_->BestCategorySeverity(trap), 5);
  // The replaced definition row stays; the group links the new one only.
  EXPECT_EQ(Count("Trap_Group_Detail"), 2);
  EXPECT_EQ(Count("Trap_Group"), 1);
}

TEST_P(ManagerLogicTest, OkWithoutChangesRefreshesNothingAndCloseBoxDropsEdits) {
  manager_->Activate();
  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  EXPECT_EQ(refreshes_, 0);

  ManagerLogic second(db(), *caches_, prompt_, [this] { ++refreshes_; });
  manager_.emplace(db(), *caches_, prompt_, [this] { ++refreshes_; });
  manager_->Activate();
  CreateCategory("Gone", {0});
  prompt_.expect(kUndoQuestion, Answer::Cancel);
  EXPECT_FALSE(manager_->Cancel());
  manager_->CloseBox();
  manager_->Closed();
  EXPECT_EQ(refreshes_, 0);
  EXPECT_EQ(Count("Category_Group_Master"), 0);
}

// The category cache that cannot be read again at close: the database's own text first, then
// the console's sentence; the views are still reset.
TEST_P(ManagerLogicTest, ACacheThatCannotBeReadAgainSaysWhy) {
  ui::testing::RecordingPrompt boxes;
  ManagerLogic manager(db(), *caches_, boxes, [this] { ++refreshes_; });
  manager.Activate();
  manager.work().Create("Routers", "", 0, {{.genericTrap = 2, .severity = 3}});
  manager.WizardChanged();
  ASSERT_TRUE(manager.Ok());
  db().execute("DROP TABLE Trap_Group_Detail");
  std::string reason;
  try {
    ReadTrapCategories(db());
  } catch (const db::DbError& error) {
    reason = error.what();
  }
  ASSERT_FALSE(reason.empty());
  manager.Closed();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0], (ui::Message{"Kestrion", reason, Icon::Critical}));
  EXPECT_EQ(boxes.shown[1],
            (ui::Message{"Kestrion",
                         "Could not read category information from the Database. If the problem "
                         "persists, please contact your support representative.",
                         Icon::Critical}));
  EXPECT_EQ(refreshes_, 1);
}

TEST_P(ManagerLogicTest, ADefinitionAddedTwiceGivesOneLink) {
  manager_->Activate();
  CreateCategory("Twice", {0, 0});
  EXPECT_EQ(manager_->rows().size(), 1u);
  ASSERT_TRUE(RunWizard(kAddTraps, [](WizardLogic& w) {
    w.panel().chooseGenericCode(0);
    w.panel().chooseSeverityCode(1);
    ASSERT_TRUE(w.Add());
    ASSERT_TRUE(w.NextFinish());
  }));
  EXPECT_TRUE(manager_->Ok());
  EXPECT_EQ(Count("Trap_Group_Detail"), 1);
  EXPECT_EQ(Count("Trap_Group"), 1);
}

// Add Traps of a definition the category links already adds nothing: the manager stays
// unmodified and its close refreshes nothing; a new definition modifies it.
TEST_P(ManagerLogicTest, AddingADefinitionTheCategoryHoldsChangesNothing) {
  ASSERT_EQ(CreateTrapCategory(db(), "Cold", "", 0, {{.genericTrap = 0, .severity = 1}}),
            CreateResult::Created);
  manager_->Activate();
  auto addColdStart = [](std::int32_t severity) {
    return [severity](WizardLogic& w) {
      w.panel().chooseGenericCode(0);
      w.panel().chooseSeverityCode(severity);
      ASSERT_TRUE(w.Add());
      ASSERT_TRUE(w.NextFinish());
    };
  };
  ASSERT_TRUE(RunWizard(kAddTraps, addColdStart(1)));
  EXPECT_FALSE(manager_->bModified());
  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  EXPECT_EQ(refreshes_, 0);
  EXPECT_EQ(Count("Trap_Group"), 1);

  manager_.emplace(db(), *caches_, prompt_, [this] { ++refreshes_; });
  manager_->Activate();
  ASSERT_TRUE(RunWizard(kAddTraps, addColdStart(2)));
  EXPECT_TRUE(manager_->bModified());
  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(Count("Trap_Group"), 2);
}

TEST_P(ManagerLogicTest, EditingADefinitionOfAnUnnamedEnterpriseKeepsItsOid) {
  const TrapDefinition unnamed{
      .enterpriseOid = kUnnamed, .genericTrap = 6, .specificTrap = 7, .severity = 2};
  const TrapDefinition unnamedTrap{
      .enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 99, .severity = 2};
  ASSERT_EQ(CreateTrapCategory(db(), "Odd", "", 0, {unnamed, unnamedTrap}), CreateResult::Created);
  manager_->Activate();
  ASSERT_EQ(manager_->rows().size(), 2u);
  for (const auto& row : manager_->rows()) {
    ASSERT_TRUE(RunWizard(
        kEditTrap,
        [](WizardLogic& w) {
          w.panel().chooseSeverityCode(4);
          EXPECT_TRUE(w.NextFinish());
        },
        row.trapTableId));
  }
  EXPECT_TRUE(manager_->Ok());
  const auto odd = ReadCategory(db(), "Odd");
  ASSERT_TRUE(odd);
  std::vector<TrapDefinition> stored;
  for (const auto& s : odd->definitions) stored.push_back(s.definition);
  auto warned = [](TrapDefinition d) {
    d.severity = 4;
    return d;
  };
  EXPECT_THAT(stored, ElementsAre(warned(unnamed), warned(unnamedTrap)));
}

TEST_P(ManagerLogicTest, TheWizardRefusesWhatItCannotStore) {
  ASSERT_EQ(CreateTrapCategory(db(), "Taken", "", 0, {}), CreateResult::Created);
  manager_->Activate();
  EXPECT_FALSE(RunWizard(kNewCategory, [this](WizardLogic& w) {
    prompt_.expect(Info("Please assign a name to the category."));
    EXPECT_FALSE(w.NextFinish());
    w.txtCatName = "TAKEN";
    prompt_.expect(
        Info("A category with this name viz. 'TAKEN ' already exists. Please assign a unique "
             "name."));
    EXPECT_FALSE(w.NextFinish());
    EXPECT_EQ(w.StartFrom, kNewCategory);
    w.txtCatName = "Fresh";
    EXPECT_FALSE(w.NextFinish());
    EXPECT_EQ(w.StartFrom, kNewCategoryTraps);
    EXPECT_EQ(w.caption(), "Add Trap Detail");
    // The page's defaults are a definition: enterprise-specific, Information.
    EXPECT_TRUE(w.Add());
    EXPECT_THAT(w.TrapRows(), ElementsAre(TrapDefinition{.genericTrap = 6, .severity = 2}));

    // Every criterion at any value, whatever the severity.
    w.panel().chooseGenericCode(-1);
    w.panel().chooseSeverityCode(4);
    prompt_.expect(Info("Please select atleast one unique property."));
    EXPECT_FALSE(w.Add());
    w.panel().typeSource("-All-");
    prompt_.expect(Info("Please select atleast one unique property."));
    EXPECT_FALSE(w.Add());
    // A property, but the severity Clear.
    w.panel().typeSource("router1");
    w.panel().chooseSeverityCode(0);
    prompt_.expect(Info("Severity should be other than the default 'Clear'."));
    EXPECT_FALSE(w.Add());
    EXPECT_EQ(w.TrapRows().size(), 1u);
    // Cancel: nothing staged.
  }));
  EXPECT_FALSE(manager_->work().modified());

  // Finish without rows asks; No keeps the page.
  EXPECT_TRUE(RunWizard(kNewCategory, [this](WizardLogic& w) {
    w.txtCatName = "Empty";
    EXPECT_FALSE(w.NextFinish());
    prompt_.expect(Question("Do you want to proceed without adding any members to 'Empty'?"),
                   Answer::No);
    EXPECT_FALSE(w.NextFinish());
    EXPECT_EQ(w.StartFrom, kNewCategoryTraps);
    prompt_.expect(Question("Do you want to proceed without adding any members to 'Empty'?"),
                   Answer::Yes);
    EXPECT_TRUE(w.NextFinish());
    EXPECT_EQ(w.GroupName, "Empty");
  }));
  EXPECT_TRUE(manager_->Ok());
  EXPECT_TRUE(ReadCategory(db(), "Empty"));
}

TEST_P(ManagerLogicTest, EditAndDeleteStageUntilOk) {
  ASSERT_EQ(
      CreateTrapCategory(db(), "First", "old", 3,
                         {{.genericTrap = 2, .severity = 3}, {.genericTrap = 3, .severity = 3}}),
      CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), "Second", "", 0, {{.genericTrap = 2, .severity = 3}}),
            CreateResult::Created);
  manager_->Activate();
  EXPECT_EQ(manager_->lblTitle1(), "First");
  EXPECT_EQ(manager_->lblTitle2(), "old");
  EXPECT_TRUE(RunWizard(kEditCategory, [](WizardLogic& w) {
    EXPECT_EQ(w.txtCatName, "First");
    EXPECT_EQ(w.txtCatDescription, "old");
    EXPECT_FALSE(w.nameEnabled());
    w.txtCatDescription = "new";
    EXPECT_TRUE(w.NextFinish());
  }));
  prompt_.expect(Question("Are you sure you want to remove selected Trap Detail?"), Answer::Yes);
  manager_->RemoveTrap();
  EXPECT_EQ(manager_->rows().size(), 1u);
  manager_->SelectCategory(1);
  prompt_.expect(Question("Do you want to remove the selected Category - 'Second'?"), Answer::Yes);
  manager_->DeleteCategory();
  EXPECT_THAT(manager_->tree(), ElementsAre("First"));
  EXPECT_EQ(Count("Category_Group_Master"), 2);

  prompt_.expect(kUndoQuestion, Answer::Yes);
  EXPECT_TRUE(manager_->Cancel());
  manager_->Closed();
  auto first = ReadCategory(db(), "First");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->description, "new");
  EXPECT_EQ(first->severity, 0);
  ASSERT_EQ(first->definitions.size(), 1u);
  EXPECT_EQ(first->definitions[0].definition.genericTrap, 3);
  EXPECT_FALSE(ReadCategory(db(), "Second"));
  // The shared definitions stay.
  EXPECT_EQ(Count("Trap_Group_Detail"), 2);
  ASSERT_EQ(caches_->categories().size(), 1u);
}

// A trap group "<name>_Trap" left behind by an earlier category of the name: the category is
// never stored without its definitions. Finish says so and the wizard keeps its rows; a group
// that appears after Finish (written by another console) is met at OK, which says so, writes
// nothing and keeps the manager's edits.
TEST_P(ManagerLogicTest, ACategoryWhoseTrapGroupIsLeftOverIsNeverStoredWithoutItsDefinitions) {
  const ui::Message exists{"Kestrion", "This group viz. 'Lone_Trap' already exists.",
                           Icon::Critical};
  auto leaveGroup = [this] {
    db().execute("INSERT INTO Trap_Group_Master (Trap_Group_Name, Trap_Group_Desc) VALUES (?, ?)",
                 {"Lone_Trap", "left over"});
  };
  leaveGroup();
  manager_->Activate();
  EXPECT_FALSE(RunWizard(kNewCategory, [&](WizardLogic& w) {
    w.txtCatName = "Lone";
    ASSERT_FALSE(w.NextFinish());
    w.panel().chooseGenericCode(0);
    w.panel().chooseSeverityCode(1);
    ASSERT_TRUE(w.Add());
    prompt_.expect(exists);
    EXPECT_FALSE(w.NextFinish());
    EXPECT_EQ(w.TrapRows().size(), 1u);
    // Cancel: nothing staged.
  }));
  EXPECT_FALSE(manager_->bModified());

  db().execute("DELETE FROM Trap_Group_Master");
  CreateCategory("Lone", {0});
  leaveGroup();
  prompt_.expect(exists);
  EXPECT_FALSE(manager_->Ok());
  EXPECT_THAT(manager_->tree(), ElementsAre("Lone"));
  EXPECT_EQ(manager_->rows().size(), 1u);
  for (const char* table : {"Category_Group_Master", "Category_Group_Detail", "Category_Group",
                            "Trap_Group", "Trap_Group_Detail", "Category_Relation_Master"})
    EXPECT_EQ(Count(table), 0) << table;

  // Once the other console's group is gone, OK writes the category whole.
  db().execute("DELETE FROM Trap_Group_Master");
  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  const auto lone = ReadCategory(db(), "Lone");
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->definitions.size(), 1u);
  EXPECT_EQ(Count("Category_Relation_Master"), 1);
  EXPECT_EQ(refreshes_, 1);

  // A category deleted in the same session takes its group with it: created again, it is
  // stored whole.
  manager_.emplace(db(), *caches_, prompt_, [this] { ++refreshes_; });
  manager_->Activate();
  prompt_.expect(Question("Do you want to remove the selected Category - 'Lone'?"), Answer::Yes);
  manager_->DeleteCategory();
  CreateCategory("Lone", {2, 3});
  EXPECT_TRUE(manager_->Ok());
  ASSERT_TRUE(ReadCategory(db(), "Lone"));
  EXPECT_EQ(ReadCategory(db(), "Lone")->definitions.size(), 2u);
}

// Finish on a name whose trap group is left over goes back to the name page with the
// definitions kept: Next under another name and Finish store them, however many names were
// refused first, and a category without definitions too.
TEST_P(ManagerLogicTest, ARefusedTrapGroupSendsTheWizardBackToTheNameWithItsRows) {
  for (const char* group : {"Lone_Trap", "Other_Trap"})
    db().execute("INSERT INTO Trap_Group_Master (Trap_Group_Name, Trap_Group_Desc) VALUES (?, ?)",
                 {std::string(group), "left over"});
  struct Case {
    const char* name;
    std::vector<std::int32_t> generics;  // one definition each
    std::vector<const char*> refused;    // names tried first, whose trap group is left over
  };
  const Case cases[] = {
      {"Fresh", {0}, {"Lone"}},
      {"Third", {2, 3}, {"Lone", "Other"}},
      {"Bare", {}, {"Other"}},
  };
  manager_->Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Finish on the criteria page; a category without definitions is confirmed first, and a
    // left-over trap group is said.
    auto finish = [&](WizardLogic& w, bool refused) {
      if (c.generics.empty())
        prompt_.expect(Question("Do you want to proceed without adding any members to '" +
                                w.txtCatName + "'?"),
                       Answer::Yes);
      if (refused)
        prompt_.expect({"Kestrion", "This group viz. '" + w.txtCatName + "_Trap' already exists.",
                        Icon::Critical});
      return w.NextFinish();
    };
    ASSERT_TRUE(RunWizard(kNewCategory, [&](WizardLogic& w) {
      w.txtCatName = c.refused.front();
      ASSERT_FALSE(w.NextFinish());
      for (std::int32_t generic : c.generics) {
        w.panel().chooseGenericCode(generic);
        w.panel().chooseSeverityCode(1);
        ASSERT_TRUE(w.Add());
      }
      for (const char* refused : c.refused) {
        if (w.StartFrom == kNewCategory) {
          w.txtCatName = refused;
          ASSERT_FALSE(w.NextFinish());
        }
        EXPECT_FALSE(finish(w, true));
        EXPECT_EQ(w.StartFrom, kNewCategory);
        EXPECT_TRUE(w.categoryPage());
        EXPECT_TRUE(w.nameEnabled());
        EXPECT_EQ(w.caption(), "Add Category");
        EXPECT_EQ(w.nextFinishText(), "&Next >");
        EXPECT_EQ(w.txtCatName, refused);
        EXPECT_EQ(w.TrapRows().size(), c.generics.size());
      }
      w.txtCatName = c.name;
      ASSERT_FALSE(w.NextFinish());
      EXPECT_EQ(w.StartFrom, kNewCategoryTraps);
      EXPECT_EQ(w.TrapRows().size(), c.generics.size());
      EXPECT_TRUE(finish(w, false));
      EXPECT_EQ(w.GroupName, c.name);
    }));
  }
  EXPECT_TRUE(manager_->Ok());
  manager_->Closed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = ReadCategory(db(), c.name);
    ASSERT_TRUE(stored);
    std::vector<std::int32_t> generics;
    for (const auto& d : stored->definitions) generics.push_back(d.definition.genericTrap);
    EXPECT_EQ(generics, c.generics);
  }
  EXPECT_FALSE(ReadCategory(db(), "Lone"));
  EXPECT_FALSE(ReadCategory(db(), "Other"));
}

CVD_DB_TEST_ON_ALL_ENGINES(ManagerLogicTest);

}  // namespace
}  // namespace cvd::categories
