// Names and texts the suite console shares between its start-up, windows and dialogs.
#pragma once

#include "platform/registry/product_keys.h"

namespace cvd::suite {

inline constexpr const char* kProgramTitle = "Corvida Management Console";
using reg::kSuiteKey;
inline constexpr const char* kDataSource = "cvddb";
inline constexpr const char* kRootNodeText = "Computers";
inline constexpr const char* kDisplayingSystems = "Displaying Windows Systems";
// The busy text while the list is read.
inline constexpr const char* kReading = "Reading...";
inline constexpr const char* kNoAgents = "No Agents Installed";

// The picture of the splash window.
inline constexpr const char* kSplashPicture = ":/suite/console/program-large.png";

// The main window's timers of background discovery.
inline constexpr const char* kAddDomainsTimer = "tmrAddDomains";
inline constexpr const char* kAddSubnetTimer = "tmrAddSubnet";

}  // namespace cvd::suite
