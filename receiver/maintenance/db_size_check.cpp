#include "receiver/maintenance/db_size_check.h"

#include <odbcinst.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "db/setup/setup.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"

namespace cvd::receiver {

namespace {

constexpr char kDataSources[] = "ODBC Data Sources";
constexpr char kOdbcIni[] = "odbc.ini";
constexpr char kDatabaseKeyword[] = "Database";
constexpr std::uint64_t kMegabyte = 1048576;
constexpr char kWarning[] =
    "Marlowen database file size has reached %llu MB. It is recommended that the database be "
    "compacted. You could also consider upgrading to SQL Server as your backend database";

// One entry of odbc.ini (the user's, then the system's); nothing when it is absent or empty.
// A null key asks whether the section holds any entry.
std::string ProfileString(const char* section, const char* key) {
  std::vector<char> value(4096, '\0');
  int length = SQLGetPrivateProfileString(section, key, "", value.data(),
                                          static_cast<int>(value.size()), kOdbcIni);
  if (length <= 0) return {};
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

struct SizeSettings {
  std::uint32_t limitMb = kDefaultMaxDbSizeMb;
  std::string supportContact;
};

SizeSettings ReadSizeSettings(const ReceiverLog& log) {
  SizeSettings settings;
  reg::Key key;
  // Opened afresh: the check runs once an hour at most, and always sees this machine's store.
  reg::Registry registry = reg::Registry::Open(reg::Registry::DefaultRoot());
  if (registry.openKey(reg::Hive::LocalMachine, kCorvidaKey, reg::access::kRead, key) !=
      win32::kErrorSuccess) {
    return settings;
  }
  reg::Value value;
  std::optional<std::uint32_t> limit;
  if (key.query("MaxDBSize", value) == win32::kErrorSuccess) limit = value.dword();
  if (limit) {
    settings.limitMb = *limit;
  } else {
    log.write(LogWhen::Always, kTagTrapSink, 3420,
              "Error occured while querying MaxDBSize registry value\n");
  }
  if (key.query("SupportContact", value) == win32::kErrorSuccess) {
    settings.supportContact = value.text().value_or("");
  }
  return settings;
}

}  // namespace

std::string DbSizeWarning(std::uint64_t sizeMb, const std::string& supportContact) {
  std::string text = Format(kWarning, static_cast<unsigned long long>(sizeMb));
  if (!supportContact.empty()) text += " (for details contact " + supportContact + ")";
  return text + ".";
}

int CheckDbSize(const QwrxConfig& config, const ReceiverLog& log) {
  if (ProfileString(kDataSources, nullptr).empty()) {
    log.write(LogWhen::Always, kTagTrapSink, 3400, "Error occured while opening datasource key\n");
    return kStatusNoDataSource;
  }
  std::string driver = ProfileString(kDataSources, config.dbName);
  if (driver.empty()) {
    log.write(LogWhen::Always, kTagTrapSink, 3403,
              "Error occured while querying datasource driver registry value\n");
    return kStatusNoDataSource;
  }
  if (ProfileString(config.dbName, nullptr).empty()) {
    log.write(LogWhen::Always, kTagTrapSink, 3406, "Error occured while opening datasource key\n");
    return kStatusNoDataSource;
  }
  std::string file = ProfileString(config.dbName, kDatabaseKeyword);
  if (file.empty()) {
    log.write(LogWhen::Always, kTagTrapSink, 3409,
              "Error occured while querying datasource DBQ registry value\n");
    return kStatusNoDataSource;
  }
  // Only the embedded database is one file that grows; a server keeps its own watch.
  if (strcasecmp(driver.c_str(), db::setup::kSqliteDriver) != 0) return kStatusUnavailable;

  SizeSettings settings = ReadSizeSettings(log);
  std::error_code error;
  std::uint64_t size = std::filesystem::file_size(file, error);
  if (error) return kStatusUnavailable;
  if (size < std::uint64_t{settings.limitMb} * kMegabyte) return kStatusUnavailable;

  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return kStatusUnavailable;
  if (netsend::SendNetMessage(host, DbSizeWarning(size / kMegabyte, settings.supportContact)) !=
      win32::kErrorSuccess) {
    log.write(LogWhen::Always, kTagTrapSink, 3430, "Net Send failed.\n");
    return kStatusUnavailable;
  }
  return kStatusSuccess;
}

}  // namespace cvd::receiver
