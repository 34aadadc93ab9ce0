/*
 * Checks the search order by adding files called "tool" step by step, from the last place searched
 * to an earlier one, and seeing which one wins. The fixture moves the current folder and PATH into
 * a temporary folder, so programs installed on the machine do not affect the outcome.
 */
#include "platform/process/program_path.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvd::process::OwnProgram;
using cvd::process::SearchProgram;

class ProgramSearchTest : public ::testing::Test {
 protected:
  fs::path file(const fs::path& path, mode_t mode = 0755) {
    std::ofstream(dir_ / path) << "#!/bin/sh\n";
    chmod((dir_ / path).c_str(), mode);
    return dir_ / path;
  }

  static fs::path Folder(const fs::path& path) {
    fs::create_directory(path);
    return path;
  }

  // Must be declared first: the next two members create their folders inside it while being
  // constructed, and are destroyed before it.
  cvd::testing::TempDir dir_;
  cvd::testing::ScopedCurrentPath cwd_{Folder(dir_ / "cwd")};
  cvd::testing::ScopedEnv path_{
      "PATH", Folder(dir_ / "first").string() + ":" + Folder(dir_ / "second").string()};
};

// The order Windows searches a bare name in: the program's own folder, the current folder,
// then PATH; files that cannot run and folders are passed over.
TEST_F(ProgramSearchTest, OwnFolderThenCurrentFolderThenPath) {
  auto self = OwnProgram();
  ASSERT_TRUE(self);
  EXPECT_EQ(SearchProgram(self->filename().string()), *self);

  EXPECT_EQ(SearchProgram("tool"), std::nullopt);
  auto second = file("second/tool");
  EXPECT_EQ(SearchProgram("tool"), second);
  file("first/tool", 0644);  // not executable
  fs::create_directory(dir_ / "first" / "tool.d");
  EXPECT_EQ(SearchProgram("tool"), second);
  EXPECT_EQ(SearchProgram("tool.d"), std::nullopt);
  auto cwd = file("cwd/tool");
  // Compared by current_path(), which may spell the folder differently from dir_ when links are
  // involved; equivalent() then confirms it is the same file.
  EXPECT_EQ(SearchProgram("tool"), fs::current_path() / "tool");
  EXPECT_TRUE(fs::equivalent(*SearchProgram("tool"), cwd));
}

TEST_F(ProgramSearchTest, NameWithASlashIsThePathGiven) {
  auto tool = file("second/tool");
  EXPECT_EQ(SearchProgram(tool.string()), tool);
  // second/tool is on PATH, but a name with a slash must not fall back to it.
  EXPECT_EQ(SearchProgram((dir_ / "first" / "tool").string()), std::nullopt);
  EXPECT_EQ(SearchProgram("../second/tool"), fs::path("../second/tool"));
  EXPECT_EQ(SearchProgram(""), std::nullopt);
}

}  // namespace
