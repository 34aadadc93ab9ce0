/*
 * Writes an upload to a temporary file in the target's own folder and renames it over the target
 * at the end. Prepare finds the folder and judges the target, Create opens the temporary file, and
 * Commit or Discard ends the upload. The object owns both descriptors and the temporary name, so
 * destroying it at any point cleans up.
 */
#include "tftp/engine/upload_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace cvd::tftp {

UploadFile::~UploadFile() { Discard(); }

// The members already hold their defaults, so the Discard inside the assignment has nothing to
// remove.
UploadFile::UploadFile(UploadFile&& other) noexcept { *this = std::move(other); }

UploadFile& UploadFile::operator=(UploadFile&& other) noexcept {
  if (this != &other) {
    Discard();
    failure_ = other.failure_;
    overwrite_ = other.overwrite_;
    folderFd_ = std::exchange(other.folderFd_, -1);
    fd_ = std::exchange(other.fd_, -1);
    temporaryName_ = std::move(other.temporaryName_);
    other.temporaryName_.clear();
    key_ = std::move(other.key_);
  }
  return *this;
}

UploadFile UploadFile::Prepare(const std::string& folder, const std::string& name, bool overwrite) {
  UploadFile upload;
  upload.overwrite_ = overwrite;
  ParentFolder parent = OpenParentInFolder(folder, name);
  upload.failure_ = parent.failure;
  upload.folderFd_ = parent.fd;
  if (parent.failure != OpenFailure::kNone) return upload;
  struct stat info {};
  if (fstat(parent.fd, &info) != 0) {
    upload.failure_ = OpenFailure::kOther;
    return upload;
  }
  // Folder identity plus leaf makes "a.bin" and "./a.bin" equal keys.
  upload.key_ = {info.st_dev, info.st_ino, parent.leaf};
  // The target is looked at through any symbolic link, which must stay inside the folder.
  int existing = OpenBeneath(parent.fd, parent.leaf, O_PATH);
  if (existing < 0) {
    if (errno == EXDEV || errno == ELOOP)
      upload.failure_ = OpenFailure::kOutsideFolder;
    else if (errno != ENOENT)
      upload.failure_ = OpenFailure::kOther;
    return upload;
  }
  const bool regular = fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
  close(existing);
  if (!overwrite)
    upload.failure_ = OpenFailure::kExists;
  else if (!regular)
    upload.failure_ = OpenFailure::kOther;
  return upload;
}

// O_EXCL makes a taken name fail with EEXIST, which draws another random name; any other error
// ends the attempts.
bool UploadFile::Create() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".upload-%08x", random());
    fd_ = OpenBeneath(folderFd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd_ >= 0) {
      temporaryName_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool UploadFile::Commit() {
  int closed = close(std::exchange(fd_, -1));
  // RENAME_NOREPLACE checks and renames in one step, so a target that appeared after Prepare is
  // not overwritten.
  if (closed == 0 && renameat2(folderFd_, temporaryName_.c_str(), folderFd_, key_.leaf.c_str(),
                               overwrite_ ? 0 : RENAME_NOREPLACE) == 0) {
    temporaryName_.clear();
    Release();
    return true;
  }
  // The cleanup makes system calls that may change errno, which the caller reads.
  const int error = errno;
  Discard();
  errno = error;
  return false;
}

void UploadFile::Discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  // Needs folderFd_, so it comes before Release.
  if (!temporaryName_.empty()) unlinkat(folderFd_, temporaryName_.c_str(), 0);
  temporaryName_.clear();
  Release();
}

void UploadFile::Release() {
  if (folderFd_ >= 0) close(std::exchange(folderFd_, -1));
}

}  // namespace cvd::tftp
