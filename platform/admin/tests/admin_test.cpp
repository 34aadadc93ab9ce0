/*
 * Tests the administrator check against the machine's real user and group databases, and the
 * choice of group name against a temporary state folder. The first therefore depends on the
 * machine: nobody must exist and be outside sudo and root. The test of supplementary groups looks
 * for a fitting account itself and skips where there is none.
 */
#include "platform/admin/admin.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/temp_dir.h"

namespace cvd::admin {
namespace {

struct Account {
  uid_t uid;
  gid_t gid;
  std::string name;
};

Account Lookup(const char* name) {
  passwd* entry = getpwnam(name);
  // An unknown account comes back with uid 0, which would pass as root, so callers must check for
  // an empty name first.
  if (!entry) return {0, 0, ""};
  return {entry->pw_uid, entry->pw_gid, entry->pw_name};
}

TEST(AdminTest, SuperuserAndMembersOfTheConfiguredGroupAreAdministrators) {
  Account nobody = Lookup("nobody");
  ASSERT_FALSE(nobody.name.empty());
  group* primary = getgrgid(nobody.gid);
  ASSERT_NE(primary, nullptr);
  struct Case {
    uid_t uid;
    std::string group;
    bool expected;
  } cases[] = {
      {0, "no-such-group", true},            // root always
      {nobody.uid, primary->gr_name, true},  // the primary group counts
      {nobody.uid, "sudo", false},          {nobody.uid, "root", false},
      {nobody.uid, "no-such-group", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    // In the first row uid 0 decides before the group is looked up, so nobody's name and a missing
    // group do no harm.
    EXPECT_EQ(IsAdministrator(c.uid, nobody.name, nobody.gid, c.group), c.expected);
  }
  // For another account the answer depends on its groups, so only root's is asserted.
  if (geteuid() == 0) {
    EXPECT_TRUE(IsUserAdministrator());
  }
}

// The group is the one the machine state records (its install wrote it), unless the variable
// names another; without either it is sudo.
TEST(AdminTest, TheGroupIsTheRecordedOneUnlessNamed) {
  testing::TempDir state;
  testing::ScopedEnv root("CVD_ROOT", state.path().string());
  struct Case {
    const char* record;  // nullptr: none
    const char* variable;
    const char* group;
  } cases[] = {
      {nullptr, "", "sudo"},
      {nullptr, "operators", "operators"},
      {"netadmins\n", "", "netadmins"},
      {"netadmins\n", "operators", "operators"},
      {"  netadmins  \nsecond line\n", "", "netadmins"},
      {"\n", "", "sudo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record ? c.record : "(none)") + " / " + c.variable);
    // Clears the previous row's record, so that a row with nullptr really has none.
    std::filesystem::remove(state / kRecordFileName);
    if (c.record) std::ofstream(state / kRecordFileName) << c.record;
    testing::ScopedEnv env(kAdminGroupVariable, c.variable);
    EXPECT_EQ(AdminGroupName(), c.group);
  }
}

TEST(AdminTest, SupplementaryGroupsCount) {
  // Any user listed as a supplementary member of some group will do.
  setgrent();
  bool checked = false;
  while (group* g = getgrent()) {
    if (!g->gr_mem || !g->gr_mem[0]) continue;
    Account member = Lookup(g->gr_mem[0]);
    // Root and primary members would pass without the supplementary list being read, so they would
    // prove nothing here.
    if (member.name.empty() || member.uid == 0 || member.gid == g->gr_gid) continue;
    EXPECT_TRUE(IsAdministrator(member.uid, member.name, member.gid, g->gr_name)) << g->gr_name;
    checked = true;
    break;
  }
  endgrent();
  if (!checked) GTEST_SKIP() << "no user with a supplementary group on this machine";
}

}  // namespace
}  // namespace cvd::admin
