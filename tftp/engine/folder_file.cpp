/*
 * Opens files that a client names relative to a served folder, in two stages: a test of the name's
 * text, then a lookup that the kernel confines below a descriptor of the folder. OpenInFolder
 * returns the file itself, while OpenParentInFolder stops one level higher and returns the holding
 * folder with the last name component. Both turn backslashes into slashes first, and on success
 * the caller owns the descriptor.
 */
#include "tftp/engine/folder_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace cvd::tftp {

namespace {

// Clients on Windows separate folders with a backslash.
std::string WithSlashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// ENOENT does not tell whether the file or a folder above it is absent. For "a/b.txt" the parent
// "a" is therefore opened as a probe: kNotFound if that works, kFolderMissing if not.
OpenFailure FailureOf(int error, int folderFd, const std::string& relative) {
  switch (error) {
    case EEXIST:
      return OpenFailure::kExists;
    case EACCES:
    case EPERM:
      return OpenFailure::kAccessDenied;
    // openat2 reports a path that escapes RESOLVE_BENEATH as EXDEV, and a magic link or too many
    // symbolic links as ELOOP.
    case EXDEV:
    case ELOOP:
      return OpenFailure::kOutsideFolder;
    case ENOENT: {
      auto slash = relative.rfind('/');
      if (slash == std::string::npos) return OpenFailure::kNotFound;
      int parent = OpenBeneath(folderFd, relative.substr(0, slash), O_PATH | O_DIRECTORY);
      if (parent < 0) return OpenFailure::kFolderMissing;
      close(parent);
      return OpenFailure::kNotFound;
    }
    default:
      return OpenFailure::kOther;
  }
}

int OpenFolder(const std::string& folder) {
  // An empty folder means the current directory. O_PATH is enough, as the descriptor only serves
  // as the starting point of lookups.
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int OpenBeneath(int folderFd, const std::string& relative, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  // openat2 rejects a nonzero mode with EINVAL when nothing is to be created.
  how.mode = (flags & O_CREAT) ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  // Under RESOLVE_BENEATH the kernel gives EAGAIN when a concurrent rename or mount keeps it from
  // being sure that a ".." stayed inside; trying again is the expected answer.
  do {
    fd = syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(fd);
}

bool NameStaysInFolder(const std::string& name) {
  std::string path = WithSlashes(name);
  if (path.empty() || path.front() == '/') return false;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
    return false;
  std::size_t start = 0;
  // Whole components are compared, so "a/../b" is refused but "a..b" passes. The last piece sets
  // start to size + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

OpenedFile OpenInFolder(const std::string& folder, const std::string& name, int flags) {
  OpenedFile result;
  if (!NameStaysInFolder(name)) {
    result.failure = OpenFailure::kOutsideFolder;
    return result;
  }
  int folderFd = OpenFolder(folder);
  if (folderFd < 0) {
    result.failure = OpenFailure::kFolderMissing;
    return result;
  }
  std::string relative = WithSlashes(name);
  // Non-blocking, so that a FIFO or a device cannot hold the caller in open(); such files
  // are refused below.
  int fd = OpenBeneath(folderFd, relative, flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // This comes before the close: the probe for a missing parent needs folderFd, and close()
    // could change errno.
    result.failure = FailureOf(errno, folderFd, relative);
    close(folderFd);
    return result;
  }
  close(folderFd);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    result.failure = OpenFailure::kOther;
    return result;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  result.fd = fd;
  return result;
}

ParentFolder OpenParentInFolder(const std::string& folder, const std::string& name) {
  ParentFolder result;
  const std::string relative = WithSlashes(name);
  const auto slash = relative.rfind('/');
  result.leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
  // A name such as "up/" has no file component and gives kOther; a last component of ".." gives
  // kOutsideFolder.
  if (!NameStaysInFolder(name) || result.leaf.empty() || result.leaf == ".") {
    result.failure = result.leaf.empty() || result.leaf == "." ? OpenFailure::kOther
                                                               : OpenFailure::kOutsideFolder;
    return result;
  }
  int folderFd = OpenFolder(folder);
  if (folderFd < 0) {
    result.failure = OpenFailure::kFolderMissing;
    return result;
  }
  if (slash == std::string::npos) {
    // The served folder is itself the parent here, so its descriptor passes to the result and is
    // not closed.
    result.fd = folderFd;
    return result;
  }
  result.fd = OpenBeneath(folderFd, relative.substr(0, slash), O_PATH | O_DIRECTORY);
  if (result.fd < 0) {
    const int error = errno;
    result.failure = error == EXDEV || error == ELOOP ? OpenFailure::kOutsideFolder
                                                      : OpenFailure::kFolderMissing;
  }
  close(folderFd);
  return result;
}

}  // namespace cvd::tftp
