// What the criteria and detail tests share: an EventStructure with two named enterprises (one
// of them with a trap name twice and names in mixed case), two trap categories written in an
// order that is not alphabetical, a category without a trap group, and a trap list the test
// holds for the detail window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/store/category_store.h"
#include "console/views/trap_detail_logic.h"
#include "db/testing/db_test.h"

namespace cvd::console::testing {

inline constexpr const char* kAcmeOid = "1.3.6.1.4.1.99999";

// The calling window's trap list, as the detail window sees it.
class ListRows : public TrapDetailRows {
 public:
  int count() const override { return static_cast<int>(rows.size()); }
  std::optional<TrapDetailRow> row(int index) const override {
    if (index < 1 || index > count()) return std::nullopt;
    return rows[index - 1];
  }
  void selectOnly(int index) override { selected = {index}; }
  void setMultiSelect(bool on) override { multiSelect = on; }
  void setNotes(int index, const std::string& notes, int icon) override {
    rows[index - 1].notes = notes;
    rows[index - 1].icon = icon;
  }
  std::vector<TrapDetailRow> rows;
  std::vector<int> selected;  // the selected rows, in order
  bool multiSelect = true;
};

class CriteriaDbTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    addDefinition(kAcmeOid, 5, "acmeLinkFail", "acme", "The link to the vault failed.");
    addDefinition("1.3.6.1.4.1.9", 1, "ciscoConfig", "Cisco", "");
    addDefinition(kAcmeOid, 2, "AcmeBoot", "acme", "");
    addDefinition(kAcmeOid, 3, "acmeAlarm", "acme", "");
    addDefinition("1.3.6.1.4.1.99999.0", 3, "acmeAlarm", "acme", "");
    addDefinition("1.3.6.1.4.1.2", 1, "ibmTrap", "banana", "");
    categories::CreateTrapCategory(db(), "Routers", "", 0, {{"", kAcmeOid, 6, 5, 3, ""}});
    categories::CreateTrapCategory(db(), "Alarms", "", 0, {{"", kAcmeOid, 6, 3, 5, ""}});
    db().execute(
        "INSERT INTO Category_Group_Master (Category_Name, Category_Desc, Severity) "
        "VALUES ('Files', '', 0)");
  }
  void addDefinition(const std::string& oid, int number, const std::string& trap,
                     const std::string& enterprise, const std::string& description) {
    db().execute(
        "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, Name, "
        "TrapDescription) VALUES (?, ?, ?, 6, ?, ?)",
        {oid, number, trap, enterprise, db::Memo{description}});
  }
};

}  // namespace cvd::console::testing
