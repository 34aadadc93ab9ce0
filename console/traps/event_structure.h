// Reading the trap definitions the receiver copies from the MIB store into EventStructure:
// the names and description of one trap, the name of an enterprise and the OID of a name.
// Each search takes the first row in the order the rows were written; values are bound as
// parameters, so a quote in an OID or a name cannot change a search. Database errors are
// thrown (db::DbError).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::traps {

// The names of one trap definition: the enterprise's Name, the trap's SpecificTrap name and
// its TrapDescription.
struct TrapDefinitionText {
  std::string enterpriseName{};
  std::string trapName{};
  std::string description{};
};

// The definition of (oid, number); when there is none, that of (oid & ".0", number). The
// MIB store may register an enterprise's traps under either form.
std::optional<TrapDefinitionText> FindTrapDefinition(db::Connection& db, std::string_view oid,
                                                     std::int32_t number);

// The Name of the first row of the enterprise `oid`, else of `oid` & ".0".
std::optional<std::string> FindEnterpriseName(db::Connection& db, std::string_view oid);

// The EnterpriseOid of the first row whose Name is `name` (compared the way the database
// compares names: case ignored), as stored.
std::optional<std::string> FindEnterpriseOid(db::Connection& db, std::string_view name);

// The Name of every row, in the order the rows were written, repeats included: the criteria
// panels list the distinct ones.
std::vector<std::string> ReadEnterpriseNames(db::Connection& db);

// One trap of an enterprise as the criteria panels list it.
struct EnterpriseTrap {
  std::string name{};         // SpecificTrap
  std::int32_t number = 0;    // RequestType
  std::string description{};  // TrapDescription

  bool operator==(const EnterpriseTrap&) const = default;
};

// The traps of the rows whose Name is `enterprise` (compared the way the database compares
// names), in the order the rows were written.
std::vector<EnterpriseTrap> ReadEnterpriseTraps(db::Connection& db, std::string_view enterprise);

}  // namespace cvd::traps
