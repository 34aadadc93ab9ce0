/*
 * Formats timestamped messages and appends them to the install log, opening the file anew for each
 * one.
 */
#include "services/bqvshell/install_log.h"

#include <fstream>

namespace cvd::services {

std::string FormatInstallLogLine(const std::string& message, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%m/%d/%y %H:%M:%S] ", &local);
  return stamp + message + "\n";
}

void WriteInstallLog(const std::string& message) {
  // The temporary stream closes at the end of this statement, which flushes the line.
  std::ofstream(kInstallLogName, std::ios::app)
      << FormatInstallLogLine(message, std::time(nullptr));
}

}  // namespace cvd::services
