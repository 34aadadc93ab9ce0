/*
 * Finds the SQLite file behind a data source name, compares its size with a limit from the
 * registry and sends a network message once the limit is reached. CheckDbSize leaves at the first
 * step that rules a message out, so the registry is not read for another driver. Nothing is
 * remembered between calls: while the file stays at or above the limit each call tries to send
 * again, and it is the caller that stops after a success.
 */
#include "receiver/maintenance/db_size_check.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>

#include "db/setup/setup.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"

namespace cvd::receiver {

namespace {

constexpr std::uint64_t kMegabyte = 1048576;
// Ends without a full stop because DbSizeWarning may still append the contact; the stop is added
// there, last.
constexpr char kWarning[] =
    "Marlowen database file size has reached %llu MB. It is recommended that the database be "
    "compacted. You could also consider upgrading to SQL Server as your backend database";

// What is logged for each step at which the data source's look-up in odbc.ini stopped.
struct LookupFailure {
  db::setup::Lookup lookup;
  int line;
  const char* text;
};
constexpr LookupFailure kLookupFailures[] = {
    {db::setup::Lookup::NoSourceList, 3400, "Error occured while opening datasource key\n"},
    {db::setup::Lookup::NotListed, 3403,
     "Error occured while querying datasource driver registry value\n"},
    {db::setup::Lookup::NoSection, 3406, "Error occured while opening datasource key\n"},
    {db::setup::Lookup::NoDatabase, 3409,
     "Error occured while querying datasource DBQ registry value\n"},
};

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
    // When the key cannot be opened the defaults apply without a log entry, unlike a missing
    // MaxDBSize under a key that exists.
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
  std::string text = StringPrintf(kWarning, static_cast<unsigned long long>(sizeMb));
  if (!supportContact.empty()) text += " (for details contact " + supportContact + ")";
  return text + ".";
}

int CheckDbSize(const QwrxConfig& config, const ReceiverLog& log) {
  const db::setup::RegisteredSource source = db::setup::ReadRegisteredSource(config.dbName);
  if (source.lookup != db::setup::Lookup::Found) {
    for (const LookupFailure& failure : kLookupFailures) {
      if (failure.lookup == source.lookup) {
        log.write(LogWhen::Always, kTagTrapSink, failure.line, failure.text);
      }
    }
    return kStatusNoDataSource;
  }
  // Only the embedded database is one file that grows; a server keeps its own watch.
  if (strcasecmp(source.driver.c_str(), db::setup::kSqliteDriver) != 0) return kStatusUnavailable;

  SizeSettings settings = ReadSizeSettings(log);
  std::error_code error;
  // With the error_code overload a missing file sets `error` instead of throwing; the size is then
  // the largest value of its type, so the error must be tested before the comparison.
  std::uint64_t size = std::filesystem::file_size(source.database, error);
  if (error) return kStatusUnavailable;
  // With a limit of 1 a file of 1048575 bytes passes and one of 1048576 is reported. The product
  // needs 64 bits: 4096 MB are 4294967296 bytes, one more than 32 bits hold.
  if (size < std::uint64_t{settings.limitMb} * kMegabyte) return kStatusUnavailable;

  char host[256] = {};
  // The last byte stays zero, since a name cut to fit may come back without its terminator.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return kStatusUnavailable;
  if (netsend::SendNetMessage(host, DbSizeWarning(size / kMegabyte, settings.supportContact)) !=
      win32::kErrorSuccess) {
    log.write(LogWhen::Always, kTagTrapSink, 3430, "Net Send failed.\n");
    return kStatusUnavailable;
  }
  return kStatusSuccess;
}

}  // namespace cvd::receiver
