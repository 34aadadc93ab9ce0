/*
 * Prefers the install path recorded in the registry; a failed read and an empty value both lead to
 * the executable's parent directory, so an empty path is not taken for a folder.
 */
#include "mib/oidscope/program_folder.h"

#include <string>

#include "platform/registry/product_keys.h"
#include "platform/registry/registry_values.h"

namespace cvd::oidscope {

std::filesystem::path ProgramFolder(const reg::Registry& registry,
                                    const std::filesystem::path& executable) {
  std::string install;
  if (reg::RegReadValue(registry, reg::Hive::LocalMachine, reg::kManagerKey, "KxInstallPath",
                        install) &&
      !install.empty())
    return install;
  return executable.parent_path();
}

}  // namespace cvd::oidscope
