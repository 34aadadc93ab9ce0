// The computer list, the removal of computers and user groups on a seeded inventory, on
// every database engine, with the network-inventory library bound as the console binds it.
#include <gtest/gtest.h>

#include "suite/console/delete_group_logic.h"
#include "suite/console/details_logic.h"
#include "suite/console/edit_group_logic.h"
#include "suite/console/group_wizard_logic.h"
#include "suite/console/main_logic.h"
#include "suite/console/tests/console_fixture.h"

namespace cvd::suite {
namespace {

using testing::ConsoleDatabaseTest;
using ui::Icon;

// Checks the computer list, the removal of computers, the deleting, editing and creating of user
// groups and the details box against the seeded tables. The logic classes work on InventoryTables
// or MainLogic and report through the fixture's prompt; the tests then read the tables with
// rows(), whose columns are joined by "|". Cases within a test share one database, so later ones
// see what earlier ones changed. The prompt keeps its boxes until a test clears them, which
// matters wherever boxes are counted or picked by index.
class InventoryTest : public ConsoleDatabaseTest {
 protected:
  // Keys the rows by computer name, so that the tests do not depend on the order of the list. Two
  // rows of one name would become one, which the size checks of the callers would notice.
  std::map<std::string, ComputerRow> listed(const std::vector<ComputerRow>& rows) {
    std::map<std::string, ComputerRow> byName;
    for (const auto& row : rows) byName[row.system] = row;
    return byName;
  }
};

TEST_P(InventoryTest, TheListShowsTypeDescriptionAndAgentsOfEveryComputer) {
  InventoryTables tables(db());
  auto rows = listed(tables.allComputers());
  ASSERT_EQ(rows.size(), 7u);
  // An empty description is shown as "-none-" and type 0 as "...". ALPHA's two modules are stored
  // under "alpha" and "ALPHA", so names are matched without regard to case. DELTA has only module
  // 4, which is not shown as an agent. FOXTROT is covered by the count alone.
  const std::vector<ComputerRow> expected = {
      {"ALPHA", "Windows NT - Workstation", "Front desk", "Tracking Changes & Events"},
      {"BRAVO", "Windows 2000 - Professional", "-none-", "Tracking Events"},
      {"CHARLIE", "Windows XP", "Build box", "No Agents Installed"},
      {"DELTA", "Windows NT - Server", "Mail", "No Agents Installed"},
      {"ECHO", "Windows 95", "Old laptop", "No Agents Installed"},
      {"GOLF", "...", "-none-", "No Agents Installed"},
  };
  // Indexing the map with a name that is missing yields an empty row, so the comparison fails with
  // the name instead of crashing.
  for (const auto& row : expected) EXPECT_EQ(rows[row.system], row) << row.system;
}

TEST_P(InventoryTest, AGroupShowsItsMembersUnderItsDescription) {
  // Gives DELTA module 2 next to its module 4, so that the group's list has a computer with change
  // tracking only.
  db().execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES ('DELTA', 2, 0)");
  InventoryTables tables(db());
  auto group = tables.groupComputers("Mail servers");
  ASSERT_TRUE(group);
  // The title is the group's name, " - " and its description.
  EXPECT_EQ(group->first, "Mail servers - mine");
  auto rows = listed(group->second);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["DELTA"].agents, "Tracking Changes");
  EXPECT_EQ(rows["ALPHA"].agents, "Tracking Changes & Events");
  // An unknown group gives no result at all, which is not the same as a group without members.
  EXPECT_FALSE(tables.groupComputers("No such group"));
}

TEST_P(InventoryTest, AComputerWithAnAgentIsNeverRemoved) {
  MainLogic logic(db(), util, prompt, false);
  struct Case {
    std::vector<std::string> selected;
    std::vector<std::string> gone;
    std::string message;
  };
  // Any module keeps a computer, even DELTA's module 4, which the list does not count as an agent.
  // One computer refused alone is named in the message; in a mixed selection the free ones go,
  // ALPHA stays and the message is general. Nothing is said when all selected are removed.
  const Case cases[] = {
      {{"DELTA"},
       {},
       "One or more Corvida modules are active on 'DELTA'.\rThis Computer cannot be removed."},
      {{"ALPHA", "CHARLIE", "GOLF"},
       {"CHARLIE", "GOLF"},
       "One or more Corvida modules were active on some Computers marked for deletion.\rThese "
       "Computer were not removed."},
      {{"ECHO"}, {"ECHO"}, ""},
  };
  for (const auto& c : cases) {
    prompt.shown.clear();
    logic.removeComputers(c.selected);
    for (const auto& name : c.selected) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
      EXPECT_EQ(rows("SELECT System_Name FROM System_Table WHERE System_Name = ?", {name}).empty(),
                gone)
          << name;
      // Only ALPHA and DELTA were seeded into a group. Their memberships must survive the refusal,
      // while the other computers have none to find.
      EXPECT_EQ(rows("SELECT Group_Name FROM System_Group WHERE System_Name = ?", {name}).empty(),
                gone || (name != "ALPHA" && name != "DELTA"))
          << name;
    }
    if (c.message.empty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0],
                (ui::Message{"Corvida Management Console", c.message, Icon::Information}));
    }
  }
}

