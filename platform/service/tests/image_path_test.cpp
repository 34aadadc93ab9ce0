#include "platform/service/image_path.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace cvd::service {
namespace {

TEST(ImagePathTest, CommandLineBecomesArgumentVector) {
  testing::TempDir dir;
  auto blankFile = (dir / "my service").string();
  std::ofstream(blankFile) << "";
  struct Case {
    std::string imagePath;
    std::vector<std::string> argv;
  } cases[] = {
      {"/usr/bin/prog", {"/usr/bin/prog"}},
      {"  /usr/bin/prog  -x  y ", {"/usr/bin/prog", "-x", "y"}},
      {"\"/opt/my dir/prog\" \"two words\" plain", {"/opt/my dir/prog", "two words", "plain"}},
      {"/bin/prog say\\\"hi\\\"", {"/bin/prog", "say\"hi\""}},
      {"/bin/prog \"\"", {"/bin/prog", ""}},
      {blankFile, {blankFile}},  // an existing file with a blank is one path
      {blankFile + " arg", {blankFile.substr(0, blankFile.find(' ')), "service", "arg"}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imagePath);
    EXPECT_EQ(ImageArguments(c.imagePath), c.argv);
  }
}

}  // namespace
}  // namespace cvd::service
