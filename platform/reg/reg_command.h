// The reg tool: query, add, delete and export keys and values of the registry store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace cvd::regtool {

// Runs one command (argv without the program name) on the registry; returns the exit code:
// 0 done, 1 failed with the reason written to err.
int RunReg(const std::vector<std::string>& argv, const reg::Registry& registry, std::ostream& out,
           std::ostream& err);

}  // namespace cvd::regtool
