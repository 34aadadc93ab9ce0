/*
 * Reads and writes the library's registry values under the local machine hive. Each call opens its
 * key with just the right it needs and keeps no cached value, so changes made elsewhere are seen
 * at the next call. Text values share one reader, and the callers add their own limits and
 * defaults.
 */
#include "libs/inventory/settings.h"

#include <limits>

#include "db/odbc/text_value.h"
#include "platform/text/string_printf.h"

namespace cvd::inventory {
namespace {

constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
constexpr const char* kModeChanged = "Net access mode changed to: %d\n";
constexpr const char* kModeNotChanged = "Failed to change net access mode to: %d\n";

}  // namespace

bool SuiteSettings::netAccessMode(unsigned char& mode) const {
  reg::Key key;
  if (registry_.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kQueryValue, key) !=
      win32::kErrorSuccess)
    return false;
  reg::Value value;
  std::optional<std::uint32_t> number;
  if (key.query(kNetAccessModeValue, value) == win32::kErrorSuccess) number = value.dword();
  if (!number) {
    mode = 0;
    return false;
  }
  mode = *number != 0 ? 1 : 0;
  return true;
}

bool SuiteSettings::setNetAccessMode(int mode) const {
  // Just the low byte counts: 256 is stored as 0 and 257 as 1. The log shows this stored value,
  // not the argument.
  const std::uint32_t stored = (mode & 0xFF) != 0 ? 1 : 0;
  reg::Key key;
  bool written = registry_.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kSetValue,
                                   key) == win32::kErrorSuccess &&
                 key.set(kNetAccessModeValue, reg::Value::Dword(stored)) == win32::kErrorSuccess;
  log_.write(StringPrintf(written ? kModeChanged : kModeNotChanged, int(stored)));
  return written;
}

// Fails when the key cannot be opened, the value cannot be read or it is not text; `out` is
// assigned on success alone, so callers keep their previous contents otherwise.
bool SuiteSettings::readText(const char* keyPath, const char* valueName, std::size_t maxBytes,
                             std::string& out) const {
  reg::Key key;
  if (registry_.openKey(reg::Hive::LocalMachine, keyPath, reg::access::kQueryValue, key) !=
      win32::kErrorSuccess)
    return false;
  reg::Value value;
  if (key.query(valueName, value, maxBytes) != win32::kErrorSuccess) return false;
  std::optional<std::string> text = value.text();
  if (!text) return false;
  out = *text;
  return true;
}

bool SuiteSettings::currentDomainName(std::string& name) const {
  if (!readText(kWinlogonKey, kDefaultDomainValue, kAnySize, name)) return false;
  // The read has no size limit and the cut comes afterwards, so an overlong name is shortened
  // rather than refused.
  name = db::CutUtf8(name, 127);
  return true;
}

bool SuiteSettings::browserProgram(std::string& path) const {
  return readText(kBrowserKey, "", 511, path);
}

std::string SuiteSettings::webSite() const {
  std::string site;
  // An empty value counts as missing, so the result is not empty.
  if (readText(kSuiteKey, kWebSiteValue, kAnySize, site) && !site.empty()) return site;
  return kDefaultWebSite;
}

}  // namespace cvd::inventory
