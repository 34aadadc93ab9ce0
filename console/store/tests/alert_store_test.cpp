/*
 * Runs the alert operations against test databases and checks the rows they leave, read back with
 * plain SQL. An alert is a Trap_Action_Group row that points to a criteria row and may have a
 * notification row of four action ids, where 1 means no action. The tests therefore store criteria
 * and actions first, then the alert that names them. The exact counts rely on each test starting
 * without criteria rows or alerts.
 */
#include "console/store/alert_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "db/testing/db_test.h"

namespace {

using namespace cvd::alerts;
using cvd::db::DbError;
using cvd::db::testing::DatabaseTest;
using ::testing::ElementsAre;

class AlertStoreTest : public DatabaseTest {
 protected:
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  // The four action columns of the alert's notification rows, in row order.
  std::vector<std::vector<std::int64_t>> Actions(std::int32_t alertId) {
    // An empty result means the alert has no notification row, which is not the same as one row of
    // four 1s.
    std::vector<std::vector<std::int64_t>> rows;
    for (const auto& r :
         db().query("SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master "
                    "WHERE Trap_Group_ID = ? ORDER BY Row_Seq",
                    {alertId})) {
      rows.push_back({r.int64(0), r.int64(1), r.int64(2), r.int64(3)});
    }
    return rows;
  }
  std::int32_t TrapIdOf(std::int32_t alertId) {
    return db()
        .queryOne("SELECT Trap_ID FROM Trap_Action_Group WHERE Trap_Group_ID = ?", {alertId})
        ->int32(0);
  }
};

// Generic trap 2 is linkDown in SNMP. The fields not named keep their defaults, so two calls with
// the same source give equal criteria.
TrapCriteriaRow LinkDown(std::string source = "10.0.0.1") {
  return {.sourceAgent = std::move(source), .genericTrap = 2};
}

TEST_P(AlertStoreTest, CriteriaRowsAreFoundByAllSevenValues) {
  const std::int32_t id = FindOrInsertCriteria(db(), LinkDown());
  EXPECT_EQ(FindOrInsertCriteria(db(), LinkDown()), id);

  // Each column takes part in the identity.
  std::vector<TrapCriteriaRow> others(7, LinkDown());
  // Each entry differs from the base row in one field. A look-up that ignored that column would
  // return the base row's id, and the set would end with fewer than 1 + 7 = 8 ids.
  others[0].sourceAgent = "10.0.0.2";
  others[1].community = "public";
  others[2].enterpriseOid = "1.3.6.1.4.1.9";
  others[3].genericTrap = 3;
  others[4].specificTrap = 5;
  others[5].severity = 4;
  others[6].eventDescription = "it's down";
  std::set<std::int32_t> ids{id};
  for (const auto& c : others) ids.insert(FindOrInsertCriteria(db(), c));
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(Count("Trap_Detail"), 8);
  // others[6] was inserted last, so its key is expected to be the highest and thus the last in the
  // ordered set. Its apostrophe must survive both insert and look-up.
  EXPECT_EQ(FindOrInsertCriteria(db(), others[6]), *ids.rbegin());

  // Empty texts are stored as empty texts, not NULL.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Detail WHERE Community IS NULL OR "
                          "EnterpriseOid IS NULL OR EventDescription IS NULL")
                ->int64(0),
            0);
}

TEST_P(AlertStoreTest, CreateWritesANotificationRowOnlyForAnAlertWithActions) {
  const std::int32_t trap = FindOrInsertCriteria(db(), LinkDown());
  const std::int32_t quiet = CreateAlert(db(), "No actions", trap, {});
  EXPECT_TRUE(Actions(quiet).empty());

  const std::int32_t beep = SaveBeepAction(db(), {"b", 1, 1, 1, 440});
  const std::int32_t loud = CreateAlert(db(), "Beep on link down", trap, {.beepId = beep});
  EXPECT_NE(loud, quiet);
  EXPECT_EQ(TrapIdOf(loud), trap);
  // Kinds without an action are 1, also when the caller passed 0.
  EXPECT_THAT(Actions(loud), ElementsAre(ElementsAre(beep, 1, 1, 1)));
  // The beep's id only serves as a number above 1 in the third place, the message column; the
  // zeros around it must come back as 1.
  const std::int32_t zeros = CreateAlert(db(), "Zeros", trap, {0, 0, beep, 0});
  EXPECT_THAT(Actions(zeros), ElementsAre(ElementsAre(1, 1, beep, 1)));
}

