#include "testsupport/own_settings.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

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
  }
} kClearCallersSettings;

}  // namespace
}  // namespace cvd::testing
