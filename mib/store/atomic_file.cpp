/*
 * Reads a whole file into memory and replaces a file so that its path holds either the old bytes
 * or the complete new ones. The new bytes go to a temporary file beside the target, are flushed
 * and closed, and only then renamed over it. Failures surface as MibError, and descriptors are
 * closed on every way out.
 */
#include "mib/store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mib/store/mib_error.h"

namespace cvd::mib {
namespace {

// Reads errno, so call it straight after the failed system call.
std::string Reason(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded.
  bool close() {
    // Forgetting the number first keeps the destructor from closing it a second time, even when
    // this close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A write may take only part: if 4 of 10 bytes go out, the loop retries with the remaining 6.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushes the folder's entry of a renamed file; failure only weakens durability.
void SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw MibError(MP_FILE_NOT_ACCESSIBLE, Reason("cannot open", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw MibError(MP_FILE_NOT_ACCESSIBLE, "not a regular file: " + path.string());
  }
  std::vector<std::uint8_t> bytes;
  // The size is only a reservation; the loop reads until end of file, so a file that grows
  // meanwhile still fits.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw MibError(MP_READ_FAILED, Reason("cannot read", path));
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& beforeRename) {
  // Staying in the target's folder keeps the rename within one file system; mkostemp overwrites
  // the X's with the actual name.
  std::string temporary = path.string() + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) throw MibError(MP_FILE_NOT_ACCESSIBLE, Reason("cannot create", temporary));

  struct RemoveUnlessRenamed {
    const std::string& file;
    bool renamed = false;
    ~RemoveUnlessRenamed() {
      if (!renamed) ::unlink(file.c_str());
    }
  } cleanup{temporary};

  struct stat old {};
  // Keeps the permission bits of the file being replaced: 0100640 & 07777 gives 0640.
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd.get(), mode) != 0 || !WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
      !fd.close()) {
    throw MibError(MP_WRITE_FAILED, Reason("cannot write", temporary));
  }
  // If this callback throws, the temporary is removed and the old file stays untouched.
  if (beforeRename) beforeRename();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    throw MibError(MP_WRITE_FAILED, Reason("cannot replace", path));
  }
  cleanup.renamed = true;
  SyncFolder(path.parent_path());
}

}  // namespace cvd::mib
