/*
 * Turns event codes, log codes and epoch seconds into display text, with no state shared between
 * the functions.
 */
#include "receiver/core/trap_records.h"

#include <ctime>

namespace cvd::receiver {

const char* EventTypeName(int code) {
  static constexpr const char* kNames[] = {"Null", "Error",   "Warning",
                                           "Info", "AuditOK", "AuditFail"};
  // The range check guards the index: 5 gives "AuditFail", -1 and 6 give "Unknown".
  return code >= 0 && code <= 5 ? kNames[code] : "Unknown";
}

const char* LogTypeName(int code) {
  static constexpr const char* kNames[] = {"Null", "System", "Security", "Appl"};
  return code >= 0 && code <= 3 ? kNames[code] : "Unknown";
}

std::string LocalTimeText(std::int64_t secondsSince1970) {
  std::time_t when = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  // Fills the caller's own struct, so threads do not share a result buffer.
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace cvd::receiver
