// A test case that runs the mosy program in a private current folder, where it writes
// "mymibs.def" and appends to "mymibs.err". The test target defines MOSY_PROGRAM.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib::testing {

class MosyFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BaseModuleFile("IF-MIB"))) {
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
    }
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    if (!saved_.empty()) std::filesystem::current_path(saved_);
  }

  static std::string BaseModuleFile(const std::string& module) {
    return (std::filesystem::path(IETF_MIB_DIR) / (module + ".mib")).string();
  }
  // Runs mosy with the base modules as its only MIB folder besides the file's own.
  cvd::testing::ProgramResult Mosy(const std::vector<std::string>& args,
                                   std::map<std::string, std::string> env = {}) {
    env.emplace("CVD_IETF_MIB_DIR", IETF_MIB_DIR);
    env.emplace("CVD_MIBDIRS", "");
    return cvd::testing::RunProgram(MOSY_PROGRAM, args, env);
  }
  std::string Log() const {
    std::ifstream in(dir_ / "mymibs.err", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  cvd::testing::TempDir dir_;
  std::filesystem::path saved_;
};

}  // namespace cvd::mib::testing
