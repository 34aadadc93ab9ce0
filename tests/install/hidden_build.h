// Runs a program with the source and build trees out of sight: in a mount namespace of its own
// an empty tmpfs covers both, so whatever the program would still take from them (a library,
// a MIB module, a help page) is missing and shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace cvd::install::testing {

// Covers the two folders ($0 and $1) with empty file systems, then runs the rest.
inline constexpr const char* kHideAndRun =
    "mount -t tmpfs -o size=1m none \"$0\" && mount -t tmpfs -o size=1m none \"$1\" && "
    "shift && exec \"$@\"";

inline cvd::testing::ProgramResult RunWithoutTheBuild(
    const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> command{"--mount", "--propagation", "private", "--", "/bin/sh", "-c"};
  command.insert(command.end(), {kHideAndRun, CVD_BUILD_DIR, CVD_SOURCE_DIR, program});
  command.insert(command.end(), args.begin(), args.end());
  return cvd::testing::RunProgram("/usr/bin/unshare", command, env);
}

// Why the build cannot be hidden here (no right to make a mount namespace), or empty.
inline std::string CannotHideTheBuild() {
  auto probe = RunWithoutTheBuild("/bin/true", {});
  if (probe.exitCode == 0) return {};
  return "cannot hide the build tree in a mount namespace (needs CAP_SYS_ADMIN): " + probe.err;
}

}  // namespace cvd::install::testing
