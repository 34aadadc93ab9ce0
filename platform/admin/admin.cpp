/*
 * Decides administrator rights by uid 0 or membership of one group. The check for the current
 * process takes its effective user and the group name in force and hands them to the general
 * check. That one resolves the name to a gid and compares numbers, primary group first. A lookup
 * that fails counts as no membership.
 */
#include "platform/admin/admin.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/nofollow/records.h"
#include "platform/registry/registry.h"

namespace cvd::admin {

std::optional<std::string> RecordedAdminGroup(const std::filesystem::path& stateFolder) {
  // Taken only as root's or this account's own (nofollow::ReadRecord).
  auto record = nofollow::ReadRecord(stateFolder, kRecordFileName);
  if (!record.text || record.text->empty()) return std::nullopt;
  std::string name = record.text->substr(0, record.text->find('\n'));
  const char* blanks = " \t\r";
  std::size_t first = name.find_first_not_of(blanks);
  if (first == std::string::npos) return std::nullopt;
  // For "  netadmins  " first is 2 and the last non-blank is 10, so nine characters from 2 remain.
  return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}

std::string AdminGroupName() {
  const char* configured = std::getenv(kAdminGroupVariable);
  // A variable set but empty falls through to the record.
  if (configured && *configured) return configured;
  return RecordedAdminGroup(reg::Registry::DefaultRoot()).value_or(kDefaultAdminGroup);
}

bool IsAdministrator(uid_t uid, const std::string& userName, gid_t primaryGroup,
                     const std::string& group) {
  if (uid == 0) return true;
  std::vector<char> buffer(16384);
  struct group entry {
  }, *found = nullptr;
  int rc;
  // ERANGE means the buffer is too small: it doubles from 16384 up to 1 MiB, then the check
  // answers false.
  while ((rc = getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || !found) return false;
  gid_t adminGid = found->gr_gid;
  if (primaryGroup == adminGid) return true;
  int count = 64;
  std::vector<gid_t> groups(count);
  // With more than 64 groups the call fails and leaves the needed number in count, hence one
  // retry.
  if (getgrouplist(userName.c_str(), primaryGroup, groups.data(), &count) < 0) {
    groups.resize(count);
    if (getgrouplist(userName.c_str(), primaryGroup, groups.data(), &count) < 0) return false;
  }
  groups.resize(count);
  for (gid_t gid : groups)
    if (gid == adminGid) return true;
  return false;
}

bool IsUserAdministrator() {
  uid_t uid = geteuid();
  if (uid == 0) return true;
  std::vector<char> buffer(16384);
  struct passwd entry {
  }, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  // The effective group stands in for the account's primary one.
  return IsAdministrator(uid, found->pw_name, getegid(), AdminGroupName());
}

}  // namespace cvd::admin
