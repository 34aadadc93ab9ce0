#include "mib/oidscope/program_folder.h"

#include <string>

#include "console/settings/console_names.h"
#include "platform/registry/registry_values.h"

namespace cvd::oidscope {

std::filesystem::path ProgramFolder(const reg::Registry& registry,
                                    const std::filesystem::path& executable) {
  std::string install;
  if (console::RegReadValue(registry, reg::Hive::LocalMachine, console::kManagerKey,
                            "KxInstallPath", install) &&
      !install.empty())
    return install;
  return executable.parent_path();
}

}  // namespace cvd::oidscope
