// A database with the trap definitions the tests name traps from, and helpers that write
// categories and filters through the category storage, the way the console's dialogs do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "category_store.h"
#include "db_test.h"
#include "filter_store.h"
#include "trap_info.h"

namespace cvd::traps {
// Shows a trap field by field in test failures.
void PrintTo(const TrapInfo& trap, std::ostream* out);
}  // namespace cvd::traps

namespace cvd::traps::testing {

inline constexpr const char* kCisco = "1.3.6.1.4.1.9";
// Registered in EventStructure only in its ".0" form.
inline constexpr const char* kUcd = "1.3.6.1.4.1.2021";
inline constexpr const char* kUnknown = "1.3.6.1.4.1.9999";

struct CategorySpec {
  std::string name;
  std::vector<categories::TrapDefinition> definitions;
};

TrapInfo Trap(std::string ip, std::string name, std::string oid, std::int32_t generic,
              std::int32_t specific, std::string bindings = "");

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
