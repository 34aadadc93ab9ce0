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

// The entries of a POSIX access ACL as the kernel keeps it in its attribute: a version, then
// tag, permissions and id of each entry.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};
constexpr std::uint16_t kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10;
constexpr std::uint16_t kAclWrite = 0x02;

std::vector<AclEntry> AccessAcl(int fd, const fs::path& folder) {
  const std::string at = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> bytes(4096);
  ssize_t size = getxattr(at.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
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

std::string Fault(int fd, const fs::path& folder, bool last, const RootFolderRules& rules) {
  struct stat info {};
  if (fstat(fd, &info) != 0) Fail(folder.string() + " could not be examined");
  auto trusted = [&](uid_t uid) {
    return Administrator(uid, rules.administrators) || (rules.checkout && uid == *rules.checkout);
  };
  // The administrators' group writes the state folder: an install gave it that.
  auto groupMay = [&](gid_t gid) {
    return gid == 0 || (folder == rules.state.lexically_normal() &&
                        (gid == rules.administrators || gid == rules.stateGroup));
  };
  if (!trusted(info.st_uid))
    return "belongs to " + UserName(info.st_uid) + ", who is no administrator here";
  if ((info.st_mode & S_IWOTH) != 0 && (last || info.st_uid != 0 || (info.st_mode & S_ISVTX) == 0))
    return "may be written by every account";
  const std::vector<AclEntry> acl = AccessAcl(fd, folder);
  bool groupWrites = (info.st_mode & S_IWGRP) != 0;
  std::uint16_t mask = kAclWrite;
  for (const AclEntry& entry : acl)
    if (entry.tag == kAclMask) mask = entry.perm;
  for (const AclEntry& entry : acl) {
    if (entry.tag == kAclGroupObj) groupWrites = (entry.perm & mask & kAclWrite) != 0;
    if ((entry.perm & mask & kAclWrite) == 0) continue;
    if (entry.tag == kAclUser && !trusted(entry.id))
      return "may be written by " + UserName(entry.id) + " (its ACL)";
    if (entry.tag == kAclGroup && !groupMay(entry.id))
      return "may be written by the group " + GroupName(entry.id) + " (its ACL)";
  }
  if (groupWrites && !groupMay(info.st_gid))
    return "may be written by the group " + GroupName(info.st_gid);
  return {};
}

}  // namespace

std::string RootFolderFault(const fs::path& folder, const RootFolderRules& rules) {
  fs::path path = folder.lexically_normal();
  for (int links = 0; links < 40; ++links) {
    Descriptor at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) Fail("/ could not be opened");
    const fs::path relative = path.relative_path();
    std::deque<fs::path> rest(relative.begin(), relative.end());
    while (!rest.empty() && rest.back().empty()) rest.pop_back();
    fs::path reached = "/";
    std::string why = Fault(at.get(), reached, rest.empty(), rules);
    if (!why.empty()) return reached.string() + " " + why;
    bool relinked = false;
    while (!rest.empty()) {
      const fs::path name = rest.front();
      rest.pop_front();
      Descriptor next(openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (next.get() < 0) {
        if (errno == ENOENT) return {};
        Fail((reached / name).string() + " could not be opened");
      }
      struct stat info {};
      if (fstat(next.get(), &info) != 0) Fail((reached / name).string() + " could not be examined");
      if (S_ISLNK(info.st_mode)) {
        // Its folder passed, so no other account can change the link: walk what it names.
        std::vector<char> target(PATH_MAX + 1);
        ssize_t size = readlinkat(at.get(), name.c_str(), target.data(), PATH_MAX);
        if (size < 0) Fail((reached / name).string() + " could not be read");
        fs::path named(std::string(target.data(), size));
        path = named.is_absolute() ? named : reached / named;
        for (const auto& part : rest) path /= part;
        path = path.lexically_normal();
        relinked = true;
        break;
      }
      reached /= name;
      if (!S_ISDIR(info.st_mode)) return reached.string() + " is no folder";
      why = Fault(next.get(), reached, rest.empty(), rules);
      if (!why.empty()) return reached.string() + " " + why;
      at = std::move(next);
    }
    if (!relinked) return {};
  }
  errno = ELOOP;
  Fail(folder.string() + " could not be walked");
}

}  // namespace cvd::packaging
