// Numbers a process takes from its environment (settings that tests give a program they start).
#pragma once

namespace cvd::process {

// The whole number in the environment variable `name` when it is one from `low` to `high`;
// `fallback` when the variable is unset, empty, not a whole number or out of that range.
long NumberFromEnvironment(const char* name, long low, long high, long fallback);

}  // namespace cvd::process
