/*
 * Finds a computer's type by trying the inventory database first and the computer second.
 * GetSystemType opens a connection for each call, and a DbError anywhere in its work leads to the
 * direct question.
 */
#include "suite/explorer/system_type.h"

#include <optional>

#include "db/odbc/connection.h"

namespace cvd::explorer {
namespace {

constexpr const char* kTypeOfSystem = "SELECT System_Type FROM System_Table WHERE System_Name = ?";

// The stored type: nothing without a row, 0 for a row without a type.
std::optional<std::int64_t> StoredType(db::Connection& connection, const std::string& computer) {
  // The name is bound to the placeholder, so quotes in it cannot alter the statement.
  auto row = connection.queryOne(kTypeOfSystem, {computer});
  if (!row) return std::nullopt;
  return row->optInt64(0).value_or(0);
}

}  // namespace

int QuerySystemType(NetworkInventory& inventory, const std::string& computer) {
  if (computer.empty()) return 0;
  return inventory.querySystemType(computer);
}

int GetSystemType(NetworkInventory& inventory, const std::string& computer) {
  if (computer.empty()) return 0;
  try {
    db::Environment environment;
    db::Connection connection(environment, kInventorySource, std::chrono::seconds(5));
    auto stored = StoredType(connection, computer);
    // No row means there is nothing to refresh, so the computer is asked directly.
    if (!stored) return QuerySystemType(inventory, computer);
    if (*stored > 0) return static_cast<int>(*stored);
    // The result is ignored because the second read decides: a stored 0 that becomes 7 returns 7,
    // one still 0 returns -1.
    inventory.updateThisSystem(computer);
    stored = StoredType(connection, computer);
    return stored && *stored > 0 ? static_cast<int>(*stored) : -1;
  } catch (const db::DbError&) {
    // Without the inventory the computer is still asked itself.
    return QuerySystemType(inventory, computer);
  }
}

}  // namespace cvd::explorer
