#include "packaging/uninstall/root_folders.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <system_error>
#include <vector>

namespace cvd::packaging {

namespace fs = std::filesystem;

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string UserName(uid_t uid) {
  const passwd* account = getpwuid(uid);
  return account != nullptr ? account->pw_name : "user " + std::to_string(uid);
}
std::string GroupName(gid_t gid) {
  const group* found = getgrgid(gid);
  return found != nullptr ? found->gr_name : "group " + std::to_string(gid);
}

// Root, or a member of the administrators' group.
bool Administrator(uid_t uid, gid_t administrators) {
  if (uid == 0) return true;
  const passwd* account = getpwuid(uid);
  if (account == nullptr) return false;
  int count = 64;
  std::vector<gid_t> groups(count);
  if (getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) {
    groups.resize(count);
    getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count);
  }
  groups.resize(count);
  for (gid_t gid : groups)
    if (gid == administrators) return true;
  return false;
}

// The entries of a POSIX ACL (access or default) as the kernel keeps it in its attribute: a
// version, then tag, permissions and id of each entry.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};
constexpr std::uint16_t kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                        kAclOther = 0x20;
constexpr std::uint16_t kAclWrite = 0x02;

std::vector<AclEntry> Acl(int fd, const fs::path& folder, const char* attribute) {
  const std::string at = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> bytes(4096);
  ssize_t size = getxattr(at.c_str(), attribute, bytes.data(), bytes.size());
  if (size < 0) {
    if (errno == ENODATA || errno == ENOTSUP) return {};
    Fail("the ACL of " + folder.string() + " could not be read");
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8) {
    AclEntry entry{};
    std::memcpy(&entry.tag, bytes.data() + at, 2);
    std::memcpy(&entry.perm, bytes.data() + at + 2, 2);
    std::memcpy(&entry.id, bytes.data() + at + 4, 4);
    entries.push_back(entry);
  }
  return entries;
}

class Checks {
 public:
  explicit Checks(const RootFolderRules& rules) : rules_(rules) {}

  bool trusted(uid_t uid) const {
    return Administrator(uid, rules_.administrators) || (rules_.checkout && uid == *rules_.checkout);
  }

  // Why the folder open at `fd` fails, or empty; `last` where it is the folder walked to.
  std::string fault(int fd, const fs::path& folder, bool last) const {
    struct stat info {};
    if (fstat(fd, &info) != 0) Fail(folder.string() + " could not be examined");
    if (!trusted(info.st_uid))
      return "belongs to " + UserName(info.st_uid) + ", who is no administrator here";
    if ((info.st_mode & S_IWOTH) != 0 &&
        (last || info.st_uid != 0 || (info.st_mode & S_ISVTX) == 0))
      return "may be written by every account";
    bool groupWrites = (info.st_mode & S_IWGRP) != 0;
    std::string why =
        aclFault(Acl(fd, folder, "system.posix_acl_access"), folder, groupWrites, "its ACL");
    if (!why.empty()) return why;
    if (groupWrites && !groupMay(folder, info.st_gid))
      return "may be written by the group " + GroupName(info.st_gid);
    // The access ACL of what is made in it, whatever mode its maker asks for: the folders and
    // files an install makes there. Their group is the folder's where it has the set-group-ID
    // bit, else root's.
    bool madeGroupWrites = false;
    why = aclFault(Acl(fd, folder, "system.posix_acl_default"), folder, madeGroupWrites,
                   "its default ACL");
    if (!why.empty()) return why;
    const gid_t madeGroup = (info.st_mode & S_ISGID) != 0 ? info.st_gid : 0;
    if (madeGroupWrites && !groupMay(folder, madeGroup))
      return "may be written by the group " + GroupName(madeGroup) + " (its default ACL)";
    return {};
  }

 private:
  // The administrators' group writes the state folder: an install gave it that.
  bool groupMay(const fs::path& folder, gid_t gid) const {
    return gid == 0 || (folder == rules_.state.lexically_normal() &&
                        (gid == rules_.administrators || gid == rules_.stateGroup));
  }