TEST_P(InventoryTest, AGroupIsDeletedWholeAfterItsQuestion) {
  InventoryTables tables(db());
  DeleteGroupLogic logic(tables, prompt, true);
  EXPECT_EQ(logic.load(), std::vector<std::string>{"Mail servers"});
  ASSERT_EQ(prompt.shown.size(), 1u);  // the Auto Discover note
  EXPECT_EQ(prompt.shown[0].icon, Icon::Information);

  // Cleared so that at(0) below is the question and not the note shown by load().
  prompt.shown.clear();
  prompt.reply = ui::Answer::No;
  EXPECT_EQ(logic.remove("Mail servers"), DeleteGroupLogic::Outcome::Kept);
  EXPECT_EQ(prompt.shown.at(0), (ui::Message{"Corvida Management Console",
                                             "Are you sure you want to delete group: Mail servers",
                                             Icon::Question, ui::Buttons::YesNo}));
  // disturbed() tells whether a deletion took place; a question answered with No leaves it false.
  EXPECT_FALSE(logic.disturbed());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM System_Group WHERE Group_Name = 'Mail servers'"),
            std::set<std::string>{"2"});

  prompt.reply = ui::Answer::Yes;
  EXPECT_EQ(logic.remove("Mail servers"), DeleteGroupLogic::Outcome::Deleted);
  EXPECT_TRUE(logic.disturbed());
  // A group has rows in all three tables. "Mail servers" is the only one seeded, so each table
  // must end up empty.
  for (const char* table : {"System_Group", "System_Group_Detail", "System_Group_Master"})
    EXPECT_TRUE(rows(std::string("SELECT Group_Name FROM ") + table).empty()) << table;
  // The computers stay.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM System_Table"), std::set<std::string>{"7"});

  prompt.shown.clear();
  EXPECT_TRUE(logic.load().empty());
  EXPECT_EQ(prompt.shown.at(0).text, "There are no groups that can be deleted.");
}

TEST_P(InventoryTest, TheEditorSavesMembersAndDescriptionTogether) {
  InventoryTables tables(db());
  EditGroupLogic editor(tables, prompt, "Mail servers");
  ASSERT_TRUE(editor.load());
  // Compared as a set, since the order of members does not matter. The two iterators come from
  // separate calls, so members() has to give the same container both times.
  EXPECT_EQ(std::set<std::string>(editor.members().begin(), editor.members().end()),
            (std::set<std::string>{"ALPHA", "DELTA"}));
  // The 7 seeded computers less the 2 members.
  EXPECT_EQ(editor.others().size(), 5u);
  EXPECT_EQ(editor.description, "mine");
  editor.removeMember("ALPHA");
  editor.addMember("ECHO");
  editor.addMember("GOLF");
  editor.description = "Mail and old boxes";
  // Nothing is written before Save.
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Mail servers'"),
            (std::set<std::string>{"ALPHA", "DELTA"}));
  ASSERT_TRUE(editor.save());
  EXPECT_FALSE(editor.cancelled());
  // DELTA, which was not touched, stays; ALPHA is gone and the two added computers are in.
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Mail servers'"),
            (std::set<std::string>{"DELTA", "ECHO", "GOLF"}));
  EXPECT_EQ(rows("SELECT Description FROM System_Group_Master WHERE Group_Name = 'Mail servers'"),
            std::set<std::string>{"Mail and old boxes"});
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_P(InventoryTest, DetailsShowAComputerOrAGroup) {
  InventoryTables tables(db());
  DetailsLogic details(tables, prompt);
  // Rows as the list would hand them over. The address is not part of a row, so the details box
  // has to look it up.
  const ComputerRow alpha{"ALPHA", "Windows NT - Workstation", "Front desk", "Tracking Events"};
  const ComputerRow golf{"GOLF", "...", "-none-", "No Agents Installed"};
  const ComputerRow gone{"ZULU", "Windows 95", "-none-", "No Agents Installed"};
  EXPECT_EQ(details.showComputer(&alpha)->address, "10.0.5.10");
  EXPECT_EQ(details.showComputer(&golf)->address, "-Not Resolved-");
  // ZULU is not in the table. The box still appears with what the row tells, an error text takes
  // the place of the address, and no message is shown.
  auto shown = details.showComputer(&gone);
  EXPECT_EQ(shown->address, "-error retriving data-");
  EXPECT_EQ(shown->frame, "System: ZULU");

  const std::string root = "Computers", group = "Mail servers", missing = "Nowhere";
  DetailsShown all{false, "Group: Computers", "", "", "", "All Computers"};
  EXPECT_EQ(details.showGroup(&root, true), all);
  auto mail = details.showGroup(&group, false);
  EXPECT_EQ(mail->frame, "Group: Mail servers");
  EXPECT_EQ(mail->os, "All");
  EXPECT_EQ(mail->description, "mine");
  EXPECT_TRUE(prompt.shown.empty());
  // A missing group and a null row are both refused, with one message each, which makes the 2
  // boxes counted below.
  EXPECT_FALSE(details.showGroup(&missing, false));
  EXPECT_FALSE(details.showComputer(nullptr));
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[1], (ui::Message{"Corvida Management Console",
                                          "Could not retrive information.", Icon::Critical}));

  // OK writes a changed description as typed, the empty text included; unchanged, nothing.
  ASSERT_TRUE(details.showComputer(&golf));
  // ok() works on the computer shown last, so a showComputer() must come first. With false for
  // "changed", the placeholder "-none-" is not written and the stored text stays empty.
  EXPECT_TRUE(details.ok("-none-", false));
  EXPECT_EQ(rows("SELECT System_Description FROM System_Table WHERE System_Name = 'GOLF'"),
            std::set<std::string>{""});
  ASSERT_TRUE(details.showComputer(&alpha));
  // With true, the empty text replaces "Front desk".
  EXPECT_TRUE(details.ok("", true));
  EXPECT_EQ(rows("SELECT System_Description FROM System_Table WHERE System_Name = 'ALPHA'"),
            std::set<std::string>{""});
}

