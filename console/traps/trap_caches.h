// The trap console's caches and the operations that give a trap its names, its severity and
// its filtered flag, none of which the event database stores with the trap:
//
// - the category cache: every trap category with its trap definitions, in stored order (the
//   tie-break of the severity scoring);
// - the filter cache: every trap filter, in stored order;
// - the trap-name cache (trap_name_cache.h): names and descriptions found in EventStructure;
// - the monitored-systems list (system_list.h).
//
// One object lives for the console's life on its user-interface thread, over the console's
// one database connection; nothing here is locked. The operations keep the console's names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/traps/system_list.h"
#include "console/traps/trap_info.h"
#include "console/traps/trap_matching.h"
#include "console/traps/trap_name_cache.h"
#include "db/odbc/database.h"

namespace cvd::traps {

// Shows a database error's description to the user (the console: a message box with the
// critical-stop icon and the program's title).
using ErrorReport = std::function<void(const std::string& description)>;

// Directions of TranslateEnterprise.
inline constexpr int kOidToName = 0;
inline constexpr int kNameToOid = 1;  // any value but 0

class TrapCaches {
 public:
  explicit TrapCaches(db::Connection& db) : db_(db) {}

  // Fills the trap's EnterpriseName, SpecificTrapName and TrapDescription from the trap-name
  // cache, or from the database on a miss (LookupTrapInfo), and computes its TrapSeverity and
  // TrapIsFiltered. The trap's OID is looked up, and left, in the form StripOidSuffix gives.
  // Database errors are thrown.
  void ResolveTrap(TrapInfo& trap);

  // Resolves the trap's names from EventStructure and adds them to the trap-name cache; the
  // trap's OID is stripped first. A trap the table does not know is named
  // "<enterprise name>.<number>" with no description; an enterprise it does not know is named
  // after its OID. Computes the severity and filtered flag. Always true; database errors are
  // thrown, leaving the cache unchanged.
  bool LookupTrapInfo(TrapInfo& trap);

  std::int32_t BestCategorySeverity(TrapInfo& trap) const {
    return traps::BestCategorySeverity(trap, categories_);
  }
  bool TrapInCategory(const TrapInfo& trap, std::string_view category) const {
    return traps::TrapInCategory(trap, category, categories_);
  }
  bool IsTrapFiltered(TrapInfo& trap) const { return traps::IsTrapFiltered(trap, filters_); }

  // Sets `name` to the system's name for a source address, else to the address. Always true:
  // every source is accepted.
  bool IsKnownSystem(std::string_view address, std::string& name) const;

  // Rebuild one cache from the database. A database error is reported through `report` (if set),
  // returns false and leaves that cache empty.
  bool LoadCategories(const ErrorReport& report);
  bool LoadFilters(const ErrorReport& report);
  // Database errors are thrown, leaving the list empty. Always true otherwise.
  bool LoadSystems();

  void ClearCategories() { categories_.clear(); }
  void ClearFilters() { filters_.clear(); }
  void ClearTrapNameCache() { names_.clear(); }
  void ClearSystemList() { systems_.clear(); }
  // A system the Systems window meets for the first time, after the loaded ones.
  void AddSystem(Devices system) { systems_.push_back(std::move(system)); }

  // Enterprise OID to name (kOidToName) or name to OID (any other direction): the trap-name
  // cache is asked first, both ways whatever the direction; then EventStructure. A text that
  // already is what is asked for (a name without a ".", an OID with one) comes back unchanged;
  // an unknown one gives an empty text. OIDs come back in the form StripOidSuffix gives.
  std::string TranslateEnterprise(std::string_view text, int direction);
  // The enterprise name of a trap name as the lists show it: the text before the last "." of
  // a name holding one after its first character, else the cached enterprise of that trap
  // name, else the name itself.
  std::string EnterpriseNameFromCache(std::string_view trapName) const;
  // The trap name of an enterprise OID (used as given) and a specific number: from the cache,
  // else from EventStructure, else "<enterprise name or OID>.<number>". Adds nothing to the
  // cache.
  std::string LookupSpecificTrapName(std::string_view oid, std::int32_t number);

  const std::vector<TrapCategory>& categories() const { return categories_; }
  const std::vector<TrapFilter>& filters() const { return filters_; }
  const TrapNameCache& trapNames() const { return names_; }
  const std::vector<Devices>& systems() const { return systems_; }

 private:
  db::Connection& db_;
  std::vector<TrapCategory> categories_;
  std::vector<TrapFilter> filters_;
  TrapNameCache names_;
  std::vector<Devices> systems_;
};

}  // namespace cvd::traps
