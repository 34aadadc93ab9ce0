// The application event log of this machine: programs register an event source and report
// entries (type, category, event ID, insertion strings) under it, as with Windows'
// RegisterEventSource and ReportEvent. Entries are appended, one line each, to
// $CVD_ROOT/eventlog/Application.log, where people and tests read them, and are also sent to
// the system log (facility user) for the machine's administrators.
//
// A line holds tab-separated fields: local time "YYYY-MM-DD HH:MM:SS", type word, source,
// category, event ID, user, computer, then the insertion strings; a backslash, tab, carriage
// return or line feed inside a field is written as \\, \t, \r or \n.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win32_errors.h"

namespace cvd::eventlog {

inline constexpr std::uint16_t kError = 0x0001;
inline constexpr std::uint16_t kWarning = 0x0002;
inline constexpr std::uint16_t kInformation = 0x0004;
inline constexpr std::uint16_t kAuditSuccess = 0x0008;
inline constexpr std::uint16_t kAuditFailure = 0x0010;

// A registered source; an invalid one (failed registration) reports nothing.
class EventSource {
 public:
  EventSource() = default;
  explicit operator bool() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  const std::filesystem::path& logFile() const { return file_; }

 private:
  friend EventSource RegisterEventSource(std::string_view);
  std::string name_;
  std::filesystem::path file_;
};

struct EventRecord {
  std::string time;  // "YYYY-MM-DD HH:MM:SS", local
  std::uint16_t type = 0;
  std::uint16_t category = 0;
  std::uint32_t eventId = 0;
  std::string source;
  std::string user;
  std::string computer;
  std::vector<std::string> strings;
};

// The log file for a state folder.
std::filesystem::path EventLogFile(const std::filesystem::path& root);

// Registers the source for reporting in this machine's log (the folder named by CVD_ROOT).
// Fails (kErrorInvalidParameter) for an empty name.
EventSource RegisterEventSource(std::string_view sourceName);
void DeregisterEventSource(EventSource& source);

// Writes one entry; user empty means the effective user of this process. False (with the
// last error) when the log cannot be written.
bool ReportEvent(const EventSource& source, std::uint16_t type, std::uint16_t category,
                 std::uint32_t eventId, const std::vector<std::string>& strings,
                 std::string_view user = {});

// Every entry of the log, oldest first; lines that cannot be read are skipped.
std::vector<EventRecord> ReadEventLog(const std::filesystem::path& file);

}  // namespace cvd::eventlog
