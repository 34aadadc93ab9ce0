// The TFTP window's log: every line time-stamped, shown newest first on the Log page and
// appended to zarntftp.log in the log folder.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <string>

namespace cvd::tftp {

inline constexpr const char* kLogFileName = "zarntftp.log";

class TftpLog {
 public:
  // `folder` gives the log folder at the moment of each write (the Options page can change it).
  explicit TftpLog(std::function<std::string()> folder) : folder_(std::move(folder)) {}

  // Stamps the line with local time `now`, puts it first in lines() and appends it to
  // <folder>/zarntftp.log (created when missing, never emptied). A log file that cannot be
  // opened is left alone: the line is only shown. Returns the stamped line.
  std::string WriteLogLine(const std::string& text, std::time_t now);

  // Newest first. The page keeps every line.
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  std::function<std::string()> folder_;
  std::deque<std::string> lines_;
};

}  // namespace cvd::tftp
