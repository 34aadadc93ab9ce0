// The processes a test started on its machine state: every process whose environment holds
// the test's own state folder (CVD_ROOT=...), whoever started it (a service shell, the host
// it runs, a net send), so that a test can end them all whatever it left running.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/wait_for.h"

namespace cvd::testing {

// Every process but this one whose environment holds `assignment` ("NAME=value") exactly.
inline std::vector<pid_t> ProcessesWithEnvironment(const std::string& assignment) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    std::istringstream variables(
        FileText(std::filesystem::path("/proc") / entry->d_name / "environ"));
    for (std::string variable; std::getline(variables, variable, '\0');) {
      if (variable == assignment) {
        found.push_back(pid);
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

}  // namespace cvd::testing
