#include "console/store/action_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/testing/db_test.h"

namespace {

using namespace cvd::alerts;
using cvd::db::DbError;
using cvd::db::Engine;
using cvd::db::testing::DatabaseTest;

class ActionStoreTest : public DatabaseTest {
 protected:
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
};

TEST_P(ActionStoreTest, EqualValuesGiveTheSameRowAndNewValuesANewOne) {
  BeepAction beep{"three short", 3, 1, 2, 800};
  const std::int32_t first = SaveBeepAction(db(), beep);
  EXPECT_GT(first, 1);
  // The description is no part of a beep's identity, and a found row keeps its own.
  beep.description = "another label";
  EXPECT_EQ(SaveBeepAction(db(), beep), first);
  EXPECT_EQ(
      db().queryOne("SELECT Description FROM Beep_Detail WHERE Beep_ID = ?", {first})->text(0),
      "three short");
  EXPECT_NE(SaveBeepAction(db(), {"", 3, 1, 2, 801}), first);
  EXPECT_GT(SaveBeepAction(db(), {"empty fields", 0, 0, 0, 0}), 1);

  EmailAction mail{"mail.example.net", "ops@example.net", "kx@example.net", "Trap"};
  const std::int32_t mailId = SaveEmailAction(db(), mail);
  EXPECT_EQ(SaveEmailAction(db(), mail), mailId);
  mail.subject = "Other trap";
  EXPECT_NE(SaveEmailAction(db(), mail), mailId);

  // Apostrophes are values like any other, in look-up and insert alike.
  const std::int32_t messageId = SaveMessageAction(db(), "O'Brien's PC");
  EXPECT_EQ(SaveMessageAction(db(), "O'Brien's PC"), messageId);
  EXPECT_EQ(
      db().queryOne("SELECT Destination FROM Message_Detail WHERE Message_ID = ?", {messageId})
          ->text(0),
      "O'Brien's PC");

  const std::int32_t customId = SaveCustomAction(db(), "/opt/kx/on-trap --tag 'a b'");
  EXPECT_EQ(SaveCustomAction(db(), "/opt/kx/on-trap --tag 'a b'"), customId);
  auto custom = db().queryOne(
      "SELECT Description FROM Custom_Action_Detail WHERE Custom_Action_ID = ?", {customId});
  EXPECT_EQ(custom->text(0), " ");

  // The Message columns keep their default (NULL) in every row written here.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Email_Detail WHERE Message IS NOT NULL")->int64(0),
            0);
  EXPECT_EQ(
      db().queryOne("SELECT COUNT(*) FROM Message_Detail WHERE Message IS NOT NULL")->int64(0), 0);
}

TEST_P(ActionStoreTest, TheNoActionRowIsNeverFound) {
  // A database whose seed rows hold the values a user may enter (an older one wrote '' and
  // zeros): those values still give a row of their own.
  db().execute(
      "UPDATE Beep_Detail SET Description = '', Beep_Count = 0, Duration = 0, Delay = 0, "
      "Frequency = 0 WHERE Beep_ID = 1");
  db().execute(
      "UPDATE Email_Detail SET Smtp_Server = '', Email_To = '', Email_From = '', "
      "Subject = '' WHERE Email_ID = 1");
  db().execute("UPDATE Message_Detail SET Destination = '' WHERE Message_ID = 1");
  db().execute(
      "UPDATE Custom_Action_Detail SET Custom_Action_File = '' WHERE Custom_Action_ID = 1");
  EXPECT_GT(SaveBeepAction(db(), {"", 0, 0, 0, 0}), 1);
  EXPECT_GT(SaveEmailAction(db(), {}), 1);
  EXPECT_GT(SaveMessageAction(db(), ""), 1);
  EXPECT_GT(SaveCustomAction(db(), ""), 1);
}

TEST_P(ActionStoreTest, ANullSubjectIsNotTheEmptySubject) {
  db().execute(
      "INSERT INTO Email_Detail (Smtp_Server, Email_To, Email_From, Subject) "
      "VALUES ('smtp', 'to@x', 'from@x', NULL)");
  const std::int32_t nullSubject =
      db().queryOne("SELECT MAX(Email_ID) FROM Email_Detail")->int32(0);
  const std::int32_t empty = SaveEmailAction(db(), {"smtp", "to@x", "from@x", ""});
  EXPECT_NE(empty, nullSubject);
  EXPECT_EQ(SaveEmailAction(db(), {"smtp", "to@x", "from@x", ""}), empty);
  EXPECT_FALSE(
      db().queryOne("SELECT Subject FROM Email_Detail WHERE Email_ID = ?", {empty})->isNull(0));
}

TEST_P(ActionStoreTest, TheFirstOfEqualRowsWinsAfterUpdates) {
  // Two consoles may both add the same values; the look-up keeps naming the older row even
  // after an update has moved it within the table (PostgreSQL writes updated rows anew).
  for (int i = 0; i < 2; ++i) {
    db().execute("INSERT INTO Message_Detail (Destination) VALUES ('NOC')");
  }
  auto ids = db().query(
      "SELECT Message_ID FROM Message_Detail WHERE Destination = 'NOC' "
      "ORDER BY Message_ID");
  ASSERT_EQ(ids.size(), 2u);
  db().execute("UPDATE Message_Detail SET Message = 'touched' WHERE Message_ID = ?",
               {ids[0].int32(0)});
  EXPECT_EQ(SaveMessageAction(db(), "NOC"), ids[0].int32(0));
}

TEST_P(ActionStoreTest, ANewRowNumberedOneIsAFailureAndLeavesNothing) {
  // The seed row gone and the numbering restarted: the next row would get ID 1, which every
  // reader takes for "no action". That is an error, never an action ID.
  db().execute("DELETE FROM Beep_Detail");
  if (engine() == Engine::SQLite) {
    db().execute("DELETE FROM sqlite_sequence WHERE name = 'Beep_Detail'");
  } else {
    db().execute("ALTER TABLE Beep_Detail ALTER COLUMN Beep_ID RESTART WITH 1");
  }
  EXPECT_THROW(SaveBeepAction(db(), {"b", 1, 1, 1, 440}), DbError);
  EXPECT_EQ(Count("Beep_Detail"), 0);
}

TEST_P(ActionStoreTest, LongTextsAreFoundAgainAsStored) {
  // Text is cut to 255 bytes before it is bound, for the look-up and the insert alike.
  const std::string path = "/opt/" + std::string(400, 'p');
  const std::int32_t id = SaveCustomAction(db(), path);
  EXPECT_EQ(SaveCustomAction(db(), path), id);
  EXPECT_EQ(Count("Custom_Action_Detail"), 2);
}

CVD_DB_TEST_ON_ALL_ENGINES(ActionStoreTest);

TEST(ActionNumberTest, FieldTexts) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {{"", 0},
                        {"0", 0},
                        {"800", 800},
                        {"007", 7},
                        {"2147483647", 2147483647},
                        {"2147483648", std::nullopt},
                        {"-1", std::nullopt},
                        {"+1", std::nullopt},
                        {"1 ", std::nullopt},
                        {"12a", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseActionNumber(c.text), c.value) << c.text;
}

}  // namespace
