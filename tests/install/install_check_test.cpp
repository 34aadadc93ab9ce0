// install-check walk given an owner of the checkout that is no account's number: it refuses
// the argument with exit code 2 and says so, as for every argument it cannot use; a number, or
// none, is walked.
#include <gtest/gtest.h>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

TEST(InstallCheckTest, WalkTakesAnOwnerOnlyAsAnAccountNumber) {
  cvd::testing::TempDir scratch;
  const std::string program = std::string(CVD_BUILD_DIR) + "/packaging/install-check";
  const struct {
    const char* owner;
    int exitCode;
  } cases[] = {{"", 0},     {"0", 0},    {"1000", 0},  {"abc", 2},
               {"12x", 2},  {"-1", 2},   {" 1", 2},    {"4294967295", 2},
               {"99999999999999999999", 2}};
  for (const auto& c : cases) {
    auto ran = RunProgram(program, {"walk", "root", c.owner, scratch.path().string(), "", "/"});
    EXPECT_EQ(ran.exitCode, c.exitCode) << '"' << c.owner << "\" " << ran.out << ran.err;
    if (c.exitCode == 2) {
      EXPECT_NE(ran.err.find(std::string("the owner ") + c.owner + " is no account's number"),
                std::string::npos)
          << ran.err;
    }
  }
}

}  // namespace
}  // namespace cvd::install::testing
