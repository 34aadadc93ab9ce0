// Whether the user running this program is an administrator of this machine: the superuser,
// or a member of the administrators' group. The group is the one named by the environment
// variable CVD_ADMIN_GROUP where it is set, else the one the machine state records (the install
// writes the group it was given into admin-group of the state folder's records folder,
// platform/nofollow/records.h; taken only as root's or the user's own), else "sudo"
// (the group Debian gives administrators). Membership counts the user's primary group and its
// supplementary groups, by group name.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace cvd::admin {

inline constexpr const char* kAdminGroupVariable = "CVD_ADMIN_GROUP";
inline constexpr const char* kDefaultAdminGroup = "sudo";
// The record of the machine state folder: the group's name on its first line.
inline constexpr const char* kRecordFileName = "admin-group";

// The group that the machine state in `stateFolder` records; nothing without a record or with
// an empty one.
std::optional<std::string> RecordedAdminGroup(const std::filesystem::path& stateFolder);

// The group in force for this process: the variable, the record of its machine state, "sudo".
std::string AdminGroupName();

// The check for the effective user of this process.
bool IsUserAdministrator();

// The check for any user: uid 0 always counts; otherwise the user (name and primary group)
// must be a member of `group`. False when the group does not exist.
bool IsAdministrator(uid_t uid, const std::string& userName, gid_t primaryGroup,
                     const std::string& group);

}  // namespace cvd::admin
