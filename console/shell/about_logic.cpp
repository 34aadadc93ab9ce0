/*
 * Builds the about box's version line from the registry, or from the built-in number when the
 * value cannot be read.
 */
#include "console/shell/about_logic.h"

#include "console/settings/console_names.h"
#include "platform/registry/registry_values.h"

namespace cvd::console {

std::string AboutVersionText(const reg::Registry& registry) {
  std::string version;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kManagerKey, kVersionValue, version))
    version = std::to_string(kConsoleVersion[0]) + "." + std::to_string(kConsoleVersion[1]) + "." +
              std::to_string(kConsoleVersion[2]);
  // With the built-in {1, 0, 0} this gives "Version: 1.0.0".
  return "Version: " + version;
}

}  // namespace cvd::console
