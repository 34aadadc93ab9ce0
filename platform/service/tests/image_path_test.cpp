#include "platform/service/image_path.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace cvd::service {
namespace {

TEST(ImagePathTest, CommandLineBecomesArgumentVector) {
  testing::TempDir dir;
  auto blankFile = (dir / "my service").string();
  std::ofstream(blankFile) << "";
  // Not a file: each blank divides, those of the temporary folder's name too.
  std::vector<std::string> notAFile;
  for (std::size_t at = 0, blank; at <= blankFile.size(); at = blank + 1) {
    blank = std::min(blankFile.find(' ', at), blankFile.size());
    notAFile.push_back(blankFile.substr(at, blank - at));
  }
  notAFile.push_back("arg");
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
      {blankFile + " arg", notAFile},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imagePath);
    EXPECT_EQ(ImageArguments(c.imagePath), c.argv);
  }
}

}  // namespace
}  // namespace cvd::service
