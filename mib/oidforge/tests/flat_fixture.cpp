/*
 * Gives each test a folder holding a link to mosy and a newly made binding, and wraps the
 * binding's buffer-based calls so that tests get strings and vectors back. A compile has two
 * stages: mosy runs on the MIB file, then the library compiles mymibs.def. The wrappers go through
 * flat_, so they work only between SetUp and TearDown.
 */
#include "mib/oidforge/tests/flat_fixture.h"

#include <fstream>

#include "mib/testsupport/smidump_oracle.h"

namespace cvd::mib::testing {

namespace fs = std::filesystem;

void FlatInterfaceTest::SetUp() {
  MosyFolderTest::SetUp();
  // A skip in the base SetUp returns from that function only, so it has to be tested again here.
  if (IsSkipped()) return;
  fs::create_symlink(MOSY_PROGRAM, dir_ / "mosy");
  flat_ = std::make_unique<FlatBinding>();
}

void FlatInterfaceTest::TearDown() {
  flat_.reset();
  MosyFolderTest::TearDown();
}

int FlatInterfaceTest::CompileModule(const std::string& mibFile) {
  int exitCode = flat_->CallMosy(mibFile.c_str(), dir_.path().c_str());
  // A mosy exit code of 1 comes back as -101, which marks the failing stage.
  if (exitCode != 0) return -100 - exitCode;
  return flat_->CompileFile("mymibs.def");
}

void FlatInterfaceTest::CompileBaseModules() {
  for (const std::string& module : kBaseModules) {
    ASSERT_EQ(CompileModule(BaseModuleFile(module)), 0) << module << "\n" << Log();
  }
}

Found FlatInterfaceTest::FindOid(const std::string& arc, int below) {
  char module[kMpEiModuleBufferSize] = {}, node[kMpEiNameBufferSize] = {};
  int result = flat_->FindOid(arc.c_str(), module, node, below);
  return {result, module, node};
}

Found FlatInterfaceTest::FindId(const std::string& text, int restart, int partial) {
  char module[kMpEiModuleBufferSize] = {}, node[kMpEiNameBufferSize] = {};
  int result = flat_->FindId(text.c_str(), module, node, restart, partial);
  return {result, module, node};
}

std::vector<std::string> FlatInterfaceTest::Modules() {
  std::vector<std::string> names;
  char name[kMpEiModuleBufferSize] = {};
  while (flat_->LoadModules(name) == 1) names.push_back(name);
  // The call that ends the loop also writes to the buffer, so its text can be checked here.
  EXPECT_STREQ(name, "No more modules");
  return names;
}

std::vector<std::string> FlatInterfaceTest::Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  // getline drops the newline; adding it back also gives one to an unterminated last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

}  // namespace cvd::mib::testing
