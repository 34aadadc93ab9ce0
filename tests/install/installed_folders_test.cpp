// The folders around an installation: those that were there before it (a prefix with a bin,
// lib and share of its own, a prefix whose share folder is the menu's data folder, an icon theme
// with its cache) keep their owner, group and mode and stay after the uninstall, the icon cache
// as it was; those the install made (the prefix's, the state folder's parents that were
// missing) go with it. A first install that fails at the database leaves the machine as it was
// too.
#include <gtest/gtest.h>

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
    auto removed = tree.run(script, {"--uninstall", "--prefix", tree.prefix().string()}, env);
    said = removed.out + removed.err;
    EXPECT_EQ(removed.exitCode, 0) << said;
  }
  const std::string changed = Differences(rights, Rights(tree.root()));
  std::cout << "changed (owner, group, mode):\n" << changed;
  EXPECT_EQ(changed, "") << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

// A prefix with folders of its own: a bin of another group and mode with a file of the user's,
// and an empty lib and share.
void PrefixFoldersThere(const Installation& tree, std::map<std::string, std::string>&) {
  fs::create_directories(tree.bin());
  fs::create_directories(tree.lib());
  fs::create_directories(tree.prefix() / "share");
  std::ofstream(tree.bin() / "notes") << "mine\n";
  fs::permissions(tree.bin(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::permissions(tree.lib(), fs::perms::owner_all);
  auto other = Nobody();
  ASSERT_TRUE(other);
  ASSERT_EQ(chown(tree.bin().c_str(), 0, other->gid), 0);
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
    ::testing::Values(Folders{"PrefixFoldersThere", PrefixFoldersThere, false},
                      Folders{"PrefixFoldersThereFailedAtTheDatabase", PrefixFoldersThere, true},
                      Folders{"StateParentsMissing", StateParentsMissing, false},
                      Folders{"StateParentsMissingFailedAtTheDatabase", StateParentsMissing, true},
                      Folders{"MenuDataFolderInThePrefix", MenuInThePrefix, false},
                      Folders{"IconCacheThere", IconCacheThere, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
