#include "snmp/oid_text.h"

#include <cstdint>

#include "snmp/decimal_text.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

constexpr int kMaxTextArcs = 127;

// Reads one arc and the dot after it. Returns false at the end of the text, true when a dot
// followed (p then points past it); throws code 1 for anything else.
bool ReadComparedArc(const char*& p, const char* end, std::uint32_t& arc) {
  if (!detail::ReadDecimal(p, end, arc)) throw SnmpExceptions::kBadArgument;
  if (p == end) return false;
  if (*p != '.') throw SnmpExceptions::kBadArgument;
  ++p;
  return true;
}

}  // namespace

bool ValidateOidText(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  int arcs = 0;
  for (;;) {
    std::uint32_t arc = 0;
    if (!detail::ReadDecimal(p, end, arc)) return false;
    ++arcs;
    if (arcs == 1 && arc > 2) return false;
    if (arcs == 2 && arc >= 40) return false;
    if (arcs > kMaxTextArcs) return false;
    if (p == end) break;
    if (*p != '.') return false;
    ++p;
  }
  return arcs >= 2;
}

int CompareOidText(std::string_view a, std::string_view b) {
  const char* pa = a.data();
  const char* ea = pa + a.size();
  const char* pb = b.data();
  const char* eb = pb + b.size();
  for (;;) {
    std::uint32_t arcA = 0;
    std::uint32_t arcB = 0;
    bool moreA = ReadComparedArc(pa, ea, arcA);
    bool moreB = ReadComparedArc(pb, eb, arcB);
    if (arcA != arcB) return arcA < arcB ? -1 : 1;
    if (!moreA && !moreB) return 0;
    if (!moreA) return -1;
    if (!moreB) return 1;
  }
}

}  // namespace cvd::snmp
