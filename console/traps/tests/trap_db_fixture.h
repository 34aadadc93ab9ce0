// A database with the trap definitions the tests name traps from, and helpers that write
// categories and filters through the category storage, the way the console's dialogs do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/store/category_store.h"
#include "console/store/filter_store.h"
#include "console/traps/tests/test_traps.h"
#include "console/traps/trap_info.h"
#include "db/testing/db_test.h"

namespace cvd::traps::testing {

// Enterprises of the trap definitions in EventStructure: kCisco as is, kUcd only in its ".0"
// form, kUnknown not at all.
inline constexpr const char* kUcd = "1.3.6.1.4.1.2021";
inline constexpr const char* kUnknown = "1.3.6.1.4.1.9999";

struct CategorySpec {
  std::string name;
  std::vector<categories::TrapDefinition> definitions;
};

class TrapDbTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override;

  // One EventStructure row, as the receiver copies a trap of the MIB store.
  void AddTrapDefinition(const std::string& oid, std::int32_t number, const std::string& trapName,
                         const std::string& enterpriseName, const std::string& description);
  void AddCategories(const std::vector<CategorySpec>& specs);
  void AddFilters(const std::vector<categories::FilterCriteria>& filters);
  // Removes every category, definition and filter row.
  void EmptyRuleTables();
};

}  // namespace cvd::traps::testing
