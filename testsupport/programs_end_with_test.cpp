// Linked into every test program: the watch is armed before main, before the first case
// starts anything and before any thread of the program runs.
#include "testsupport/programs_end_with_test.h"

namespace {

const struct ArmWatch {
  ArmWatch() { cvd::testing::EndProgramsWithThisProcess(); }
} kArmWatch;

}  // namespace
