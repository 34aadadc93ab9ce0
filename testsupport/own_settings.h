// A test runs with settings of its own, whatever its caller exported (an installation's
// CVD_ROOT and ODBCINI, say): the variables testsupport/callers-settings names are taken out of
// every test program's environment before main (own_settings.cpp, linked by cvd_add_gtest with
// the watch of programs_end_with_test.cpp). The test harness's own settings (CVD_TEST_*, ccache's)
// stay. The program gets a runtime folder of its own (XDG_RUNTIME_DIR), removed as it ends.
#pragma once

#include <string>
#include <vector>

namespace cvd::testing {

// The names of testsupport/callers-settings, a prefix ending in '*'.
std::vector<std::string> CallersSettings();

// The variables of this process's environment that those name.
std::vector<std::string> CallersSettingsSet();

}  // namespace cvd::testing
