// A stand-in for one of the desktop's helpers (xdg-open by default), first on PATH for the life
// of the object: it writes its arguments, one a line, to `arguments()` and ends with the exit
// status given (xdg-open ends with 3 where no program for the request is installed).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"

namespace cvd::ui::testing {

class StubOpener {
 public:
  explicit StubOpener(int exitCode, const std::string& name = "xdg-open")
      : path_("PATH", folder_.path().string() + ":" + OldPath()) {
    const auto program = folder_ / name;
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > "
                           << cvd::testing::ShellQuote(arguments().string()) << "\nexit "
                           << exitCode << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::filesystem::path arguments() const { return folder_ / "arguments"; }

 private:
  static std::string OldPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
  }
  cvd::testing::TempDir folder_;
  cvd::testing::ScopedEnv path_;
};

}  // namespace cvd::ui::testing
