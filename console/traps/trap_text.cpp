/*
 * Turns trap numbers, severity codes, OIDs and stored times into the console's texts, and compares
 * texts through one helper that folds case. No function keeps state, and a number outside a name
 * table gets a fallback name instead of reading past the table.
 */
#include "console/traps/trap_text.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace cvd::traps {

namespace {

constexpr const char* kGenericTrapNames[] = {
    "coldStart",       "warmStart",         "linkDown", "linkUp", "authenticationFailure",
    "egpNeighborLoss", "enterpriseSpecific"};
constexpr const char* kSeverityNames[] = {"Clear", "Minor",   "Information",
                                          "Major", "Warning", "Critical"};

// std::tolower takes only unsigned char values and EOF, so a char that may be negative is
// converted first.
bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

const char* GenericTrapName(std::int32_t generic) {
  if (generic < 0 || generic >= static_cast<std::int32_t>(std::size(kGenericTrapNames))) {
    return "Unknown";
  }
  return kGenericTrapNames[generic];
}

const char* SeverityName(std::int32_t severity) {
  if (severity < 0 || severity >= static_cast<std::int32_t>(std::size(kSeverityNames))) {
    return kSeverityNames[0];
  }
  return kSeverityNames[severity];
}

std::string StripOidSuffix(std::string_view oid) {
  if (oid.ends_with(".0")) oid.remove_suffix(2);
  return std::string(oid);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, SameLetter);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  // An empty text has begin equal to end, so the search alone would report an empty word as not
  // found there.
  return word.empty() ||
         std::search(text.begin(), text.end(), word.begin(), word.end(), SameLetter) != text.end();
}

std::string LocalDateTimeText(std::int64_t utcSeconds, std::int32_t bias) {
  // With a bias of 3600, local time one hour behind UTC, 7200 gives 1970-01-01 01:00:00.
  std::time_t local = static_cast<std::time_t>(utcSeconds - bias);
  std::tm parts{};
  char text[32] = "";
  // The bias is already applied: the moment is broken down as UTC so no zone applies twice.
  if (gmtime_r(&local, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace cvd::traps
