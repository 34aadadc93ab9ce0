/*
 * Weighs a trap against cached criteria in three ways: a score that counts agreeing fields, a
 * strict match that needs every given field to agree, and a filter test that gives up at the first
 * disagreement. The public functions walk the caches in order, so that order settles ties between
 * scores and decides which of two categories with one name counts. Nothing is kept between calls;
 * the severity and the filtered flag are written into the trap itself.
 */
#include "console/traps/trap_matching.h"

#include "console/traps/trap_text.h"

namespace cvd::traps {

namespace {

constexpr std::int32_t kAnyGeneric = -1;
constexpr std::int32_t kAnySpecific = 0;
constexpr std::int32_t kEnterpriseSpecific = 6;

bool KeywordIn(const TrapInfo& trap, const std::string& keyword) {
  return ContainsIgnoringCase(trap.VarBinds, keyword);
}

bool SpecificMatches(std::int32_t wanted, const TrapInfo& trap) {
  return wanted == kAnySpecific || wanted == trap.SpecificTrapID;
}

// A category criterion's source: the system's name or its address, case ignored.
bool SourceIs(const std::string& source, const TrapInfo& trap) {
  return EqualsIgnoringCase(source, trap.SourceName) || EqualsIgnoringCase(source, trap.SourceIP);
}

// A field left open earns nothing and a field that disagrees costs nothing. A criterion with a
// matching source, generic 2 and a keyword the bindings lack scores 2 for a linkDown trap.
int Score(const TrapCriteria& c, const TrapInfo& trap) {
  int score = 0;
  if (!c.sourceAgent.empty() && SourceIs(c.sourceAgent, trap)) ++score;
  if (c.genericTrap != kAnyGeneric && c.genericTrap == trap.Generic) {
    // An enterprise-specific number means something only together with its enterprise.
    if (c.genericTrap != kEnterpriseSpecific ||
        (!c.enterpriseOid.empty() && c.enterpriseOid == trap.EnterpriseOid &&
         SpecificMatches(c.specificTrap, trap))) {
      ++score;
    }
  }
  if (!c.eventDescription.empty() && KeywordIn(trap, c.eventDescription)) ++score;
  return score;
}

// Here an open field passes and one disagreement is enough to fail, so a criterion with every
// field open matches any trap although Score gives it 0. The specific number counts for every
// generic number: generic 3 with specific 5 rejects a linkUp trap whose specific number is 0.
bool MatchesAll(const TrapCriteria& c, const TrapInfo& trap) {
  return (c.sourceAgent.empty() || SourceIs(c.sourceAgent, trap)) &&
         (c.genericTrap == kAnyGeneric || c.genericTrap == trap.Generic) &&
         (c.enterpriseOid.empty() || c.enterpriseOid == trap.EnterpriseOid) &&
         SpecificMatches(c.specificTrap, trap) &&
         (c.eventDescription.empty() || KeywordIn(trap, c.eventDescription));
}

bool FilterMatches(const TrapFilter& f, const TrapInfo& trap) {
  if (!f.sourceAgent.empty() && !EqualsIgnoringCase(f.sourceAgent, trap.SourceName) &&
      f.sourceAgent != trap.SourceIP) {
    return false;
  }
  if (f.genericTrap != kAnyGeneric && f.genericTrap != trap.Generic) return false;
  // A filter on every generic number ignores its enterprise and specific number.
  if (f.genericTrap == kEnterpriseSpecific) {
    if (!f.enterpriseOid.empty() && f.enterpriseOid != trap.EnterpriseOid) return false;
    if (!SpecificMatches(f.specificTrap, trap)) return false;
  }
  return f.eventDescription.empty() || KeywordIn(trap, f.eventDescription);
}

}  // namespace

std::int32_t BestCategorySeverity(TrapInfo& trap, const std::vector<TrapCategory>& categories) {
  trap.TrapSeverity = 0;
  // Starting at 0 keeps a criterion without a point from setting a severity. For scores 1, 2, 2
  // the second criterion wins.
  int best = 0;
  for (const auto& category : categories) {
    for (const auto& criterion : category.traps) {
      const int score = Score(criterion, trap);
      if (score <= best) continue;  // ties keep the earlier criterion
      best = score;
      trap.TrapSeverity = criterion.severity;
    }
  }
  return trap.TrapSeverity;
}

bool TrapInCategory(const TrapInfo& trap, std::string_view category,
                    const std::vector<TrapCategory>& categories) {
  for (const auto& entry : categories) {
    if (!EqualsIgnoringCase(entry.name, category)) continue;
    for (const auto& criterion : entry.traps) {
      if (MatchesAll(criterion, trap)) return true;
    }
    // The first category of that name settles the answer, even when it has no criteria.
    return false;
  }
  return false;
}

bool IsTrapFiltered(TrapInfo& trap, const std::vector<TrapFilter>& filters) {
  // Cleared first, so that a flag from an earlier filter list does not survive.
  trap.TrapIsFiltered = false;
  for (const auto& filter : filters) {
    if (FilterMatches(filter, trap)) {
      trap.TrapIsFiltered = true;
      break;
    }
  }
  return trap.TrapIsFiltered;
}

}  // namespace cvd::traps
