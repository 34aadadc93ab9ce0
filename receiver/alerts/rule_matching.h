// Which rules a stored trap or event sets off, and the trap's names from the MIB store's trap
// list for the texts of the actions.
#pragma once

#include <string>
#include <string_view>

#include "mib/store/mib_records.h"
#include "receiver/alerts/alert_rules.h"
#include "receiver/core/trap_records.h"

namespace cvd::receiver {

std::string UpperText(std::string text);

// Whether an enterprise OID longer than two characters ends in ".0", and removing it.
bool EndsWithZeroArc(std::string_view oid);
void StripTrailingZeroArc(std::string& oid);

// The rule's criteria against a trap whose enterprise OID has lost its trailing ".0";
// `upperBindings` is the upper-cased binding text.
bool MatchesTrap(const TrapRuleCriteria& rule, const TrapRecord& trap,
                 std::string_view upperBindings);
// The rule's criteria against an event; `upperText` is the upper-cased description followed
// by the extended description.
bool MatchesEvent(const EventRuleCriteria& rule, const WinEventRecord& event,
                  std::string_view upperText);

// Walks the store's trap definitions in list order: the first one of the trap's enterprise
// names an enterprise still unnamed; the one that also has the trap's specific number gives
// the trap name.
void NameTrapFromStore(TrapRecord& trap, const _MIB_LIST* store);

}  // namespace cvd::receiver
