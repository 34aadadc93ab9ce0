#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace {

using cvd::testing::RunProgram;

class KxscTest : public ::testing::Test {
 protected:
  cvd::testing::ProgramResult kxsc(const std::vector<std::string>& args) {
    return RunProgram(KXSC, args, {{cvd::reg::Registry::kRootVariable, root_.path().string()}});
  }
  cvd::testing::TempDir root_;
};

// Every kxsc call is a short-lived process: the service it starts must outlive it, and a
// later kxsc must still reach it.
TEST_F(KxscTest, ServiceLifeThroughShortLivedCommands) {
  auto work = root_ / "work";
  std::filesystem::create_directories(work);
  std::string binPath = std::string("\"") + TEST_SERVICE + "\" run \"" + work.string() + "\"";
  auto r = kxsc({"create", "Kx Svc", "binPath=", binPath, "DisplayName=", "Test Service"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[SC] CreateService SUCCESS\n");

  r = kxsc({"query", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("STATE              : 1  STOPPED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WIN32_EXIT_CODE    : 1077  (0x435)"), std::string::npos) << r.out;

  r = kxsc({"start", "Kx Svc", "one arg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"start", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "[SC] StartService FAILED 1056:\n\nAn instance of the service is already running.\n");

  // A service still starting takes no stop (1061): wait until it reports that it runs.
  EXPECT_TRUE(cvd::testing::WaitUntil(
      [&] {
        return kxsc({"query", "Kx Svc"}).out.find("STATE              : 4  RUNNING") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));
  r = kxsc({"stop", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("STATE              : 1  STOPPED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WIN32_EXIT_CODE    : 0  (0x0)"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(work / "handler-ran"));
  std::ifstream args(work / "args");
  std::string text((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Kx Svc\none arg\n");

  r = kxsc({"stop", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("FAILED 1062"), std::string::npos) << r.err;

  r = kxsc({"config", "Kx Svc", "start=", "disabled"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"start", "Kx Svc"});
  EXPECT_NE(r.err.find("FAILED 1058"), std::string::npos) << r.err;

  r = kxsc({"delete", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"query", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("FAILED 1060"), std::string::npos) << r.err;
}

TEST_F(KxscTest, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"query"},
           {"create", "X"},
           {"create", "X", "binPath="},
           {"create", "X", "binPath=", "/bin/true", "start=", "sometimes"},
           {"stop", "X", "wait=", "soon"},
           {"frobnicate", "X"}}) {
    auto r = kxsc(args);
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("Usage: kxsc"), std::string::npos);
  }
}

}  // namespace
