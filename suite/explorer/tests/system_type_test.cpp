// The operating system of a computer from the inventory's rows, on every database engine.
#include "suite/explorer/system_type.h"

#include <gtest/gtest.h>

#include "db/testing/db_test.h"
#include "suite/explorer/tests/fake_inventory.h"

namespace cvd::explorer {
namespace {

// The tests are parameterised, and the macro at the end runs them on every engine.
class SystemTypeTest : public db::testing::DatabaseTest {};

TEST_P(SystemTypeTest, StoredTypeFirstThenTheComputer) {
  const char* insert =
      "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, "
      "System_Description, IP_Address) VALUES (?, 0, '', ?, '', '')";
  db().execute(insert, {"FILES", 7});
  // A stored type of 0 counts as not known yet: the inventory is asked to update BLANK, and the
  // answer is -1.
  db().execute(insert, {"BLANK", 0});
  testing::FakeInventory inventory;
  // FILES answers 3 here but is stored as 7, so a result of 7 with nothing asked proves that the
  // stored row wins.
  inventory.types = {{"NEWBOX", 10}, {"FILES", 3}};
  struct Case {
    const char* computer;
    int type;
    std::vector<std::string> asked;
  } cases[] = {
      {"FILES", 7, {}},
      {"files", 7, {}},  // names compare ignoring case
      {"BLANK", -1, {"update BLANK"}},
      {"NEWBOX", 10, {"query NEWBOX"}},
      {"NOBODY", -1, {"query NOBODY"}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the comparison covers this lookup's requests alone.
    inventory.asked.clear();
    EXPECT_EQ(GetSystemType(inventory, c.computer), c.type) << c.computer;
    EXPECT_EQ(inventory.asked, c.asked) << c.computer;
  }
}

CVD_DB_TEST_ON_ALL_ENGINES(SystemTypeTest);

}  // namespace
}  // namespace cvd::explorer
