/*
 * Gives a trap its names from the name cache, or from EventStructure on a miss, then scores and
 * filters it against the loaded categories and filters. The loaders refill those lists from the
 * database, so rules stored later take effect only after another load.
 */
#include "console/traps/trap_caches.h"

#include "console/traps/event_structure.h"
#include "console/traps/trap_text.h"

namespace cvd::traps {

namespace {

void CopyNames(const TrapNames& node, TrapInfo& trap) {
  trap.EnterpriseName = node.EnterpriseName;
  trap.SpecificTrapName = node.SpecificTrapName;
  trap.TrapDescription = node.TrapDescription;
}

}  // namespace

void TrapCaches::ResolveTrap(TrapInfo& trap) {
  // Nodes hold the stripped OID: looking up that form lets a trap whose OID still ends in ".0"
  // hit the cache too, instead of adding a node per trap.
  const TrapNames* node = names_.find(StripOidSuffix(trap.EnterpriseOid), trap.SpecificTrapID);
  // LookupTrapInfo also computes the severity and the filtered flag, so nothing is left to do
  // here.
  if (!node) {
    LookupTrapInfo(trap);
    return;
  }
  trap.EnterpriseOid = node->EnterpriseOid;
  CopyNames(*node, trap);
  // Computed for each trap even on a hit, because both depend on its source and bindings, while a
  // node is shared by all traps of one OID and number.
  BestCategorySeverity(trap);
  IsTrapFiltered(trap);
}

bool TrapCaches::LookupTrapInfo(TrapInfo& trap) {
  trap.EnterpriseOid = StripOidSuffix(trap.EnterpriseOid);
  // A reference into the trap, so it has to be taken as the stripped OID and the field left alone
  // from here on.
  const std::string& oid = trap.EnterpriseOid;
  const std::int32_t number = trap.SpecificTrapID;

  TrapNames node{.EnterpriseOid = oid, .RequestType = number};
  if (auto found = FindTrapDefinition(db_, oid, number)) {
    node.EnterpriseName = std::move(found->enterpriseName);
    node.SpecificTrapName = std::move(found->trapName);
    node.TrapDescription = std::move(found->description);
  } else {
    node.EnterpriseName = FindEnterpriseName(db_, oid).value_or(oid);
    node.SpecificTrapName = node.EnterpriseName + "." + std::to_string(number);
  }
  // Must come before the node is moved into the cache.
  CopyNames(node, trap);
  names_.add(std::move(node));
  BestCategorySeverity(trap);
  IsTrapFiltered(trap);
  return true;
}

bool TrapCaches::IsKnownSystem(std::string_view address, std::string& name) const {
  name = SystemNameOf(systems_, address);
  return true;
}

bool TrapCaches::LoadCategories(const ErrorReport& report) {
  ClearCategories();
  try {
    categories_ = categories::ReadTrapCategories(db_);
  } catch (const db::DbError& error) {
    if (report) report(error.what());
    return false;
  }
  return true;
}

bool TrapCaches::LoadFilters(const ErrorReport& report) {
  ClearFilters();
  try {
    for (auto& stored : categories::ReadFilters(db_))
      filters_.push_back(std::move(stored.criteria));
  } catch (const db::DbError& error) {
    ClearFilters();
    if (report) report(error.what());
    return false;
  }
  return true;
}

bool TrapCaches::LoadSystems() {
  ClearSystemList();
  systems_ = ReadTrapManagerSystems(db_);
  return true;
}

}  // namespace cvd::traps
