// What smidump (an independent reader built on the same SMI rules) reports for one module:
// its scalars and columns and its notifications, read from its XML output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cvd::mosy::testing {

struct OracleLeaf {
  std::string oid;
  std::string access;  // smidump's words: readonly, readwrite, noaccess, notifyonly, ...
  std::string status;
};

struct OracleNotification {
  std::string oid;
  std::vector<std::string> objects;
};

struct OracleModule {
  std::map<std::string, OracleLeaf> leaves;
  std::map<std::string, OracleNotification> notifications;
};

// Runs smidump on the file with SMIPATH set to `path`; false when it could not run.
bool RunSmidump(const std::string& smidump, const std::string& mibFile, const std::string& path,
                OracleModule& module);

}  // namespace cvd::mosy::testing
