/*
 * Checks ReadFileVersion on a real program, TEST_PROGRAM, whose version must equal
 * CVD_FILE_VERSION, and on inputs that must give nothing: altered copies of that program, a text
 * file, a missing path and a folder.
 */
#include "platform/fileversion/file_version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "testsupport/temp_dir.h"

namespace cvd::fileversion {
namespace {

std::string Text(const FileVersion& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", v.mostSignificant >> 16,
                v.mostSignificant & 0xFFFF, v.leastSignificant >> 16, v.leastSignificant & 0xFFFF);
  return text;
}

TEST(FileVersionTest, ProgramsOfTheBuildStateTheBuildVersion) {
  auto version = ReadFileVersion(TEST_PROGRAM);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(Text(*version), CVD_FILE_VERSION);
}

TEST(FileVersionTest, FilesWithoutANoteGiveNothing) {
  cvd::testing::TempDir dir;
  std::ifstream in(TEST_PROGRAM, std::ios::binary);
  std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    return dir.path() / name;
  };
  // A note of another owner, a text file, a cut program and a missing file.
  std::string renamed = program;
  // The length 8 makes the zero byte part of the search. The replacement has the same seven
  // letters' length, so no later byte of the program moves, and the next search from the same
  // place finds the next match.
  for (std::size_t at = 0;
       (at = renamed.find(std::string("Halcyra\0", 8), at)) != std::string::npos;)
    renamed.replace(at, 7, "Someone");
  struct Case {
    const char* what;
    std::filesystem::path file;
  } cases[] = {{"another owner", write("other", renamed)},
               {"text", write("text", "#!/bin/sh\necho hello\n")},
               {"cut short", write("cut", program.substr(0, 200))},
               {"missing", dir.path() / "missing"},
               {"a folder", dir.path()}};
  for (const auto& c : cases) EXPECT_FALSE(ReadFileVersion(c.file).has_value()) << c.what;
}

}  // namespace
}  // namespace cvd::fileversion
