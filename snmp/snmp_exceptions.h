// The failure type of the SNMP library: a small integer code thrown by value.
#pragma once

namespace cvd::snmp {

// Every operation of the library reports a failure by throwing one of these codes. A few
// session and table operations throw plain integers instead (11320, 20001-20003); callers
// catch both at their boundary.
enum class SnmpExceptions : int {
  kBadArgument = 1,     // missing data, a length outside 0..4096, an index out of range,
                        // malformed dotted text for a comparison or an address, ...
  kMalformed = 2,       // malformed BER in received data, or OID text that breaks the rules
  kWrongSyntax = 4,     // a varbind read through an accessor of another syntax
  kBufferOverflow = 8,  // an encoder would write past the start of its buffer
  kCreateFailed = 9,    // a mutex, event or thread could not be created
  kOutOfMemory = 12,
  kWrongState = 23,  // no request socket open, or a socket added after the thread started
  kSocketsUnavailable = 25,
  kNotStarted = 34,  // the session's receive thread has not been started
  kWaitFailed = 35,  // waiting for a library mutex failed
};

// Received data that is not well-formed BER.
[[noreturn]] inline void ThrowMalformed() { throw SnmpExceptions::kMalformed; }

}  // namespace cvd::snmp
