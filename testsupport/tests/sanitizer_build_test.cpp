// A case that allows a sanitizer build more time, or reads what its runtime writes, learns
// that it is one from sanitizer_build.h: it must say so exactly where the runtime is linked in.
#include "testsupport/sanitizer_build.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace cvd::testing {
namespace {

TEST(SanitizerBuildTest, SaysSoExactlyWhereTheRuntimeIsLinkedIn) {
  const bool runtime = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  EXPECT_EQ(kAddressSanitizer, runtime);
}

}  // namespace
}  // namespace cvd::testing
