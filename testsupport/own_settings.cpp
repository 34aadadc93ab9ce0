#include "testsupport/own_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace cvd::testing {

std::vector<std::string> CallersSettings() {
  std::vector<std::string> names;
  std::istringstream list(CVD_CALLERS_SETTINGS);
  for (std::string name; list >> name;) names.push_back(name);
  return names;
}

std::vector<std::string> CallersSettingsSet() {
  const auto names = CallersSettings();
  std::vector<std::string> set;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name(*entry, std::strcspn(*entry, "="));
    for (const auto& listed : names)
      if (listed.ends_with('*') ? name.starts_with(listed.substr(0, listed.size() - 1))
                                : name == listed) {
        set.push_back(name);
        break;
      }
  }
  return set;
}

namespace {

const struct ClearCallersSettings {
  ClearCallersSettings() {
    for (const auto& name : CallersSettingsSet()) unsetenv(name.c_str());
    // Qt makes $TMPDIR/runtime-<user> for a program without a runtime folder and leaves it
    // there: the test program and the programs it starts share one of their own, which goes
    // as the test program ends (a forked child that calls exit leaves it). Where no folder
    // can be made in TMPDIR there is none, as before.
    try {
      runtime = std::make_unique<TempDir>();
      setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
    } catch (const std::exception&) {
    }
  }
  ~ClearCallersSettings() {
    if (getpid() != maker) (void)runtime.release();
  }
  std::unique_ptr<TempDir> runtime;
  const pid_t maker = getpid();
} kClearCallersSettings;

}  // namespace
}  // namespace cvd::testing