TEST_P(AlertStoreTest, ChangeRewritesTheRuleAndKeepsSharedCriteria) {
  const std::int32_t shared = FindOrInsertCriteria(db(), LinkDown());
  const std::int32_t a = CreateAlert(db(), "A", shared, {});
  const std::int32_t b = CreateAlert(db(), "B", shared, {});
  const std::int32_t mail = SaveEmailAction(db(), {"smtp", "to@x", "from@x", "s"});

  // An alert without a notification row gets one with all five columns.
  const std::int32_t moved = FindOrInsertCriteria(db(), LinkDown("10.0.0.9"));
  ChangeAlert(db(), a, "A renamed", moved, {.emailId = mail});
  EXPECT_EQ(db().queryOne("SELECT Description FROM Trap_Action_Group WHERE Trap_Group_ID = ?", {a})
                ->text(0),
            "A renamed");
  EXPECT_EQ(TrapIdOf(a), moved);
  EXPECT_EQ(TrapIdOf(b), shared);  // the other alert stays on the old row, which stays
  EXPECT_EQ(Count("Trap_Detail"), 2);
  EXPECT_THAT(Actions(a), ElementsAre(ElementsAre(1, mail, 1, 1)));

  // Removing every action keeps a row of four 1s.
  ChangeAlert(db(), a, "A renamed", moved, {});
  EXPECT_THAT(Actions(a), ElementsAre(ElementsAre(1, 1, 1, 1)));
  EXPECT_TRUE(Actions(b).empty());
}

TEST_P(AlertStoreTest, SetAndClearOneAction) {
  const std::int32_t trap = FindOrInsertCriteria(db(), LinkDown());
  const std::int32_t alert = CreateAlert(db(), "A", trap, {});
  const std::int32_t message = SaveMessageAction(db(), "NOC");
  const std::int32_t custom = SaveCustomAction(db(), "/bin/true");

  // Without a notification row: one naming only that action; the others take the default.
  SetAlertAction(db(), alert, ActionKind::Message, message);
  EXPECT_THAT(Actions(alert), ElementsAre(ElementsAre(1, 1, message, 1)));
  SetAlertAction(db(), alert, ActionKind::Custom, custom);
  // The second call must fill the row already there; an added row would show as a second entry.
  EXPECT_THAT(Actions(alert), ElementsAre(ElementsAre(1, 1, message, custom)));
  ClearAlertAction(db(), alert, ActionKind::Message);
  EXPECT_THAT(Actions(alert), ElementsAre(ElementsAre(1, 1, 1, custom)));

  // An ID of 1 or less names no action row: refused, nothing written.
  EXPECT_THROW(SetAlertAction(db(), alert, ActionKind::Beep, 1), std::invalid_argument);
  EXPECT_THROW(SetAlertAction(db(), alert, ActionKind::Beep, 0), std::invalid_argument);
  // A write made before the refusal of 0 would show here as 0 in the first place.
  EXPECT_THAT(Actions(alert), ElementsAre(ElementsAre(1, 1, 1, custom)));
}

TEST_P(AlertStoreTest, DeleteLeavesCriteriaAndActionsForTheNextAlert) {
  const std::int32_t trap = FindOrInsertCriteria(db(), LinkDown());
  const std::int32_t beep = SaveBeepAction(db(), {"b", 2, 1, 1, 600});
  const std::int32_t alert = CreateAlert(db(), "Gone soon", trap, {.beepId = beep});
  DeleteAlert(db(), alert);
  EXPECT_EQ(Count("Trap_Action_Group"), 0);
  EXPECT_EQ(Count("Trap_Notification_Master"), 0);
  EXPECT_EQ(FindOrInsertCriteria(db(), LinkDown()), trap);
  // The label differs, but a beep is found by its numbers alone, so the row left by the deleted
  // alert is used again.
  EXPECT_EQ(SaveBeepAction(db(), {"other", 2, 1, 1, 600}), beep);
}

TEST_P(AlertStoreTest, AnOperationJoinsTheCallersTransaction) {
  const std::int32_t trap = FindOrInsertCriteria(db(), LinkDown());
  {
    // Both calls below must join this transaction; if one committed on its own, its rows would
    // survive the rollback and raise the counts.
    cvd::db::Transaction transaction(db());
    const std::int32_t beep = SaveBeepAction(db(), {"b", 1, 1, 1, 440});
    CreateAlert(db(), "Staged", trap, {.beepId = beep});
    transaction.rollback();
  }
  EXPECT_EQ(Count("Trap_Action_Group"), 0);
  EXPECT_EQ(Count("Trap_Notification_Master"), 0);
  // The row left is the seed row that stands for no action, so the staged beep is gone as well.
  EXPECT_EQ(Count("Beep_Detail"), 1);
}

CVD_DB_TEST_ON_ALL_ENGINES(AlertStoreTest);

}  // namespace
