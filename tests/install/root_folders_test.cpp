// The walk of the folders root writes into or runs programs from, on folders of the case's own:
// each folder on the way, by its owner, mode, ACL and default ACL, a link on the way by its owner
// and then to what it names, and ".." after a link as the kernel takes it.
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
  const char* resolved = nullptr;  // where it passes: the folder's own path, below the root
};

// A link at `at` to `target`, of `owner`'s.
void Link(const fs::path& target, const fs::path& at, uid_t owner) {
  fs::create_directory_symlink(target, at);
  EXPECT_EQ(lchown(at.c_str(), owner, static_cast<gid_t>(-1)), 0) << at;
}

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
  fs::path resolved;
  const std::string said = RootFolderFault(folder, rules, &resolved);
  if (*GetParam().refused == '\0') {
    EXPECT_EQ(said, "");
    if (GetParam().resolved != nullptr) {
      EXPECT_EQ(resolved, root / GetParam().resolved);
    }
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
                    "", "", "real/halcyra"},
               // A link an outsider put in root's sticky folder (as /tmp), to root's folder: its
               // owner may point it at its own folder once root has walked it.
               Walk{"OutsidersLinkInRootsStickyFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      Folder(root, "tmp", 0, 0, 01777);
                      Link(Folder(root, "opt/real", 0, 0, kReadable), root / "tmp/newx", outsider.uid);
                      return root / "tmp/newx";
                    },
                    "tmp/newx", "is a link that belongs to nobody, who is no administrator"},
               Walk{"AdministratorsLinkInRootsStickyFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules& rules) {
                      rules.administrators = outsider.gid;
                      Folder(root, "tmp", 0, 0, 01777);
                      Link(Folder(root, "opt/real", 0, 0, kReadable), root / "tmp/newx", outsider.uid);
                      return root / "tmp/newx/halcyra";
                    },
                    "", "", "opt/real/halcyra"},
               // ".." after a link goes up from what the link names, as the kernel takes it: here
               // into an outsider's folder, which the path's own letters do not name.
               Walk{"DotDotAfterALinkIntoAnOutsidersFolder",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      Folder(root, "theirs", outsider.uid, outsider.gid, kReadable);
                      Folder(root, "srv/r", 0, 0, kReadable);
                      Link(Folder(root, "theirs/x", 0, 0, kReadable), root / "srv/r/l", 0);
                      Folder(root, "srv/r/units", 0, 0, kReadable);
                      return root / "srv/r/l/../units";
                    },
                    "theirs", "belongs to nobody"},
               Walk{"DotDotAfterALinkToRootsFolder",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      Folder(root, "real/deep", 0, 0, kReadable);
                      Folder(root, "real/halcyra", 0, 0, kReadable);
                      Link(root / "real/deep", root / "link", 0);
                      return root / "link/../halcyra/new";
                    },
                    "", "", "real/halcyra/new"},
               // Back up to root's sticky folder, which is then the folder itself.
               Walk{"DotDotBackToRootsStickyFolder",
                    [](const fs::path& root, const Account&, RootFolderRules&) {
                      Folder(root, "tmp/halcyra", 0, 0, kReadable);
                      Folder(root, "tmp", 0, 0, 01777);
                      return root / "tmp/halcyra/..";
                    },
                    "tmp", "may be written by every account"},
               // A default ACL is what the folders made in it get: an outsider's write there
               // refuses the folder, the folder itself or one above it, as its ACL would.
               Walk{"DefaultAclNamedUserWrites",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path folder = Folder(root, "prefix", 0, 0, kReadable);
                      NamedAcl(folder, kAclUser, outsider.uid, 7, 7, "system.posix_acl_default");
                      return folder;
                    },
                    "prefix", "may be written by nobody (its default ACL)"},
               Walk{"DefaultAclNamedGroupWritesAbove",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path above = Folder(root, "a", 0, 0, kReadable);
                      NamedAcl(above, kAclGroup, outsider.gid, 7, 7, "system.posix_acl_default");
                      return root / "a/cvd";
                    },
                    "a", "may be written by the group nogroup (its default ACL)"},
               Walk{"DefaultAclMaskTakesWritingAway",
                    [](const fs::path& root, const Account& outsider, RootFolderRules&) {
                      const fs::path folder = Folder(root, "prefix", 0, 0, kReadable);
                      NamedAcl(folder, kAclUser, outsider.uid, 7, 5, "system.posix_acl_default");
                      return folder;
                    },
                    "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
