// Whether the user running this program is an administrator of this machine: the superuser,
// or a member of the administrators' group. The group is named by the environment variable
// CVD_ADMIN_GROUP and is "sudo" by default (the group Debian gives administrators).
// Membership counts the user's primary group and its supplementary groups, by group name.
#pragma once

#include <sys/types.h>
#include <string>

namespace cvd::admin {

inline constexpr const char* kAdminGroupVariable = "CVD_ADMIN_GROUP";
inline constexpr const char* kDefaultAdminGroup = "sudo";

// The configured group name.
std::string AdminGroupName();

// The check for the effective user of this process.
bool IsUserAdministrator();

// The check for any user: uid 0 always counts; otherwise the user (name and primary group)
// must be a member of `group`. False when the group does not exist.
bool IsAdministrator(uid_t uid, const std::string& userName, gid_t primaryGroup,
                     const std::string& group);

}  // namespace cvd::admin
