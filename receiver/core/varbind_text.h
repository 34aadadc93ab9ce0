// Variable bindings as text: each value by its syntax, the flattened text of a trap's
// bindings named through the MIB store, and the names of the generic traps.
#pragma once

#include <string>
#include <string_view>

#include "mib/store/mib_records.h"
#include "receiver/core/trap_records.h"
#include "snmp/snmp_varbind.h"

namespace cvd::receiver {

// The longest value text and the longest flattened text of a trap's bindings.
inline constexpr std::size_t kMaxValueText = 1023;
inline constexpr std::size_t kMaxVarbindsText = 1023;

// Replaces every apostrophe with a blank.
std::string BlankApostrophes(std::string text);

// Octets as text: kept as they are when they are printable UTF-8 text (tabs and line ends
// allowed); otherwise written as hexadecimal bytes ("00 1A FF"), so binary values are stored
// readably on every engine.
std::string OctetsText(std::string_view octets);

// Text with every control character written as "\xNN": the bytes below 0x20 but tab, CR and
// LF (a zero byte included), 0x7F, and the C1 controls U+0080-U+009F, so that a terminal
// escape sent in a community or a syslog message is stored harmless. Bytes that are not
// UTF-8 are read as the database layer reads them (db::ToValidUtf8) before the C1 controls
// are looked for.
std::string EscapeControlBytes(std::string_view text);

// The value of a binding as the receiver stores it; the second form writes it into `text`,
// keeping the room `text` has.
std::string ValueText(const snmp::SnmpVarbind& varbind);
void AssignValueText(const snmp::SnmpVarbind& varbind, std::string& text);

// "coldStart" ... "enterpriseSpecific" for codes 0-6, "Unknown" for any other.
const char* GenericTrapName(int code);

// The bindings as "name=value" entries joined by ", " (at most 1023 characters), named through
// the store when one is given; a binding without a node is written "vb<i>=value". An entry
// that does not fit whole is cut (on a character boundary) and ends the text.
std::string VarbindsText(const TrapRecord& record, const _MIB_LIST* store);
void AssignVarbindsText(const TrapRecord& record, const _MIB_LIST* store, std::string& text);

}  // namespace cvd::receiver
