// Object identifiers written as dotted decimal text: the one place that checks and compares
// them, shared by the codec, the session and every caller of the library.
#pragma once

#include <string_view>

namespace cvd::snmp {

// True when text is a dotted OID: 2 to 127 arcs, each an unsigned decimal number of at least
// one digit that fits in 32 bits, separated by single dots; the first arc 0, 1 or 2 and the
// second below 40.
bool ValidateOidText(std::string_view text);

// -1, 0 or 1 comparing two dotted OIDs arc by arc as numbers; a proper prefix is smaller.
// Throws code 1 when an arc it has to read is empty, too large or not followed by a dot or
// the end of the text.
int CompareOidText(std::string_view a, std::string_view b);

}  // namespace cvd::snmp
