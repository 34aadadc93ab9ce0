#include "tftp/window/tftp_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "tftp/engine/log_line.h"

namespace cvd::tftp {

std::string TftpLog::WriteLogLine(const std::string& text, std::time_t now) {
  std::string line = FormatLogLine(text, now);
  lines_.push_front(line);
  // The separator is added even to an empty folder text, as the file name always has it.
  std::string path = folder_() + "/" + kLogFileName;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return line;
  // One write of the whole line, so lines of other writers of the file never interleave.
  std::string record = line + "\n";
  (void)!::write(fd, record.data(), record.size());
  ::close(fd);
  return line;
}

}  // namespace cvd::tftp
