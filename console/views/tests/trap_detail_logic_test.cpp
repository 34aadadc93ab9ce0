// The trap detail window's logic over a list the test holds: walking past the first and the
// last row, what each field shows for dotted, cached and unknown trap names, and notes written
// to EventTrap and read back (an apostrophe, text that is not ASCII, the column's full length).
#include <gtest/gtest.h>

#include "console/views/tests/criteria_fixture.h"
#include "console/views/trap_detail_logic.h"
#include "ui/doubles/recording_prompt.h"

namespace cvd::console {
namespace {

// Checks the trap detail logic against rows built by hand, with only the notes tests storing real
// traps. SetUp resolves two traps so that their names are in the cache, then points the logic at
// the list. Each test fills the list, sets the 1-based lvIndex and calls Activate before it reads
// fields, moves or saves. A row built here is enterprise-specific (generic 6) and, unless told
// otherwise, has the plain Major icon 4.
TrapDetailRow Row(std::int32_t sequence, std::string trapName, int icon = 4) {
  return {"2026-12-14 18:33:02",
          "gw1",
          std::move(trapName),
          "ifIndex = 3",
          sequence,
          icon,
          "10.0.0.1",
          6,
          "More words.",
          ""};
}

class TrapDetailTest : public testing::CriteriaDbTest {
 protected:
  void SetUp() override {
    CriteriaDbTest::SetUp();
    if (IsSkipped()) return;
    caches_ = std::make_unique<traps::TrapCaches>(db());
    traps::TrapInfo acme{.EnterpriseOid = testing::kAcmeOid, .SpecificTrapID = 5};
    caches_->ResolveTrap(acme);  // the cache now knows acmeLinkFail
    // A trap sent with the enterprise's ".0" form is cached under the plain OID.
    traps::TrapInfo alarm{.EnterpriseOid = "1.3.6.1.4.1.99999.0", .SpecificTrapID = 3};
    caches_->ResolveTrap(alarm);
    logic_ = std::make_unique<TrapDetailLogic>(db(), *caches_, prompt_, [this] { ++disabled_; });
    logic_->LVItem = &list_;
  }
  // Stores an acmeLinkFail trap (specific 5) without naming EventNotes, and returns the key the
  // database gave it, which a row needs for its notes to reach this record.
  std::int32_t storeTrap() {
    return static_cast<std::int32_t>(db().insertReturningKey(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source) "
        "VALUES (?, 6, 5, 100, '10.0.0.1')",
        "SequenceNumber", {testing::kAcmeOid}));
  }
  // Reads the table directly, so a test sees what was saved and not the list's copy. The sequence
  // must exist, as the result is dereferenced unchecked.
  std::string storedNotes(std::int32_t sequence) {
    return db()
        .queryOne("SELECT EventNotes FROM EventTrap WHERE SequenceNumber = ?", {sequence})
        ->text(0);
  }

