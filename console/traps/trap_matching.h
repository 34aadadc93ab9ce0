// Matching a trap against the console's cached categories and filters. A criterion's empty
// texts, generic -1 and specific 0 stand for any value. Source names and keywords compare
// ignoring case, OIDs exactly; the trap's OID is expected in the form StripOidSuffix gives,
// the form in which criteria are stored.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/store/category_reader.h"
#include "console/store/filter_store.h"
#include "console/traps/trap_info.h"

namespace cvd::traps {

// One trap definition of a category and one cached category, as the category storage reads
// them (Trap_Group_Detail rows in Trap_Group order).
using TrapCriteria = categories::TrapDefinition;
using TrapCategory = categories::TrapCategory;
// One cached filter (a Trap_Detail row named by Trap_Filter_Group).
using TrapFilter = categories::FilterCriteria;

// Scores every criterion of every category, in cache order, 0-3 points: the source (name or
// address), the generic number (for 6 only with the same enterprise and a matching or any
// specific number), the keyword in the bindings. The first criterion with the highest score
// above 0 gives the trap its severity; without one the severity is 0. Sets and returns
// trap.TrapSeverity.
std::int32_t BestCategorySeverity(TrapInfo& trap, const std::vector<TrapCategory>& categories);

// True when a criterion of the first category named `category` (case ignored) matches the trap
// in every field. Later categories of the same name are not looked at.
bool TrapInCategory(const TrapInfo& trap, std::string_view category,
                    const std::vector<TrapCategory>& categories);

// True when a filter matches the trap: its source (name ignoring case, or address exactly),
// its generic number, for generic 6 also its enterprise and specific number, and its keyword.
// Sets and returns trap.TrapIsFiltered.
bool IsTrapFiltered(TrapInfo& trap, const std::vector<TrapFilter>& filters);

}  // namespace cvd::traps
