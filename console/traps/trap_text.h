// The console's names for trap numbers and severity codes, its form of enterprise OIDs, and
// the two text comparisons its caches use (ASCII case ignored, as the database's NOCASE
// columns do).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvd::traps {

// "coldStart" ... "enterpriseSpecific" for 0-6, "Unknown" for any other number.
const char* GenericTrapName(std::int32_t generic);
// "Minor", "Information", "Major", "Warning", "Critical" for 1-5; "Clear" for 0 and any other.
const char* SeverityName(std::int32_t severity);

// The OID without a final ".0" (1.3.6.1.4.1.9.0 -> 1.3.6.1.4.1.9); any other text unchanged,
// so 1.3.6.1.4.1.9.10 stays as it is. Criteria are stored and traps compared in this form.
std::string StripOidSuffix(std::string_view oid);

// The console's local time of a stored UTC time: 1970-01-01 00:00:00 plus (utcSeconds - bias)
// seconds, written "YYYY-MM-DD HH:MM:SS" (the console's general date-and-time format). The bias
// is gTimeZoneBias (UTC minus local time, in seconds).
std::string LocalDateTimeText(std::int64_t utcSeconds, std::int32_t bias);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// True when `word` occurs anywhere in `text`, case ignored.
bool ContainsIgnoringCase(std::string_view text, std::string_view word);

}  // namespace cvd::traps
