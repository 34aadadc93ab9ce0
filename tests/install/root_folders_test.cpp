// The walk of the folders root writes into or runs programs from, on folders of the case's own:
// each folder on the way, by its owner, mode and ACL, and a link on the way to what it names.
#include "packaging/uninstall/root_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/install/installation.h"
#include "testsupport/temp_dir.h"

namespace cvd::install::testing {
namespace {

using packaging::RootFolderFault;
using packaging::RootFolderRules;

// A folder below `root` with this owner, group and mode.
fs::path Folder(const fs::path& root, const fs::path& name, uid_t owner, gid_t group, mode_t mode) {
  const fs::path folder = root / name;
  fs::create_directories(folder);
  EXPECT_EQ(chown(folder.c_str(), owner, group), 0) << folder;
  EXPECT_EQ(chmod(folder.c_str(), mode), 0) << folder;
  return folder;
}

struct Walk {
  const char* name;
  // Makes the folders below the case's root, sets the rules and returns the folder walked to.
  std::function<fs::path(const fs::path&, const Account&, RootFolderRules&)> make;
  const char* refused;  // the folder the refusal names, below the case's root ("" passes)
  const char* why;      // and what it says of it
};

void PrintTo(const Walk& c, std::ostream* out) { *out << c.name; }

class RootFolderTest : public ::testing::TestWithParam<Walk> {};

TEST_P(RootFolderTest, EachFolderOnTheWay) {
  if (geteuid() != 0) GTEST_SKIP() << "gives folders to other accounts, as root";
  auto outsider = Nobody();
  if (!outsider) GTEST_SKIP() << "no account nobody";
  cvd::testing::TempDir dir;
  const fs::path root = dir.path();
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  // The administrators' group is root's own here, unless the case says otherwise.
  RootFolderRules rules{0, std::nullopt, root / "state", 0};
  const fs::path folder = GetParam().make(root, *outsider, rules);
  const std::string said = RootFolderFault(folder, rules);
  if (*GetParam().refused == '\0') {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_EQ(said.rfind((root / GetParam().refused).string() + " ", 0), 0u) << said;
    EXPECT_NE(said.find(GetParam().why), std::string::npos) << said;
  }
}

constexpr mode_t kReadable = 0755;

INSTANTIATE_TEST_SUITE_P(
    Install, RootFolderTest,
    ::testing::
        Values(Walk{"RootsFolders",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      return Folder(root, "opt/halcyra", 0, 0, kReadable);
                    },
                    "", ""},
               // Not there yet: passes, and is walked again once made.
               Walk{"NotThereYet",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      return root / "new" / "halcyra";
                    },
                    "", ""},
               // An outsider made the folder meanwhile.
               Walk{"MadeByAnOutsider",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      Folder(root, "new", outsider.uid, outsider.gid, 0777);
                      return root / "new" / "halcyra";
                    },
                    "new", "belongs to nobody, who is no administrator here"},
               Walk{"EveryAccountWritesAFolderAbove",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      Folder(root, "open", 0, 0, 0777);
                      return Folder(root, "open/halcyra", 0, 0, kReadable);
                    },
                    "open", "may be written by every account"},
               // Root's sticky folder above (as /tmp) passes; as the folder itself it does not.
               Walk{"RootsStickyFolderAbove",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      Folder(root, "tmp", 0, 0, 01777);
                      return Folder(root, "tmp/halcyra", 0, 0, kReadable);
                    },
                    "", ""},
               Walk{"RootsStickyFolderItself",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      return Folder(root, "tmp", 0, 0, 01777);
                    },
                    "tmp", "may be written by every account"},
               Walk{"AnotherGroupWrites",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      return Folder(root, "shared", 0, outsider.gid, 0775);
                    },
                    "shared", "may be written by the group nogroup"},
               Walk{"RootsGroupWrites",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      return Folder(root, "shared", 0, 0, 0775);
                    },
                    "", ""},
               // The administrators' group writes the state folder (an install gave it that), and
               // no other folder.
               Walk{"AdministratorsGroupOnTheStateFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.administrators = outsider.gid;
                      Folder(root, "state", 0, outsider.gid, 02775);
                      return Folder(root, "state/halcyra", 0, 0, kReadable);
                    },
                    "", ""},
               // The group an earlier install gave it, which an update given another moves.
               Walk{"EarlierAdministratorsGroupOnTheStateFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.stateGroup = outsider.gid;
                      return Folder(root, "state", 0, outsider.gid, 02775);
                    },
                    "", ""},
               Walk{"AdministratorsGroupElsewhere",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.administrators = outsider.gid;
                      return Folder(root, "other", 0, outsider.gid, 02775);
                    },
                    "other", "may be written by the group nogroup"},
               // An administrator's folder (nobody, whose group is the administrators' here).
               Walk{"AnAdministratorsFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.administrators = outsider.gid;
                      return Folder(root, "admins", outsider.uid, outsider.gid, kReadable);
                    },
                    "", ""},
               // The checkout's owner's folders (root runs that account's code already).
               Walk{"TheCheckoutOwnersFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.checkout = outsider.uid;
                      Folder(root, "clone", outsider.uid, outsider.gid, kReadable);
                      return Folder(root, "clone/.cvd", 0, 0, kReadable);
                    },
                    "", ""},
               // A 775 folder of root's whose ACL lets an outsider or its group write; with a mask
               // that takes writing away, it passes.
               Walk{"AclNamedUserWrites",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path above = Folder(root, "acl", 0, 0, 0775);
                      NamedAcl(above, kAclUser, outsider.uid, 7, 7);
                      return Folder(root, "acl/halcyra", 0, 0, kReadable);
                    },
                    "acl", "may be written by nobody (its ACL)"},
               Walk{"AclNamedGroupWrites",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path folder = Folder(root, "acl", 0, 0, 0775);
                      NamedAcl(folder, kAclGroup, outsider.gid, 7, 7);
                      return folder;
                    },
                    "acl", "may be written by the group nogroup (its ACL)"},
               Walk{"AclMaskTakesWritingAway",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path folder = Folder(root, "acl", 0, 0, 0755);
                      NamedAcl(folder, kAclUser, outsider.uid, 7, 5);
                      return folder;
                    },
                    "", ""},
               // A link on the way is walked to what it names.
               Walk{"LinkToAnOutsidersFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      Folder(root, "theirs", outsider.uid, outsider.gid, kReadable);
                      Folder(root, "opt", 0, 0, kReadable);
                      fs::create_directory_symlink("../theirs", root / "opt" / "link");
                      return root / "opt" / "link" / "halcyra";
                    },
                    "theirs", "belongs to nobody"},
               Walk{"LinkToRootsFolder",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      Folder(root, "real/halcyra", 0, 0, kReadable);
                      fs::create_directory_symlink(root / "real", root / "link");
                      return root / "link" / "halcyra";
                    },
                    "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
