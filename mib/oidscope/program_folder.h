// The program folder of the MIB compiler window: the trap manager's install folder
// (KxInstallPath), where the console starts the window and the receiver reads the store; the
// folder of the running program when no install folder is recorded.
#pragma once

#include <filesystem>

#include "platform/registry/registry.h"

namespace cvd::oidscope {

std::filesystem::path ProgramFolder(const reg::Registry& registry,
                                    const std::filesystem::path& executable);

}  // namespace cvd::oidscope
