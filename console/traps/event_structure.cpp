/*
 * Searches EventStructure for trap and enterprise names. Lookups by OID try the OID as given and
 * then with ".0" added, while lookups by name run a single query. Ordering by Row_Seq makes the
 * first written row win among duplicates, and a search for one row that finds nothing returns an
 * empty optional.
 */
#include "console/traps/event_structure.h"

#include <string>

namespace cvd::traps {

namespace {

// The second form an enterprise OID is looked for in.
std::string WithZeroSuffix(std::string_view oid) { return std::string(oid) + ".0"; }

std::optional<TrapDefinitionText> DefinitionOf(db::Connection& db, const std::string& oid,
                                               std::int32_t number) {
  auto row = db.queryOne(
      "SELECT Name, SpecificTrap, TrapDescription FROM EventStructure "
      "WHERE EnterpriseOid = ? AND RequestType = ? ORDER BY Row_Seq LIMIT 1",
      {oid, number});
  if (!row) return std::nullopt;
  return TrapDefinitionText{row->text(0), row->text(1), row->text(2)};
}

std::optional<std::string> NameOf(db::Connection& db, const std::string& oid) {
  auto row = db.queryOne(
      "SELECT Name FROM EventStructure WHERE EnterpriseOid = ? ORDER BY Row_Seq LIMIT 1", {oid});
  if (!row) return std::nullopt;
  return row->text(0);
}

}  // namespace

std::optional<TrapDefinitionText> FindTrapDefinition(db::Connection& db, std::string_view oid,
                                                     std::int32_t number) {
  if (auto found = DefinitionOf(db, std::string(oid), number)) return found;
  // For OID 1.3.6.1.4.1.9 and number 12 this looks for 1.3.6.1.4.1.9.0 with the same number. It is
  // reached only when the plain form has no such trap, even if it has others.
  return DefinitionOf(db, WithZeroSuffix(oid), number);
}

std::optional<std::string> FindEnterpriseName(db::Connection& db, std::string_view oid) {
  // A row with an empty name still counts as found, so the second form is not tried.
  if (auto found = NameOf(db, std::string(oid))) return found;
  return NameOf(db, WithZeroSuffix(oid));
}

std::optional<std::string> FindEnterpriseOid(db::Connection& db, std::string_view name) {
  auto row = db.queryOne(
      "SELECT EnterpriseOid FROM EventStructure WHERE Name = ? ORDER BY Row_Seq LIMIT 1", {name});
  if (!row) return std::nullopt;
  // The stored OID may end in ".0"; TranslateEnterprise strips the suffix itself.
  return row->text(0);
}

std::vector<std::string> ReadEnterpriseNames(db::Connection& db) {
  std::vector<std::string> names;
  for (const auto& row : db.query("SELECT Name FROM EventStructure ORDER BY Row_Seq"))
    names.push_back(row.text(0));
  return names;
}

// An unknown enterprise gives an empty list, not an error.
std::vector<EnterpriseTrap> ReadEnterpriseTraps(db::Connection& db, std::string_view enterprise) {
  std::vector<EnterpriseTrap> traps;
  for (const auto& row :
       db.query("SELECT SpecificTrap, RequestType, TrapDescription FROM EventStructure "
                "WHERE Name = ? ORDER BY Row_Seq",
                {enterprise}))
    traps.push_back({row.text(0), row.int32(1), row.text(2)});
  return traps;
}

}  // namespace cvd::traps
