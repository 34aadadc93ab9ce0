/*
 * Turns application events into tab-separated lines appended to a log file, copies each to syslog,
 * and parses the file back into records. RegisterEventSource fixes the name and path that
 * ReportEvent needs, and deregistering empties both, so later reports are refused. The writer
 * escapes the free-text fields, which leaves raw tabs and line feeds as separators alone; the
 * reader therefore splits first and unescapes afterwards. Writers in different processes share
 * nothing but the file and its lock.
 */
#include "platform/eventlog/event_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/registry/registry.h"

namespace cvd::eventlog {
namespace {

// These words are stored in the log and TypeFromWord compares against them, so changing one makes
// entries already written read back as type 0.
const char* TypeWord(std::uint16_t type) {
  switch (type) {
    case kError:
      return "Error";
    case kWarning:
      return "Warning";
    case kAuditSuccess:
      return "Audit Success";
    case kAuditFailure:
      return "Audit Failure";
    default:
      return "Information";
  }
}

std::uint16_t TypeFromWord(const std::string& word) {
  for (std::uint16_t type : {kError, kWarning, kInformation, kAuditSuccess, kAuditFailure})
    if (word == TypeWord(type)) return type;
  // No constant has the value 0, so it marks an unknown word; ReadEventLog still keeps such an
  // entry.
  return 0;
}

int SyslogPriority(std::uint16_t type) {
  switch (type) {
    case kError:
    case kAuditFailure:
      return LOG_ERR;
    case kWarning:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // The backslash has to be doubled as well: otherwise text holding a backslash and a t would
      // read back as a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Empty fields are kept so that positions stay fixed: two tabs in a row yield an empty string
// between them, and n tabs yield n + 1 fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

std::string HostName() {
  // Zero-filled and offered one byte short, so the name ends in a null even if it was cut off.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace

std::filesystem::path EventLogFile(const std::filesystem::path& root) {
  return root / "eventlog" / "Application.log";
}

EventSource RegisterEventSource(std::string_view sourceName) {
  EventSource source;
  if (sourceName.empty()) {
    win32::SetLastError(win32::kErrorInvalidParameter);
    return source;
  }
  source.name_ = std::string(sourceName);
  source.file_ = EventLogFile(reg::Registry::DefaultRoot());
  win32::SetLastError(win32::kErrorSuccess);
  return source;
}

void DeregisterEventSource(EventSource& source) { source = EventSource(); }

bool ReportEvent(const EventSource& source, std::uint16_t type, std::uint16_t category,
                 std::uint32_t eventId, const std::vector<std::string>& strings,
                 std::string_view user) {
  if (!source) {
    win32::SetLastError(win32::kErrorInvalidHandle);
    return false;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::string account = user.empty() ? reg::Registry::CurrentUserName() : std::string(user);
  std::string line = std::string(when) + '\t' + TypeWord(type) + '\t' + Escape(source.name()) +
                     '\t' + std::to_string(category) + '\t' + std::to_string(eventId) + '\t' +
                     Escape(account) + '\t' + Escape(HostName());
  std::string joined;
  // Each string brings its own leading tab, so an empty list leaves a line of exactly the seven
  // fixed fields.
  for (const auto& s : strings) {
    line += '\t' + Escape(s);
    joined += (joined.empty() ? "" : " | ") + Escape(s);
  }
  line += '\n';

  // This comes before the file is opened, so an entry can reach the system log although the call
  // then returns false.
  syslog(LOG_USER | SyslogPriority(type), "%s: event %u (%s, category %u): %s",
         source.name().c_str(), unsigned(eventId), TypeWord(type), unsigned(category),
         joined.c_str());

  std::error_code ec;
  std::filesystem::create_directories(source.logFile().parent_path(), ec);
  int fd = open(source.logFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    win32::SetLastError(errno == EACCES ? win32::kErrorAccessDenied : win32::kErrorPathNotFound);
    return false;
  }
  // One write under a lock, so entries of several processes never interleave.
  flock(fd, LOCK_EX);
  bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
  close(fd);
  win32::SetLastError(written ? win32::kErrorSuccess : win32::kErrorAccessDenied);
  return written;
}

std::vector<EventRecord> ReadEventLog(const std::filesystem::path& file) {
  std::vector<EventRecord> records;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto fields = SplitTabs(line);
    if (fields.size() < 7) continue;
    EventRecord r;
    r.time = fields[0];
    r.type = TypeFromWord(fields[1]);
    r.source = Unescape(fields[2]);
    // std::stoul throws on text without a leading number or on one out of its range; the entry is
    // then dropped whole and reading goes on.
    try {
      r.category = std::uint16_t(std::stoul(fields[3]));
      r.eventId = std::uint32_t(std::stoul(fields[4]));
    } catch (const std::exception&) {
      continue;
    }
    r.user = Unescape(fields[5]);
    r.computer = Unescape(fields[6]);
    for (std::size_t i = 7; i < fields.size(); ++i) r.strings.push_back(Unescape(fields[i]));
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace cvd::eventlog
