// What the trees' comparisons print: Contents() tells a file by its bytes, a byte changed at the
// same size among them, and shows it as one short line (owner:group, mode, size and a digest of
// the bytes), never the bytes themselves, which for an installed program run to megabytes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

const std::string kProgram(1 << 20, 'x');

struct Rewrite {
  const char* name;
  std::string bytes;  // the file's bytes, written again
  bool differs;
};

void PrintTo(const Rewrite& c, std::ostream* out) { *out << c.name; }

class ContentsTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(ContentsTest, AFileIsToldByItsBytesAndShownWithoutThem) {
  cvd::testing::TempDir dir;
  const fs::path file = dir / "program";
  std::ofstream(file, std::ios::binary) << kProgram;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto before = Contents(dir.path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << GetParam().bytes;
  const auto after = Contents(dir.path());

  EXPECT_EQ(after != before, GetParam().differs);
  // What a failed comparison of the two prints of the file.
  const std::string shown = ::testing::PrintToString(after.at(file.string()));
  const std::string start = std::to_string(geteuid()) + ":" + std::to_string(getegid()) + " 640 " +
                            std::to_string(GetParam().bytes.size()) + " ";
  EXPECT_EQ(shown.substr(0, start.size()), start) << shown.substr(0, 200);
  EXPECT_LT(shown.size(), start.size() + 24) << shown.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentsTest,
                         ::testing::Values(Rewrite{"AnotherByteAtTheSameSize",
                                                   std::string(kProgram).replace(4096, 1, "y"),
                                                   true},
                                           Rewrite{"OneByteMore", kProgram + "x", true},
                                           Rewrite{"TheSameBytes", kProgram, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
