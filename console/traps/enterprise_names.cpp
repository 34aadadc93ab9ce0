// The naming operations of the trap caches that the category, filter and alert lists use:
// enterprise OID to name and back, the enterprise of a trap name, the name of a trap.
#include "console/traps/event_structure.h"
#include "console/traps/trap_caches.h"
#include "console/traps/trap_text.h"

namespace cvd::traps {

std::string TrapCaches::TranslateEnterprise(std::string_view text, int direction) {
  if (text.empty()) return {};
  const TrapNames* node = names_.findIf([&](const TrapNames& n) {
    return text == n.EnterpriseOid || EqualsIgnoringCase(text, n.EnterpriseName);
  });
  if (node) return text == node->EnterpriseOid ? node->EnterpriseName : node->EnterpriseOid;

  const bool looksLikeOid = text.find('.') != std::string_view::npos;
  if (direction == kOidToName) {
    if (!looksLikeOid) return std::string(text);
    return FindEnterpriseName(db_, text).value_or("");
  }
  if (looksLikeOid) return std::string(text);
  auto oid = FindEnterpriseOid(db_, text);
  return oid ? StripOidSuffix(*oid) : std::string();
}

std::string TrapCaches::EnterpriseNameFromCache(std::string_view trapName) const {
  // Names made up for traps the MIB store does not know are "<enterprise>.<number>".
  const auto lastDot = trapName.rfind('.');
  if (lastDot != std::string_view::npos && lastDot >= 1) {
    return std::string(trapName.substr(0, lastDot));
  }
  const TrapNames* node =
      names_.findIf([&](const TrapNames& n) { return n.SpecificTrapName == trapName; });
  return std::string(node ? node->EnterpriseName : trapName);
}

std::string TrapCaches::LookupSpecificTrapName(std::string_view oid, std::int32_t number) {
  const std::string suffix = "." + std::to_string(number);
  std::string fallback = std::string(oid) + suffix;
  const TrapNames* enterprise =
      names_.findIf([&](const TrapNames& n) { return n.EnterpriseOid == oid; });
  if (enterprise && !enterprise->EnterpriseName.empty()) {
    fallback = enterprise->EnterpriseName + suffix;
  }
  if (const TrapNames* hit = names_.find(oid, number)) return hit->SpecificTrapName;
  if (auto found = FindTrapDefinition(db_, oid, number)) return found->trapName;
  return fallback;
}

}  // namespace cvd::traps