  // The first account or group other than those allowed that `acl` lets write; whether the
  // owning group may write, in `groupWrites` (where the ACL has its entry).
  std::string aclFault(const std::vector<AclEntry>& acl, const fs::path& folder, bool& groupWrites,
                       const char* which) const {
    std::uint16_t mask = kAclWrite;
    for (const AclEntry& entry : acl)
      if (entry.tag == kAclMask) mask = entry.perm;
    for (const AclEntry& entry : acl) {
      if (entry.tag == kAclGroupObj) groupWrites = (entry.perm & mask & kAclWrite) != 0;
      if (entry.tag == kAclOther && (entry.perm & kAclWrite) != 0)
        return std::string("may be written by every account (") + which + ")";
      if ((entry.perm & mask & kAclWrite) == 0) continue;
      if (entry.tag == kAclUser && !trusted(entry.id))
        return "may be written by " + UserName(entry.id) + " (" + which + ")";
      if (entry.tag == kAclGroup && !groupMay(folder, entry.id))
        return "may be written by the group " + GroupName(entry.id) + " (" + which + ")";
    }
    return {};
  }

  const RootFolderRules& rules_;
};

}  // namespace

std::string RootFolderFault(const fs::path& folder, const RootFolderRules& rules,
                            fs::path* resolved) {
  const Checks checks(rules);
  // The folders reached, from /: each one's descriptor and path. A link on the way puts what it
  // names before the rest; ".." goes back to the folder the kernel takes it to, the one above
  // the folder reached, not above the link's name.
  std::vector<std::pair<Descriptor, fs::path>> reached;
  reached.emplace_back(Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/");
  if (reached.back().first.get() < 0) Fail("/ could not be opened");
  const fs::path relative = folder.relative_path();
  std::deque<fs::path> rest(relative.begin(), relative.end());
  auto done = [&](const fs::path& path) {
    if (resolved != nullptr) *resolved = path.lexically_normal();
  };
  auto more = [&] {
    for (const auto& part : rest)
      if (!part.empty() && part != ".") return true;
    return false;
  };
  std::string why = checks.fault(reached.back().first.get(), "/", !more());
  if (!why.empty()) return "/ " + why;
  int links = 0;
  bool back = false;  // the last step went back up (by ".."): the folder reached is walked to
  while (!rest.empty()) {
    const fs::path name = rest.front();
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    const fs::path at = reached.back().second;
    if (name == "..") {
      if (reached.size() > 1) reached.pop_back();
      back = true;
      continue;
    }
    back = false;
    Descriptor next(openat(reached.back().first.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno != ENOENT) Fail((at / name).string() + " could not be opened");
      // Not there yet: what the install makes is walked once made.
      fs::path path = at / name;
      for (const auto& part : rest) path /= part;
      done(path);
      return {};
    }
    struct stat info {};
    if (fstat(next.get(), &info) != 0) Fail((at / name).string() + " could not be examined");
    if (S_ISLNK(info.st_mode)) {
      // Its owner may point it elsewhere whenever it likes, in a folder of root's with the
      // sticky bit too.
      if (!checks.trusted(info.st_uid))
        return (at / name).string() + " is a link that belongs to " + UserName(info.st_uid) +
               ", who is no administrator here";
      if (++links > 40) {
        errno = ELOOP;
        Fail(folder.string() + " could not be walked");
      }
      std::vector<char> target(PATH_MAX + 1);
      ssize_t size = readlinkat(reached.back().first.get(), name.c_str(), target.data(), PATH_MAX);
      if (size < 0) Fail((at / name).string() + " could not be read");
      const fs::path named(std::string(target.data(), size));
      if (named.is_absolute()) reached.erase(reached.begin() + 1, reached.end());
      const fs::path namedRelative = named.relative_path();
      rest.insert(rest.begin(), namedRelative.begin(), namedRelative.end());
      continue;
    }
    const fs::path path = at / name;
    if (!S_ISDIR(info.st_mode)) return path.string() + " is no folder";
    why = checks.fault(next.get(), path, !more());
    if (!why.empty()) return path.string() + " " + why;
    reached.emplace_back(std::move(next), path);
  }
  // Back up by "..": that folder was checked on the way as one above, and is the one walked to.
  if (back) {
    why = checks.fault(reached.back().first.get(), reached.back().second, true);
    if (!why.empty()) return reached.back().second.string() + " " + why;
  }
  done(reached.back().second);
  return {};
}

}  // namespace cvd::packaging
