// The registry values the library reads and writes.
#pragma once

#include <string>

#include "libs/inventory/log_file.h"
#include "platform/registry/registry.h"

namespace cvd::inventory {

inline constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra\\Corvida";
inline constexpr const char* kNetAccessModeValue = "NetAccessMode";
inline constexpr const char* kWebSiteValue = "WebSite";
inline constexpr const char* kDefaultWebSite = "http://www.halcyra.com/";
inline constexpr const char* kWinlogonKey =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr const char* kDefaultDomainValue = "DefaultDomainName";
inline constexpr const char* kBrowserKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

class SuiteSettings {
 public:
  SuiteSettings(const reg::Registry& registry, LogSink& log) : registry_(registry), log_(log) {}

  // False, `mode` unchanged, when the suite key cannot be opened; false with 0 when the value
  // is missing or not a DWORD; else true with 1 for any non-zero value and 0 for zero.
  bool netAccessMode(unsigned char& mode) const;
  // Writes 1 when the low byte of `mode` is not 0, else 0, into the existing suite key; logs
  // the change or the failure.
  bool setNetAccessMode(int mode) const;
  // DefaultDomainName, at most 127 bytes.
  bool currentDomainName(std::string& name) const;
  // The web browser's program: the default value of the browser's App Paths key (at most
  // 511 bytes).
  bool browserProgram(std::string& path) const;
  // The maker's web site: WebSite of the suite key, or kDefaultWebSite.
  std::string webSite() const;

 private:
  bool readText(const char* key, const char* value, std::size_t maxBytes, std::string& out) const;

  const reg::Registry& registry_;
  LogSink& log_;
};

}  // namespace cvd::inventory