// The wizard from page 1 to Finish, as the window drives it.
struct WizardRun {
  std::string name;
  GroupKind kind;
  // The position in the list of families, not the stored number: 0 is stored as 5, 1 as 4 and 2 as
  // 2.
  int osFamily = 0;
  // An empty entry leaves its box untouched at its initial "000".
  std::array<std::string, 3> octets{};
  std::vector<std::string> members{};
};

class GroupWizardTest : public InventoryTest {
 protected:
  // Walks through the wizard's pages in order and returns whether the group was created. It ends
  // early with false when next() refuses the name; otherwise the result is that of finish().
  bool create(const WizardRun& run, const std::string& description = "-none-") {
    InventoryTables tables(db());
    // The names known when the wizard opens, against which next() checks the new one. The callback
    // lets the library fill the groups from their rules.
    GroupWizardLogic wizard(tables, prompt, {"Computers", "Mail servers"},
                            [this] { return util.populateManualGroups(); });
    wizard.load();
    wizard.setName(run.name);
    wizard.setDescription(description);
    wizard.chooseKind(run.kind);
    if (!wizard.next()) return false;
    // Called for all kinds of group. It has no effect on the others: family 0 is stored as 5 for a
    // system type group, but a subnet group keeps 0.
    wizard.chooseOsFamily(run.osFamily);
    for (int box = 0; box < 3; ++box)
      if (!run.octets[box].empty()) wizard.setOctet(box, run.octets[box]);
    wizard.selectMembers(run.members);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(wizard.buttons().finish);
    return wizard.finish();
  }
  std::set<std::string> members(const std::string& group) {
    return rows("SELECT System_Name FROM System_Group WHERE Group_Name = ?", {group});
  }
};

