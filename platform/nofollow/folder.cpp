/*
 * Works on files and folders relative to an open folder descriptor, so a folder renamed or
 * replaced meanwhile does not redirect later calls. Folder::Open starts from a path and open()
 * steps down one level; the other methods act on the folder itself or on a name in it. A failed
 * open gives a Folder holding -1, on which the methods report failure or return nothing.
 */
#include "platform/nofollow/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace cvd::nofollow {

namespace {

// O_NOFOLLOW refuses a symbolic link only in the last part of a path, so go down one open() per
// level.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A file opened only to look at it and change its owners and mode: no FIFO blocks, no
// terminal is taken.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so the descriptor is closed once only.
Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Folder Folder::Open(const std::filesystem::path& path) {
  return Folder(::open(path.c_str(), kFolderFlags));
}

Folder Folder::open(const std::string& name) const {
  return Folder(fd_ < 0 ? -1 : openat(fd_, name.c_str(), kFolderFlags));
}

std::optional<struct stat> Folder::status() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return std::nullopt;
  return info;
}

std::vector<std::string> Folder::names() const {
  std::vector<std::string> names;
  // closedir also closes the descriptor given to fdopendir, so fd_ itself cannot be used. Opening
  // "." rather than duplicating fd_ gives a read position of its own, and each call lists from the
  // start.
  int copy = fd_ < 0 ? -1 : openat(fd_, ".", kFolderFlags);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    if (copy >= 0) close(copy);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<struct stat> Folder::statusOf(const std::string& name) const {
  struct stat info {};
  if (fd_ < 0 || fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

std::optional<std::string> Folder::read(const std::string& name, std::size_t limit,
                                        struct stat* info) const {
  int file = fd_ < 0 ? -1 : openat(fd_, name.c_str(), kFileFlags);
  if (file < 0) return std::nullopt;
  struct stat own {};
  std::optional<std::string> text;
  // The type is checked on the opened file, not by name, so what was checked is what gets read.
  if (fstat(file, &own) == 0 && S_ISREG(own.st_mode)) {
    text.emplace();
    char buffer[4096];
    // Stops at limit: with 5000, a long file gives 4096 and then 904 bytes.
    for (ssize_t got;
         text->size() < limit &&
         (got = ::read(file, buffer, std::min(sizeof buffer, limit - text->size()))) > 0;)
      text->append(buffer, got);
    if (info != nullptr) *info = own;
  }
  close(file);
  return text;
}

bool Folder::create(const std::string& name, const std::string& text, mode_t mode) const {
  int file = fd_ < 0 ? -1
                     : openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode);
  if (file < 0) return false;
  // The umask may have taken bits from the mode given to openat; fchmod sets it exactly.
  bool written = fchmod(file, mode) == 0;
  for (std::size_t at = 0; written && at < text.size();) {
    ssize_t wrote = write(file, text.data() + at, text.size() - at);
    written = wrote > 0;
    if (written) at += wrote;
  }
  // Kept because close and unlinkat may overwrite errno before the caller sees it.
  int error = errno;
  // Some file systems report a failed write only at close.
  if (close(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    // O_EXCL means this call made the file, so a partial one can be removed without losing older
    // content.
    unlinkat(fd_, name.c_str(), 0);
    errno = error;
  }
  return written;
}

bool Folder::remove(const std::string& name) const {
  return fd_ >= 0 && unlinkat(fd_, name.c_str(), 0) == 0;
}

bool Folder::removeFolder(const std::string& name) const {
  return fd_ >= 0 && unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0;
}

bool Folder::share(const std::string& name, gid_t group, mode_t mode) const {
  int file = fd_ < 0 ? -1 : openat(fd_, name.c_str(), kFileFlags);
  if (file < 0) return false;
  struct stat info {};
  // Each step runs only if those before it succeeded. A file with further hard links is refused,
  // since the change would show under its other names too. The owner stays as it is (-1), and mode
  // adds to the present bits: 0640 with 0060 gives 0660.
  bool done = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
              fchown(file, static_cast<uid_t>(-1), group) == 0 &&
              fchmod(file, (info.st_mode & 07777) | mode) == 0;
  close(file);
  return done;
}

bool Folder::setOwners(uid_t owner, gid_t group, mode_t mode) const {
  // The mode comes last because changing owners can clear the set-user-ID and set-group-ID bits.
  // Unlike in share(), it replaces the old mode.
  return fd_ >= 0 && fchown(fd_, owner, group) == 0 && fchmod(fd_, mode) == 0;
}

}  // namespace cvd::nofollow
