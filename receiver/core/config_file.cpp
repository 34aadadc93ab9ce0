/*
 * Reads and writes the receiver's settings file, made of bracketed sections with "key = value"
 * lines. Reading skips everything until a [TrapSink] line, then hands the open file to
 * ReadSection, which consumes lines up to [End] and fills fields that are still unset. Zero or an
 * empty string stands for "unset" throughout, so the state of the record passed in matters. Reader
 * and writer share the key table and one process-wide lock.
 */
#include "receiver/core/config_file.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

namespace cvd::receiver {

namespace {

// The keys in the order that decides which one a line holds: the first whose text occurs
// anywhere in the line.
enum Key {
  kEnd,
  kProduct,
  kProdName,
  kProdVer,
  kTrapSink,
  // The longer port keys must stand before kPort: "traps_port = 162" also contains "port" and
  // would otherwise set the viewer port.
  kTrapsPort,
  kSyslogPort,
  kPort,
  kDbName,
  kEvtDays,
  kAppDays,
  kLogSize,
  kTrapDays,
  kTrapAck,
  kEvtAck,
  // Must stay ahead of kQww, whose text "qww" is part of this key. For the same reason kSyslogPort
  // comes before kSyslog.
  kPingMin,
  kDebug,
  kQww,
  kKxw,
  kSyslog,
  kViewerAllow,
  // Doubles as the number of keys, which sizes the table and bounds the search, so it has to stay
  // last.
  kNoKey
};
// Indexed by Key, so both lists need the same order. A key added only to the enum would leave a
// null pointer at the end of the table, which Classify would then pass to find.
constexpr std::array<const char*, kNoKey> kKeys = {"[End]",
                                                   "[Product]",
                                                   "prod_name",
                                                   "prod_ver",
                                                   "[TrapSink]",
                                                   "traps_port",
                                                   "syslog_port",
                                                   "port",
                                                   "dbname",
                                                   "evtlog_days_to_keep",
                                                   "applog_days_to_keep",
                                                   "logsize",
                                                   "traplog_days_to_keep",
                                                   "traplog_ackfreq_hrs",
                                                   "evtlog_ackfreq_hrs",
                                                   "qww_agent_ping_min",
                                                   "debug",
                                                   "qww",
                                                   "kxw",
                                                   "syslog",
                                                   "viewer_allow"};

// Lines are read in pieces of at most 254 characters.
constexpr int kLineBuffer = 255;

// One lock serialises the reader and the writer of the file within the process. Taking it
// checks once a second and gives up after four seconds.
std::timed_mutex gConfigFileLock;

// On true the lock is held and the caller must release it; both callers adopt it into a
// lock_guard.
bool TakeConfigLock() {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (gConfigFileLock.try_lock_for(std::chrono::seconds(1))) return true;
  }
  return false;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The next line without its line feed; false at the end of the file, and for a last line
// that does not end with a line feed.
bool NextLine(std::FILE* file, std::string& line) {
  char buffer[kLineBuffer];
  if (std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
  line = buffer;
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    return true;
  }
  // No line feed before the end of the file means a line longer than the buffer, whose rest comes
  // with the next call. A line of 300 characters arrives as 254 and then 46, and each piece is
  // classified separately.
  return !std::feof(file);
}

Key Classify(std::string_view line) {
  for (int key = 0; key < kNoKey; ++key) {
    if (line.find(kKeys[key]) != std::string_view::npos) return static_cast<Key>(key);
  }
  return kNoKey;
}

// The text after the first "=", without leading blanks and tabs, up to the next blank or tab.
std::string ValueOf(std::string_view line) {
  // For "traps_port = 162" the "=" is at 11 and the value starts at 13, giving "162". A line
  // without "=" or with only blanks after it gives an empty string, which the callers treat as no
  // value.
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::size_t begin = line.find_first_not_of(" \t", equals + 1);
  if (begin == std::string_view::npos) return {};
  std::size_t end = line.find_first_of(" \t", begin);
  // When no blank follows, `end` is npos, and as a count that takes everything to the end of the
  // line.
  return std::string(line.substr(begin, end == std::string_view::npos ? end : end - begin));
}

void TakeNumberIfUnset(std::int32_t& field, const std::string& value) {
  // The first non-zero value wins: a repeated key is ignored once the field is set, and a 0 in the
  // file leaves it open for a later line or the default.
  if (!value.empty() && field == 0) field = std::atoi(value.c_str());
}

void TakeFlag(std::uint8_t& field, const std::string& value) {
  // Unlike the numbers, a flag is overwritten by each line that has a value, so the last one
  // counts. Zero is a real setting here and cannot mean "unset".
  if (!value.empty()) field = std::atoi(value.c_str()) != 0 ? 1 : 0;
}

void ApplyDefaults(QwrxConfig& record) {
  // Runs after the section is read, so it also replaces an explicit 0: "traplog_days_to_keep = 0"
  // ends up as 7. The ports and the ping interval get no default and may remain 0.
  auto byDefault = [](std::int32_t& field, std::int32_t value) {
    if (field == 0) field = value;
  };
  byDefault(record.trapDaysToKeep, 7);
  byDefault(record.eventDaysToKeep, 7);
  byDefault(record.appDaysToKeep, 7);
  byDefault(record.trapAckHours, 12);
  byDefault(record.eventAckHours, 12);
  byDefault(record.logSizeKb, 4);
}

// Reads the lines of a [TrapSink] section up to its [End] or the end of the file, then
// gives the fields still unset their defaults.
void ReadSection(std::FILE* file, QwrxConfig& record, ReceiverLog& log) {
  std::string line;
  while (NextLine(file, line)) {
    Key key = Classify(line);
    // Leaves the file positioned after [End], where the caller's loop goes on looking for another
    // section.
    if (key == kEnd) break;
    std::string value = ValueOf(line);
    switch (key) {
      case kTrapsPort:
        TakeNumberIfUnset(record.trapsPort, value);
        break;
      case kSyslogPort:
        TakeNumberIfUnset(record.syslogPort, value);
        break;
      case kPort:
        TakeNumberIfUnset(record.viewerPort, value);
        break;
      case kEvtDays:
        TakeNumberIfUnset(record.eventDaysToKeep, value);
        break;
      case kAppDays:
        TakeNumberIfUnset(record.appDaysToKeep, value);
        break;
      case kLogSize:
        TakeNumberIfUnset(record.logSizeKb, value);
        break;
      case kTrapDays:
        TakeNumberIfUnset(record.trapDaysToKeep, value);
        break;
      case kTrapAck:
        TakeNumberIfUnset(record.trapAckHours, value);
        break;
      case kEvtAck:
        TakeNumberIfUnset(record.eventAckHours, value);
        break;
      case kPingMin:
        TakeNumberIfUnset(record.agentPingMinutes, value);
        break;
      case kDbName:
        if (!value.empty() && record.dbName[0] == '\0') CopyField(record.dbName, value.c_str());
        break;
      case kDebug:
        // Follows the same rule as the numbers, but needs its own code because the field is a
        // single byte.
        if (!value.empty() && record.debugLevel == 0) {
          record.debugLevel = static_cast<std::uint8_t>(std::atoi(value.c_str()));
        }
        break;
      case kQww:
        TakeFlag(record.qww, value);
        break;
      case kKxw:
        TakeFlag(record.kxw, value);
        break;
      case kSyslog:
        TakeFlag(record.syslog, value);
        break;
      case kViewerAllow:
        if (!value.empty() && record.viewerAllow[0] == '\0') {
          CopyField(record.viewerAllow, value.c_str());
        }
        break;
      default:
        break;
    }
  }
  ApplyDefaults(record);
  // The level takes effect only once the section is finished, so lines logged earlier still use
  // the previous one.
  log.setLevel(record.debugLevel);
}

}  // namespace

std::filesystem::path ConfigFilePath(const std::string& dir) {
  return std::filesystem::path(dir) / kConfigFileName;
}

int ReadConfigFile(const char* dir, QwrxConfig& record, ReceiverLog& log) {
  // Tested before the string is built, since constructing a std::string from a null pointer is
  // undefined.
  if (dir == nullptr) return kStatusUnavailable;
  // A copy, so that `dir` may point into `record.installDir` itself, which the next statement
  // overwrites.
  std::string folder = dir;
  CopyField(record.installDir, folder.c_str());
  if (!TakeConfigLock()) {
    log.write(LogWhen::Always, kTagTrapSink, 410, "Did not get file access semaphore.\n");
    return kStatusUnavailable;
  }
  std::lock_guard lock(gConfigFileLock, std::adopt_lock);
  // Declared after the lock guard and therefore destroyed before it: the file is closed while the
  // lock is still held.
  File file(std::fopen(ConfigFilePath(folder).c_str(), "r"));
  if (!file) {
    log.write(LogWhen::Always, kTagTrapSink, 416, "Config file not accessible.\n");
    return kStatusUnavailable;
  }
  std::string line;
  while (NextLine(file.get(), line)) {
    // Lines outside a [TrapSink] section, such as the product name and version, are passed over
    // and do not reach the record. If there are several such sections, the later ones fill only
    // the numbers and texts still unset.
    if (Classify(line) == kTrapSink) ReadSection(file.get(), record, log);
  }
  // The database name and the trap port are the two settings without a default that must be
  // present. The record keeps everything read so far even when this status is returned.
  if (record.dbName[0] == '\0' || record.trapsPort == 0) return kStatusConfigIncomplete;
  return kStatusSuccess;
}

int WriteConfigFile(const char* dir, QwrxConfig& record, ReceiverLog& log) {
  if (dir == nullptr) return kStatusUnavailable;
  std::string folder = dir;
  CopyField(record.installDir, folder.c_str());
  std::error_code error;
  // The error code is not examined, because a folder that could not be made shows up when the file
  // is opened below.
  std::filesystem::create_directories(folder, error);
  if (!TakeConfigLock()) {
    log.write(LogWhen::Always, kTagTrapSink, 440, "Did not get file access semaphore.\n");
    return kStatusUnavailable;
  }
  std::lock_guard lock(gConfigFileLock, std::adopt_lock);
  // Mode "w" empties an existing file, so the lock must be held first to keep a reader in this
  // process from seeing a half-written one.
  File file(std::fopen(ConfigFilePath(folder).c_str(), "w"));
  if (!file) {
    log.write(LogWhen::Always, kTagTrapSink, 446, "File not accessible.\n");
    return kStatusUnavailable;
  }
  std::FILE* out = file.get();
  // Each helper ends its output with a line feed, which NextLine needs in order to accept the last
  // line of the file.
  auto line = [out](const char* text) { std::fprintf(out, "%s\n", text); };
  auto text = [out](const char* key, const char* value) {
    std::fprintf(out, "%s = %s\n", key, value);
  };
  auto number = [out](const char* key, int value) { std::fprintf(out, "%s = %d\n", key, value); };
  line(kKeys[kProduct]);
  text(kKeys[kProdName], record.prodName);
  text(kKeys[kProdVer], record.prodVer);
  line(kKeys[kEnd]);
  line("");
  // The order of the lines is free, since reading goes by key. What matters is that the settings
  // lie between this header and [End].
  line(kKeys[kTrapSink]);
  number(kKeys[kTrapsPort], record.trapsPort);
  number(kKeys[kSyslogPort], record.syslogPort);
  number(kKeys[kPort], record.viewerPort);
  text(kKeys[kDbName], record.dbName);
  number(kKeys[kTrapDays], record.trapDaysToKeep);
  number(kKeys[kEvtDays], record.eventDaysToKeep);
  number(kKeys[kAppDays], record.appDaysToKeep);
  number(kKeys[kTrapAck], record.trapAckHours);
  number(kKeys[kEvtAck], record.eventAckHours);
  number(kKeys[kPingMin], record.agentPingMinutes);
  number(kKeys[kLogSize], record.logSizeKb);
  number(kKeys[kDebug], record.debugLevel);
  number(kKeys[kQww], record.qww);
  number(kKeys[kKxw], record.kxw);
  number(kKeys[kSyslog], record.syslog);
  text(kKeys[kViewerAllow], record.viewerAllow);
  line(kKeys[kEnd]);
  line("");
  return std::ferror(out) ? kStatusUnavailable : kStatusSuccess;
}

void ResetConfig(QwrxConfig& config) {
  std::memset(&config, 0, sizeof config);
  // The three switches start as on, because a file that lacks their keys leaves them untouched.
  // All other fields start at zero, which lets ReadConfigFile fill them.
  config.qww = 1;
  config.kxw = 1;
  config.syslog = 1;
}

}  // namespace cvd::receiver