TEST_P(GroupWizardTest, RuleGroupsHoldTheirFamilyOrSubnetOnly) {
  struct Case {
    WizardRun run;
    std::string rule;  // OS_Type|IP_Subnet
    std::string description;
    std::set<std::string> members;
  };
  const Case cases[] = {
      {{"Workstations", GroupKind::SystemType, 1},
       "4|",
       "All NT/2000/XP Workstation",
       {"ALPHA", "BRAVO", "FOXTROT"}},
      {{"Servers", GroupKind::SystemType, 0}, "5|", "All NT/2000/XP Server", {"CHARLIE", "DELTA"}},
      {{"Old", GroupKind::SystemType, 2}, "2|", "All Windows 95/98/Me", {"ECHO"}},
      // Whole octets: 10.1.5.0 holds 10.1.5.x, not 10.1.50.x.
      {{"Fifth floor", GroupKind::Subnet, 0, {"10", "1", "5"}},
       "0|10.1.5.0",
       "All systems belonging to IP subnet 10.1.5.0",
       {"DELTA"}},
      // Trailing 0 octets widen the subnet: 10, 0, 0 is every address that begins "10.".
      {{"All of ten", GroupKind::Subnet, 0, {"10", "0", "0"}},
       "0|10.0.0.0",
       "All systems belonging to IP subnet 10.0.0.0",
       {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}},
      // An inner 0 octet is an octet like any other; boxes left at "000" count as 0.
      {{"Ten zero five", GroupKind::Subnet, 0, {"10", "000", "5"}},
       "0|10.0.5.0",
       "All systems belonging to IP subnet 10.0.5.0",
       {"ALPHA", "BRAVO", "ECHO"}},
      {{"Class B", GroupKind::Subnet, 0, {"192", "168", ""}},
       "0|192.168.0.0",
       "All systems belonging to IP subnet 192.168.0.0",
       {"FOXTROT"}},
      {{"Picked", GroupKind::Manual, 0, {}, {"GOLF", "ECHO"}},
       "0|",
       "User selected systems",
       {"ECHO", "GOLF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.name);
    ASSERT_TRUE(create(c.run));
    // The wizard was given "-none-" as its description, and the text made from the rule is stored
    // in its place. Auto is 0, unlike for the groups discovery makes.
    EXPECT_EQ(rows("SELECT Description, Auto FROM System_Group_Master WHERE Group_Name = ?",
                   {c.run.name}),
              std::set<std::string>{c.description + "|0"});
    EXPECT_EQ(rows("SELECT OS_Type, IP_Subnet FROM System_Group_Detail WHERE Group_Name = ?",
                   {c.run.name}),
              std::set<std::string>{c.rule});
    EXPECT_EQ(members(c.run.name), c.members);
  }
  // Filling the groups again adds no second membership.
  ASSERT_TRUE(util.populateManualGroups());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM System_Group WHERE Group_Name = 'Fifth floor'"),
            std::set<std::string>{"1"});

  // A subnet with a box left empty, or with 0 for its first octet, is not offered, and nothing
  // is written for it.
  const std::array<std::string, 3> refused[] = {
      {"198", "", "51"}, {"10", "0", ""}, {"", "1", "1"}, {"0", "1", "1"}, {"000", "0", "0"}};
  for (const auto& octets : refused) {
    SCOPED_TRACE(octets[0] + "." + octets[1] + "." + octets[2]);
    InventoryTables tables(db());
    // The callback does nothing here, since no group is to be written that the library would have
    // to fill.
    GroupWizardLogic wizard(tables, prompt, {"Computers"}, [] { return true; });
    wizard.setName("Refused");
    wizard.chooseKind(GroupKind::Subnet);
    ASSERT_TRUE(wizard.next());
    // Every box is set, the empty ones included. create() skips those and leaves "000", which is
    // why 192, 168 and an untouched box is accepted above while "10", "0" and an emptied box is
    // refused here.
    for (int box = 0; box < 3; ++box) wizard.setOctet(box, octets[box]);
    EXPECT_FALSE(wizard.buttons().finish);
    // finish() refuses on its own account, even when it is called although the button is not
    // offered.
    EXPECT_FALSE(wizard.finish());
    EXPECT_TRUE(
        rows("SELECT Group_Name FROM System_Group_Master WHERE Group_Name = 'Refused'").empty());
  }
}

TEST_P(GroupWizardTest, ANameThatExistsIsRefusedAndNothingIsWritten) {
  const auto before = rows("SELECT Group_Name FROM System_Group_Master");
  // The comparison ignores case: "MAIL SERVERS" clashes with "Mail servers". next() refuses it, so
  // finish() is not reached.
  EXPECT_FALSE(create({"MAIL SERVERS", GroupKind::SystemType}));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, "The group name you entered is not unique.");
  EXPECT_EQ(prompt.shown[0].icon, Icon::Warning);

  // A group that came in behind the wizard's back is refused at Finish, still whole.
  db().execute(
      "INSERT INTO System_Group_Master (Group_Name, Description, Auto) VALUES ('Late', 'theirs', "
      "1)");
  prompt.shown.clear();
  // "Late" is not among the names the wizard was opened with, so next() lets it pass and the clash
  // shows only in the database at finish().
  EXPECT_FALSE(create({"Late", GroupKind::Subnet, 0, {"10", "1", "5"}}));
  EXPECT_EQ(prompt.shown.back().text, "The group name you entered is not unique.");
  // The other group keeps its own description and Auto value and is not overwritten.
  EXPECT_EQ(rows("SELECT Description, Auto FROM System_Group_Master WHERE Group_Name = 'Late'"),
            std::set<std::string>{"theirs|1"});
  EXPECT_TRUE(rows("SELECT Group_Name FROM System_Group_Detail WHERE Group_Name = 'Late'").empty());
  EXPECT_TRUE(members("Late").empty());
}

CVD_DB_TEST_ON_ALL_ENGINES(InventoryTest);
// The derived fixture is a test suite of its own and needs its own line; the one for InventoryTest
// does not cover it.
CVD_DB_TEST_ON_ALL_ENGINES(GroupWizardTest);

}  // namespace
}  // namespace cvd::suite
