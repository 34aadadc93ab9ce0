// The keys under HKEY_LOCAL_MACHINE where the suite's products keep their machine-wide
// settings: the trap manager's (install folder, version, view limit, the reload flags the
// console raises for the receiver) and the management suite's own.
#pragma once

namespace cvd::reg {

inline constexpr const char* kManagerKey = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra\\Corvida";

}  // namespace cvd::reg
