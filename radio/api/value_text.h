// The text forms of SNMP values in an _smObj, both ways.
#pragma once

#include <cstddef>
#include <string_view>

#include "radio/api/zarn_server_api.h"
#include "snmp/snmp_varbind.h"

namespace cvd::radio {

// Copies text into a field of `size` bytes, cut so that the NUL always fits.
void CopyText(char* field, std::size_t size, std::string_view text);

// The NUL-terminated text of a fixed-size field, never reading past the field.
std::string_view FieldText(const char* field, std::size_t size);

// Writes the varbind's tag into object.type, then its text into object.value. A type without
// a text form gives -11 with only the type written.
int ObjectFromVarbind(const snmp::SnmpVarbind& varbind, _smObj& object);

// The binding that writes object.value converted by object.type. -11 for a type without a
// text form; -3 for a number outside its type (INTEGER beyond 32 bits, an unsigned type below
// 0 or beyond 32 bits); OID or IpAddress text that is not valid throws the SNMP library's code.
int VarbindFromObject(const _smObj& object, snmp::SnmpVarbind& varbind);

}  // namespace cvd::radio
