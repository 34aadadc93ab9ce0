// This computer's name as the suite's programs show and compare it.
#pragma once

#include <string>

namespace cvd::suite {

// The host name as the system states it; empty when it has none.
std::string getLocalComputerName();

}  // namespace cvd::suite
