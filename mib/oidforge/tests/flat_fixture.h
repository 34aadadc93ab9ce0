// A test case of the flat interface: the library bound afresh, and a program folder of its own
// holding mosy, which becomes the current folder (as the window makes its own folder).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mib/oidforge/tests/flat_binding.h"
#include "mib/testsupport/mosy_fixture.h"

namespace cvd::mib::testing {

class FlatInterfaceTest : public MosyFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // mosy of the program folder on the file, then the compile of what it wrote.
  int CompileModule(const std::string& mibFile);
  // The IETF base modules, in import order.
  void CompileBaseModules();

  Found FindOid(const std::string& arc, int below);
  Found FindId(const std::string& text, int restart, int partial);
  // MpEiLoadModules until it returns 0.
  std::vector<std::string> Modules();

  static std::vector<std::string> Lines(const std::filesystem::path& file);

  std::unique_ptr<FlatBinding> flat_;
};

}  // namespace cvd::mib::testing
