// A case's folder for programs it runs as another account is one that account reaches, whatever
// TMPDIR is: a private 0700 folder of the caller's (as pam_tmpdir sets it) or an open one.
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testsupport/run_program.h"

namespace cvd::testing {
namespace {

namespace fs = std::filesystem;

// Checks that a folder made for other accounts can be listed by one, with TMPDIR pointing at a
// folder whose mode is the test parameter. The case needs root, since it runs ls as nobody, and is
// skipped otherwise.
class OtherAccountsTempDirTest : public ::testing::TestWithParam<fs::perms> {};

TEST_P(OtherAccountsTempDirTest, NobodyReachesTheCasesFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
  // Every folder above this one lets others pass, so its own mode alone decides where the next
  // ones go.
  TempDir caller(Reach::OtherAccounts);  // where TMPDIR is private too
  fs::permissions(caller.path(), GetParam());
  ScopedEnv tmpdir("TMPDIR", caller.path().string());

  TempDir own;
  EXPECT_EQ(own.path().parent_path(), caller.path());
  TempDir theirs(Reach::OtherAccounts);
  // With 0755 the walk up from TMPDIR finds others' execute bit everywhere and stays there; with
  // 0700 it stops at the first folder and falls back to /tmp.
  if (GetParam() != fs::perms::owner_all) {
    EXPECT_EQ(theirs.path().parent_path(), caller.path());
  }
  // mkdtemp creates the folder as 0700, so nobody could not list it even with every parent open.
  fs::permissions(theirs.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  // setpriv becomes ls, so the exit code is that of the listing.
  auto listed =
      RunProgram("/usr/bin/setpriv", {"--reuid=" + std::to_string(nobody->pw_uid),
                                      "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups",
                                      "/usr/bin/ls", "-a", theirs.path().string()});
  EXPECT_EQ(listed.exitCode, 0) << theirs.path() << ": " << listed.err;
}

INSTANTIATE_TEST_SUITE_P(Tmpdir, OtherAccountsTempDirTest,
                         ::testing::Values(fs::perms::owner_all,
                                           fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec),
                         [](const auto& info) {
                           return std::string(info.param == fs::perms::owner_all ? "Private"
                                                                                 : "Open");
                         });

}  // namespace
}  // namespace cvd::testing
