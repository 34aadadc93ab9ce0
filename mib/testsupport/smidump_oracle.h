// What smidump (an independent reader built on the same SMI rules) reports for one module:
// its scalars and columns and its notifications, read from its XML output. The MIB tests
// compare what mosy writes, and what the store holds after compiling it, against it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cvd::mib::testing {

struct OracleLeaf {
  std::string oid;
  std::string access;  // smidump's words: readonly, readwrite, noaccess, notifyonly, ...
  std::string status;
  std::vector<std::pair<std::string, std::string>> namedNumbers;  // label, number; written in
                                                                  // the object's own syntax
};

struct OracleNotification {
  std::string oid;
  std::vector<std::string> objects;
};

// The IETF base modules, each after the modules it imports.
inline const std::vector<std::string> kBaseModules = {
    "SNMPv2-SMI", "SNMPv2-TC", "SNMPv2-CONF", "SNMPv2-MIB",     "RFC1155-SMI",
    "RFC-1212",   "RFC-1215",  "RFC1213-MIB", "IANAifType-MIB", "IF-MIB"};

struct OracleModule {
  std::map<std::string, OracleLeaf> leaves;
  std::map<std::string, OracleNotification> notifications;
};

// True when the build found smidump (Debian's smitools).
bool SmidumpAvailable();

// Runs smidump on the file with SMIPATH set to `path`; false when it could not run.
bool RunSmidump(const std::string& smidump, const std::string& mibFile, const std::string& path,
                OracleModule& module);

}  // namespace cvd::mib::testing
