// The folders around an installation: those that were there before it (an empty prefix of its
// own, a prefix whose share folder is the menu's data folder, an icon theme with its cache) keep
// their owner, group and mode and stay after the uninstall, the icon cache as it was; those the
// install made (the prefix's, the state folder's parents that were missing) go with it. A first
// install that fails at the database leaves the machine as it was too. A prefix that holds what is
// not the suite's, a file of the user's at a name the install writes in the desktop's folders, and
// a prefix that another account could change under root's install are refused before anything is
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

struct Folders {
  const char* name;
  // Makes what was there before the install, and gives the installation's settings.
  std::function<void(const Installation&, std::map<std::string, std::string>&)> before;
  bool fails;  // the first install fails at the database
};

void PrintTo(const Folders& c, std::ostream* out) { *out << c.name; }

// Owner, group and mode of every path below `root` (what a folder that was there keeps, whose
// time of change the files made and taken away in it move).
std::map<std::string, std::string> Rights(const fs::path& root) {
  auto rights = Snapshot(root);
  for (auto& [path, line] : rights) line = line.substr(0, line.find(' ', line.find(' ') + 1));
  return rights;
}

class FoldersTest : public ::testing::TestWithParam<Folders> {};

TEST_P(FoldersTest, TheUninstallLeavesThemAsTheyWere) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  auto env = tree.environment();
  GetParam().before(tree, env);
  const auto before = Contents(tree.root());
  const auto rights = Rights(tree.root());
  const std::string script = std::string(CVD_SOURCE_DIR) + "/scripts/install";
  std::vector<std::string> args{"--no-build",  "--no-start", "--build",
                                CVD_BUILD_DIR, "--prefix",   tree.prefix().string()};
  if (GetParam().fails)
    args.insert(args.end(), {"--postgres", "cvddb", "--host", "127.0.0.1", "--port", "1"});
  auto installed = tree.run(script, args, env);
  std::string said = installed.out + installed.err;
  if (GetParam().fails) {
    EXPECT_NE(installed.exitCode, 0) << said;
    EXPECT_NE(said.find("what this run had made was taken away again"), std::string::npos) << said;
  } else {
    ASSERT_EQ(installed.exitCode, 0) << said;
    // What was there keeps its owner, group and mode while installed.
    const auto installedRights = Rights(tree.root());
    for (const auto& [path, line] : rights)
      EXPECT_EQ(installedRights.count(path) ? installedRights.at(path) : "(none)", line) << path;
    env["CVD_UNINSTALL_KEEP_SETTINGS"] = "no";
    auto removed = tree.run(
        script, {"--uninstall", "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()}, env);
    said = removed.out + removed.err;
    EXPECT_EQ(removed.exitCode, 0) << said;
  }
  const std::string changed = Differences(rights, Rights(tree.root()));
  std::cout << "changed (owner, group, mode):\n" << changed;
  EXPECT_EQ(changed, "") << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

// An empty prefix of another group and mode.
void EmptyPrefixThere(const Installation& tree, std::map<std::string, std::string>&) {
  fs::create_directories(tree.prefix());
  fs::permissions(tree.prefix(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  auto other = Nobody();
  ASSERT_TRUE(other);
  ASSERT_EQ(chown(tree.prefix().c_str(), 0, other->gid), 0);
}

// The state folder where its parents are not there yet.
void StateParentsMissing(const Installation& tree, std::map<std::string, std::string>& env) {
  env["CVD_ROOT"] = (tree.root() / "st" / "a" / "cvd").string();
}

// The menu's data folder is the prefix's share folder, its icon folder the tree's.
void MenuInThePrefix(const Installation& tree, std::map<std::string, std::string>& env) {
  env["XDG_DATA_DIRS"] = (tree.prefix() / "share").string();
}

// The icon folder is a theme with its index and cache, which hold an icon of another program:
// the install adds the suite's icons to the cache.
void IconCacheThere(const Installation& tree, std::map<std::string, std::string>&) {
  const fs::path apps = tree.icons() / "64x64" / "apps";
  fs::create_directories(apps);
  std::ofstream(tree.icons() / "index.theme")
      << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\n";
  fs::copy_file(fs::path(CVD_BUILD_DIR) / "packaging/icons/hicolor/64x64/apps/halcyra-oidscope.png",
                apps / "other.png");
  auto cached = RunProgram("/usr/bin/gtk-update-icon-cache", {"-q", tree.icons().string()});
  ASSERT_EQ(cached.exitCode, 0) << cached.err;
}

INSTANTIATE_TEST_SUITE_P(
    Install, FoldersTest,
    ::testing::Values(Folders{"EmptyPrefixThere", EmptyPrefixThere, false},
                      Folders{"EmptyPrefixThereFailedAtTheDatabase", EmptyPrefixThere, true},
                      Folders{"StateParentsMissing", StateParentsMissing, false},
                      Folders{"StateParentsMissingFailedAtTheDatabase", StateParentsMissing, true},
                      Folders{"MenuDataFolderInThePrefix", MenuInThePrefix, false},
                      Folders{"IconCacheThere", IconCacheThere, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The menu's and the desktop's folders given relative to the folder the install runs in: the
// install records them as the folders it wrote, which the uninstall, run from anywhere, empties.
TEST(RelativeFoldersTest, TheUninstallTakesTheMenuIconsAndDesktopEntry) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto env = tree.environment();
  env["XDG_DATA_DIRS"] = fs::relative(tree.data(), tree.root()).string() + ":/usr/share";
  env["XDG_DESKTOP_DIR"] = fs::relative(tree.desktop(), tree.root()).string();
  auto installed =
      tree.run("/bin/sh",
               {"-c", "cd \"$0\" && exec \"$@\"", tree.root().string(),
                std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
                "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()},
               env);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ASSERT_TRUE(fs::exists(tree.desktop() / "Corvida Console.desktop"));
  ASSERT_FALSE(fs::is_empty(tree.menu()));
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

struct Refused {
  const char* name;
  // Makes what the install finds, and gives the prefix to install into.
  std::function<fs::path(const Installation&)> before;
  const char* named;  // what the refusal names: a path below the scratch folder
  const char* holds;  // and what it says the prefix holds, where it does
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

// A folder below the scratch folder, made with this owner, group and mode.
fs::path MadeFolder(const Installation& tree, const fs::path& name, uid_t owner, gid_t group,
                    fs::perms mode) {
  const fs::path folder = tree.root() / name;
  fs::create_directories(folder);
  EXPECT_EQ(chown(folder.c_str(), owner, group), 0) << folder;
  fs::permissions(folder, mode);
  return folder;
}

// A file of the user's, with its folders.
void UsersFile(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "the user's own\n";
}

constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;

class RefusedTest : public ::testing::TestWithParam<Refused> {};

// Root's system-wide install: it stops, names what it found, and changes nothing (the user's
// files keep their bytes, and every folder its entries, owner, group, mode and time).
TEST_P(RefusedTest, NothingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  if (!Nobody()) GTEST_SKIP() << "no account nobody";
  Installation tree;
  const fs::path prefix = GetParam().before(tree);
  const auto before = Contents(tree.root());
  const auto snapshot = Snapshot(tree.root());
  auto refused =
      tree.run(std::string(CVD_SOURCE_DIR) + "/scripts/install",
               {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix", prefix.string()},
               tree.environment());
  const std::string said = refused.out + refused.err;
  const std::string changed = Differences(snapshot, Snapshot(tree.root()));
  std::cout << "changed:\n" << changed;
  EXPECT_NE(refused.exitCode, 0) << said;
  EXPECT_NE(refused.err.find((tree.root() / GetParam().named).string()), std::string::npos) << said;
  EXPECT_NE(refused.err.find(GetParam().holds), std::string::npos) << said;
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << said;
  EXPECT_EQ(changed, "") << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Install, RefusedTest,
    ::testing::Values(
        // A prefix other software shares, with a program of the user's at a name of the suite's.
        Refused{"UsersProgramInThePrefix",
                [](const Installation& tree) {
                  UsersFile(tree.root() / "local" / "bin" / "reg");
                  return tree.root() / "local";
                },
                "local", "bin/reg"},
        // Files of the user's at the names of a menu entry, an icon and the desktop entry.
        Refused{"UsersMenuEntry",
                [](const Installation& tree) {
                  UsersFile(tree.menu() / "Corvida" / "Help.desktop");
                  return tree.prefix();
                },
                "xdg/applications/Corvida/Help.desktop", ""},
        Refused{"UsersIcon",
                [](const Installation& tree) {
                  UsersFile(tree.icons() / "48x48" / "apps" / "halcyra-kxconsole.png");
                  return tree.prefix();
                },
                "xdg/icons/hicolor/48x48/apps/halcyra-kxconsole.png", ""},
        Refused{"UsersDesktopEntry",
                [](const Installation& tree) {
                  UsersFile(tree.desktop() / "Corvida Console.desktop");
                  return tree.prefix();
                },
                "Desktop/Corvida Console.desktop", ""},
        // Folders of another account's where root's programs would go: the prefix, empty, or
        // a folder above it; and in a folder every account writes (as /tmp), the bin and lib
        // that another account made.
        Refused{"AnotherAccountsEmptyPrefix",
                [](const Installation& tree) {
                  return MadeFolder(tree, "theirs", Nobody()->uid, Nobody()->gid, kOpen);
                },
                "theirs", ""},
        Refused{"AnotherAccountsFolderAbove",
                [](const Installation& tree) {
                  return MadeFolder(tree, "theirs", Nobody()->uid, Nobody()->gid, kOpen) /
                         "halcyra";
                },
                "theirs", ""},
        Refused{"AnotherAccountsFoldersInAFolderEveryoneWrites",
                [](const Installation& tree) {
                  const fs::path tmp =
                      MadeFolder(tree, "tmp", 0, 0, fs::perms::all | fs::perms::sticky_bit);
                  MadeFolder(tree, "tmp/bin", Nobody()->uid, Nobody()->gid, kOpen);
                  MadeFolder(tree, "tmp/lib", Nobody()->uid, Nobody()->gid, kOpen);
                  return tmp;
                },
                "tmp", "bin"},
        // Root's folders above the prefix that others may write: every account, or a group.
        Refused{"FolderAboveEveryoneWrites",
                [](const Installation& tree) {
                  return MadeFolder(tree, "everyones", 0, 0, fs::perms::all) / "halcyra";
                },
                "everyones", ""},
        Refused{"FolderAboveAGroupWrites",
                [](const Installation& tree) {
                  return MadeFolder(tree, "groups", 0, Nobody()->gid,
                                    kOpen | fs::perms::group_write) /
                         "halcyra";
                },
                "groups", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Root's install, of either scope, into folders another account can change: each folder it
// writes into or runs programs from (here the prefix and the state folder), and every folder
// above it, is walked once it is there and before anything is written in it.
struct OutsidersFolder {
  const char* name;
  // Makes what the install finds, and gives the prefix; `env` and `args` are the install's.
  std::function<fs::path(const Installation&, std::map<std::string, std::string>& env,
                         std::vector<std::string>& args)>
      before;
  const char* named;  // the folder the refusal names, below the scratch folder
  const char* raced;  // the folder an outsider makes while the install lists its copy, or ""
};

void PrintTo(const OutsidersFolder& c, std::ostream* out) { *out << c.name; }

class OutsidersFolderTest : public ::testing::TestWithParam<OutsidersFolder> {};

TEST_P(OutsidersFolderTest, RootWritesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "installs as root";
  auto outsider = Nobody();
  if (!outsider) GTEST_SKIP() << "no account nobody";
  Installation tree;
  tree.openToEveryone();
  auto env = tree.environment();
  std::vector<std::string> args{"--no-build", "--no-start", "--build", CVD_BUILD_DIR};
  const fs::path prefix = GetParam().before(tree, env, args);
  args.insert(args.end(), {"--prefix", prefix.string()});
  const std::string raced = *GetParam().raced ? (tree.root() / GetParam().raced).string() : "";
  if (!raced.empty()) {
    // The outsider makes the folder, open to all, while the install lists what its copy writes
    // (cmake --install into a stage of its own): after the install looked at the folders.
    const fs::path wrappers = tree.root() / "wrappers";
    fs::create_directories(wrappers);
    std::ofstream(wrappers / "cmake")
        << "#!/bin/sh\n[ -z \"$DESTDIR\" ] || [ -e \"$RACED\" ] || setpriv --reuid="
        << outsider->uid << " --regid=" << outsider->gid
        << " --clear-groups mkdir -m 0777 \"$RACED\"\n"
        << "exec /usr/bin/cmake \"$@\"\n";
    fs::permissions(wrappers / "cmake", fs::perms::owner_all);
    env["RACED"] = raced;
    env["PATH"] = wrappers.string() + ":" + std::getenv("PATH");
  }
  auto without = [&](std::map<std::string, std::string> entries) {
    entries.erase(tree.root().string() + "/wrappers");
    entries.erase(tree.root().string() + "/wrappers/cmake");
    if (!raced.empty()) {
      entries.erase(raced);
      entries.erase(fs::path(raced).parent_path().string());
    }
    return entries;
  };
  const auto snapshot = without(Snapshot(tree.root()));
  auto refused = tree.run(std::string(CVD_SOURCE_DIR) + "/scripts/install", args, env);
  const std::string said = refused.out + refused.err;
  EXPECT_EQ(refused.exitCode, 1) << said;
  EXPECT_NE(refused.err.find((tree.root() / GetParam().named).string() + " "), std::string::npos)
      << said;
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << said;
  EXPECT_EQ(Differences(snapshot, without(Snapshot(tree.root()))), "") << said;
  if (!raced.empty()) {
    EXPECT_TRUE(fs::is_empty(raced)) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Install, OutsidersFolderTest,
    ::testing::Values(
        // A prefix that is not there when the install looks, which an outsider makes (open to
        // all) in root's sticky folder before the copy.
        OutsidersFolder{
            "PrefixMadeMeanwhile",
            [](const Installation& tree, auto&, auto&) {
              return MadeFolder(tree, "tmp", 0, 0, fs::perms::all | fs::perms::sticky_bit) / "newx";
            },
            "tmp/newx", "tmp/newx"},
        // A state folder an outsider made, with a file of its own in it.
        OutsidersFolder{
            "OutsidersStateFolder",
            [](const Installation& tree, auto& env, auto&) {
              const fs::path state =
                  MadeFolder(tree, "tmp", 0, 0, fs::perms::all | fs::perms::sticky_bit) / "cvdst";
              fs::create_directory(state);
              UsersFile(state / "registry.db");
              RunProgram("/bin/chown", {"-R", std::to_string(Nobody()->uid), state.string()});
              fs::permissions(state, fs::perms::all);
              env["CVD_ROOT"] = state.string();
              return tree.prefix();
            },
            "tmp/cvdst", ""},
        // A folder of root's above the prefix, 775, whose ACL lets the outsider write.
        OutsidersFolder{"AclAboveThePrefix",
                        [](const Installation& tree, auto&, auto&) {
                          const fs::path above =
                              MadeFolder(tree, "acl", 0, 0, kOpen | fs::perms::group_write);
                          NamedAcl(above, kAclUser, Nobody()->uid, 7, 7);
                          return above / "halcyra";
                        },
                        "acl", ""},
        // Root's install for itself into another account's folder.
        OutsidersFolder{"UserScopeInAnotherAccountsFolder",
                        [](const Installation& tree, auto&, auto& args) {
                          args.insert(args.end(), {"--scope", "user"});
                          return MadeFolder(tree, "theirs", Nobody()->uid, Nobody()->gid, kOpen) /
                                 "halcyra";
                        },
                        "theirs", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A prefix below a folder of root's that every account may write, with the sticky bit (as
// /tmp): no other account can take away or replace what root makes in it, and it installs.
TEST(PrefixTest, BelowRootsStickyFolderItInstalls) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  const fs::path prefix =
      MadeFolder(tree, "tmp", 0, 0, fs::perms::all | fs::perms::sticky_bit) / "halcyra";
  auto installed =
      tree.run(std::string(CVD_SOURCE_DIR) + "/scripts/install",
               {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix", prefix.string()},
               tree.environment());
  EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / "kxsc"));
}

// A prefix inside the state folder, as run-main lays an installation out: the install gives the
// state folder to the administrators' group, writable by it, and the next install takes that.
TEST(PrefixTest, InsideTheStateFolderItInstallsAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  auto env = tree.environment();
  env["CVD_ROOT"] = (tree.root() / "cvd").string();
  const fs::path prefix = tree.root() / "cvd" / "halcyra";
  for (const char* run : {"first", "again"}) {
    auto installed = tree.run(
        std::string(CVD_SOURCE_DIR) + "/scripts/install",
        {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix", prefix.string()}, env);
    ASSERT_EQ(installed.exitCode, 0) << run << "\n" << installed.out << installed.err;
  }
  struct stat state {};
  ASSERT_EQ(stat((tree.root() / "cvd").c_str(), &state), 0);
  EXPECT_NE(state.st_mode & S_IWGRP, 0u);
}

}  // namespace
}  // namespace cvd::install::testing