  // The logic keeps a pointer to this list; declared after it, logic_ is destroyed first.
  testing::ListRows list_;
  ui::testing::RecordingPrompt prompt_;
  int disabled_ = 0;
  std::unique_ptr<traps::TrapCaches> caches_;
  std::unique_ptr<TrapDetailLogic> logic_;
};

TEST_P(TrapDetailTest, WalksTheListAndClosesPastEitherEnd) {
  list_.rows = {Row(11, "acmeLinkFail"), Row(12, "acmeLinkFail"), Row(13, "acmeLinkFail")};
  logic_->lvIndex = 1;
  ASSERT_TRUE(logic_->Activate());
  EXPECT_FALSE(list_.multiSelect);
  EXPECT_FALSE(logic_->previousEnabled());
  EXPECT_TRUE(logic_->nextEnabled());
  // The selection is 1-based like lvIndex: the first of the three rows is 1, the last is 3.
  EXPECT_EQ(list_.selected, std::vector<int>{1});
  EXPECT_EQ(logic_->SequenceNumber, 11);
  ASSERT_TRUE(logic_->Next());
  EXPECT_TRUE(logic_->previousEnabled());
  EXPECT_TRUE(logic_->nextEnabled());
  ASSERT_TRUE(logic_->Next());
  EXPECT_FALSE(logic_->nextEnabled());
  EXPECT_EQ(list_.selected, std::vector<int>{3});
  EXPECT_EQ(logic_->SequenceNumber, 13);
  // One call for each row shown: Activate and two successful Next calls.
  EXPECT_EQ(disabled_, 3);
  // Past the last row there is nothing to show: the window closes.
  EXPECT_FALSE(logic_->Next());
  logic_->Closed();
  EXPECT_TRUE(list_.multiSelect);

  // The same object is opened again after Closed, this time to step off the top from row 1.
  logic_->lvIndex = 1;
  ASSERT_TRUE(logic_->Activate());
  EXPECT_FALSE(logic_->Previous());

  list_.rows.resize(1);
  logic_->lvIndex = 1;
  ASSERT_TRUE(logic_->Activate());
  EXPECT_FALSE(logic_->previousEnabled());
  EXPECT_FALSE(logic_->nextEnabled());
  // Leaving the list at either end is no error, so no message appears.
  EXPECT_TRUE(prompt_.shown.empty());
}

TEST_P(TrapDetailTest, FieldsForEachKindOfTrapName) {
  struct Case {
    std::string trapName;
    int icon;
    std::string severity, enterprise, trapId;
  };
  // A dotted name is split at its last dot: the front is the enterprise and the last part the trap
  // number, or 0 when it is not a number, as with "x". A ".0" before the number is kept. Other
  // names are looked up in the cache, and one that is not there shows an empty OID and 0. Icons 10
  // and 12 are 4 and 6 plus 6, the form for traps with notes, and read as the same severity.
  const Case cases[] = {
      {"1.3.6.1.4.1.99999.1.2", 1, "Clear", "1.3.6.1.4.1.99999.1", "1.3.6.1.4.1.99999.1.2 (2)"},
      {"acmeLinkFail", 4, "Major", "acme (1.3.6.1.4.1.99999)", "acmeLinkFail (5)"},
      {"acmeLinkFail", 10, "Major", "acme (1.3.6.1.4.1.99999)", "acmeLinkFail (5)"},
      {"mystery", 12, "Critical", "mystery ()", "mystery (0)"},
      {"acmeAlarm", 6, "Critical", "acme (1.3.6.1.4.1.99999)", "acmeAlarm (3)"},
      {"1.3.6.1.4.1.99999.0.2", 2, "Minor", "1.3.6.1.4.1.99999.0", "1.3.6.1.4.1.99999.0.2 (2)"},
      {"1.3.6.1.4.1.4242.x", 3, "Information", "1.3.6.1.4.1.4242", "1.3.6.1.4.1.4242.x (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trapName + " " + std::to_string(c.icon));
    list_.rows = {Row(21, c.trapName, c.icon)};
    logic_->lvIndex = 1;
    ASSERT_TRUE(logic_->Activate());
    const TrapDetailFields& f = logic_->fields();
    EXPECT_EQ(f.lblSeverity, c.severity);
    EXPECT_EQ(f.lblEnterprise, c.enterprise);
    EXPECT_EQ(f.lblTrapID, c.trapId);
    EXPECT_EQ(f.lblGeneric, "enterpriseSpecific");
    EXPECT_EQ(f.lblIPAddress, "10.0.0.1");
    EXPECT_EQ(f.lblSource, "gw1");
    EXPECT_EQ(f.txtMoreInformation, "More words.");
  }
}

TEST_P(TrapDetailTest, NotesAreWrittenAndReadBack) {
  std::string accents;
  for (int i = 0; i < 127; ++i) accents += "\xC3\xA9";  // é: 254 bytes
  struct Case {
    const char* what;
    std::string typed, stored;
  };
  // Two limits apply, 128 characters and 255 bytes. 127 two-byte letters plus "a" meet both
  // exactly. One more two-byte letter instead makes 128 characters but 256 bytes, so that whole
  // letter is dropped and 254 bytes remain, with no half character stored.
  const Case cases[] = {
      {"an apostrophe", "it's the core switch'", "it's the core switch'"},
      {"not ASCII", "Störung – 障害 ✓", "Störung – 障害 ✓"},
      {"128 characters", std::string(128, 'n'), std::string(128, 'n')},
      {"the column's 255 bytes", accents + "a", accents + "a"},
      {"more characters than the box takes", std::string(200, 'x'), std::string(128, 'x')},
      {"more bytes than the column holds", accents + "\xC3\xA9", accents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t sequence = storeTrap();
    // The row in front shows whether a save touches a neighbour; lvIndex 2 is rows[1].
    list_.rows = {Row(sequence - 1, "acmeLinkFail"), Row(sequence, "acmeLinkFail", 4)};
    logic_->lvIndex = 2;
    ASSERT_TRUE(logic_->Activate());
    ASSERT_TRUE(logic_->Ok(c.typed));
    EXPECT_EQ(storedNotes(sequence), c.stored);
    EXPECT_EQ(list_.rows[1].notes, c.stored);
    EXPECT_EQ(list_.rows[1].icon, 10);  // Major with notes
    EXPECT_EQ(list_.rows[0].icon, 4);
    // Other notes later leave the annotated icon as it is.
    ASSERT_TRUE(logic_->Ok("again"));
    EXPECT_EQ(list_.rows[1].icon, 10);
  }
  // Emptied notes give the trap its plain icon back.
  ASSERT_TRUE(logic_->Ok(""));
  // The logic is still on the last case's row, whose icon goes from 10 back to 4.
  EXPECT_EQ(list_.rows[1].icon, 4);
  // Notes that are too long are cut without a message.
  EXPECT_TRUE(prompt_.shown.empty());
}

TEST_P(TrapDetailTest, ARefusedSaveKeepsTheWindowAndTheRow) {
  const std::int32_t sequence = storeTrap();
  list_.rows = {Row(sequence, "acmeLinkFail")};
  logic_->lvIndex = 1;
  ASSERT_TRUE(logic_->Activate());
  // Dropped after Activate, so the window is open and only the save can fail.
  db().execute("DROP TABLE EventTrap");
  EXPECT_FALSE(logic_->Ok("lost?"));
  ASSERT_EQ(prompt_.shown.size(), 1u);
  EXPECT_EQ(prompt_.shown[0].icon, ui::Icon::Critical);
  // The row takes the notes and the new icon only once the database has accepted them, so the list
  // never shows notes that were not stored.
  EXPECT_EQ(list_.rows[0].notes, "");
  EXPECT_EQ(list_.rows[0].icon, 4);
}

// TEST_P bodies run only when their suite is instantiated, here once for each engine.
CVD_DB_TEST_ON_ALL_ENGINES(TrapDetailTest);

}  // namespace
}  // namespace cvd::console
