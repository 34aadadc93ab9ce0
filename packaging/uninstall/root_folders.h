// The folders root writes into or runs programs from: each, and every folder above it up to /,
// must be root's or an administrator's (root, or a member of the administrators' group, who may
// act as root here) and writable by no other account, by its mode, its ACL or its default ACL,
// as sudo and OpenSSH take a path; a link on the way, root's or an administrator's. Aside: the
// group of root; the administrators' group on the state folder, which an install gives it (or
// the group an earlier install gave it, which an update moves to the new one); above the
// folder, a folder of root's with the sticky bit (/tmp), in which no other account can take
// away or replace what root makes; and the folders and links of the account that owns the
// checkout root installs from (root runs that account's code already).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace cvd::packaging {

struct RootFolderRules {
  gid_t administrators = 0;       // the administrators' group
  std::optional<uid_t> checkout;  // the checkout's owner, where it is not root
  std::filesystem::path state;    // the state folder
  gid_t stateGroup = 0;           // the group an earlier install gave the state folder
};

// Walks from / to `folder` by descriptors, as the kernel takes the path (no link followed
// unseen: a link on the way passes where root, an administrator or the checkout's owner owns it,
// and what it names is walked on; ".." goes up from the folder reached, not from the link's
// name), and checks each folder on the way, by its owner, its mode, its ACL and its default ACL
// (which what is made in it gets). Returns "FOLDER why" ("/srv belongs to bob, who is no
// administrator here") for the first that fails, empty when all pass; then `resolved`, where
// given, is the folder's own path, without links and "..". A part of the path that is not there
// yet ends the walk (checked once it is made; `resolved` ends with it as given). Throws
// std::system_error when a folder cannot be examined.
std::string RootFolderFault(const std::filesystem::path& folder, const RootFolderRules& rules,
                            std::filesystem::path* resolved = nullptr);

}  // namespace cvd::packaging
