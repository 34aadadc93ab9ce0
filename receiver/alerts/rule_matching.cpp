/*
 * Decides whether a trap or an event satisfies a rule's criteria, and looks up a trap's display
 * names in the MIB store. The criteria are joined by "and", each with a wildcard value that lets
 * it pass. Keyword checks expect both sides upper-cased by UpperText beforehand, and OID checks
 * expect a trailing ".0" to be gone from the trap's enterprise.
 */
#include "receiver/alerts/rule_matching.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

namespace cvd::receiver {

namespace {

// An empty rule text matches anything; otherwise the texts are equal ignoring case.
bool TextMatches(const std::string& rule, const std::string& value) {
  return rule.empty() || strcasecmp(rule.c_str(), value.c_str()) == 0;
}

// A rule number of `any` matches anything.
bool NumberMatches(std::int32_t rule, std::int32_t value, std::int32_t any) {
  return rule == any || rule == value;
}

// Checked for every trap against every rule with a keyword: memmem skips along the text,
// where a plain find stops at every occurrence of the keyword's first letter.
bool KeywordMatches(const std::string& keyword, std::string_view upperText) {
  return keyword.empty() ||
         memmem(upperText.data(), upperText.size(), keyword.data(), keyword.size()) != nullptr;
}

}  // namespace

std::string UpperText(std::string text) {
  // The parameter is unsigned char because toupper is undefined for negative values, which bytes
  // above 127 would be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool EndsWithZeroArc(std::string_view oid) { return oid.size() > 2 && oid.ends_with(".0"); }

void StripTrailingZeroArc(std::string& oid) {
  if (EndsWithZeroArc(oid)) oid.resize(oid.size() - 2);
}

bool MatchesTrap(const TrapRuleCriteria& rule, const TrapRecord& trap,
                 std::string_view upperBindings) {
  // The wildcard for the generic number is -1, because 0 is a real generic trap (coldStart). The
  // keyword search comes last, so the cheaper comparisons can spare it.
  return NumberMatches(rule.genericTrap, trap.genericTrap, -1) &&
         NumberMatches(rule.specificTrap, trap.specificTrap, 0) &&
         NumberMatches(rule.severity, trap.severity, 0) &&
         TextMatches(rule.sourceAgent, trap.source) &&
         TextMatches(rule.community, trap.community) &&
         TextMatches(rule.enterpriseOid, trap.enterpriseOid) &&
         KeywordMatches(rule.keyword, upperBindings);
}

bool MatchesEvent(const EventRuleCriteria& rule, const WinEventRecord& event,
                  std::string_view upperText) {
  // Here 0 is the wildcard for all four numbers, so a rule cannot single out events whose category
  // is 0.
  return NumberMatches(rule.eventType, event.eventType, 0) &&
         NumberMatches(rule.logType, event.logType, 0) && TextMatches(rule.source, event.source) &&
         TextMatches(rule.computer, event.computer) && TextMatches(rule.user, event.user) &&
         NumberMatches(rule.category, event.category, 0) &&
         NumberMatches(rule.eventId, event.eventId, 0) && KeywordMatches(rule.keyword, upperText);
}

void NameTrapFromStore(TrapRecord& trap, const _MIB_LIST* store) {
  if (store == nullptr) return;
  for (const _MIB_TRAP& definition : store->traps) {
    std::string enterprise = definition.enterpriseOid;
    // The trap's enterprise has already lost its ".0", so the store's copy must lose it too before
    // the exact comparison.
    StripTrailingZeroArc(enterprise);
    if (enterprise != trap.enterpriseOid) continue;
    if (trap.enterpriseName.empty()) trap.enterpriseName = definition.enterpriseName;
    if (definition.number == static_cast<std::uint32_t>(trap.specificTrap)) {
      trap.trapName = definition.name;
      return;
    }
  }
}

}  // namespace cvd::receiver
