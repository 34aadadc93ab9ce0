// A file a client uploads. It is written under a temporary name beside its target and takes
// the target's name only once it is whole, so a failed upload leaves the old file as it was
// and no fragment behind.
#pragma once

#include <sys/types.h>

#include <string>

#include "tftp/engine/folder_file.h"

namespace cvd::tftp {

// Which file an upload replaces, independent of how the client spelled the name: two
// uploads with equal keys would write one file.
struct UploadKey {
  dev_t device = 0;
  ino_t folder = 0;
  std::string leaf;
  bool operator==(const UploadKey&) const = default;
};

class UploadFile {
 public:
  UploadFile() = default;
  ~UploadFile();
  UploadFile(UploadFile&& other) noexcept;
  UploadFile& operator=(UploadFile&& other) noexcept;
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;

  // Finds the target inside the folder. An existing target is kExists unless overwrite is
  // set; one that is not a regular file (a folder, a FIFO, a device) is never replaced.
  static UploadFile Prepare(const std::string& folder, const std::string& name, bool overwrite);

  OpenFailure failure() const { return failure_; }
  const UploadKey& key() const { return key_; }

  // Creates the temporary file beside the target; false (errno set) when it cannot be made.
  bool Create();
  int fd() const { return fd_; }

  // Gives the finished file its name; false with errno set when that fails (EEXIST: the
  // target appeared meanwhile and overwriting is off), and the temporary file is removed.
  bool Commit();
  // Removes the temporary file; the target is left alone.
  void Discard();

 private:
  void Release();

  OpenFailure failure_ = OpenFailure::kNone;
  bool overwrite_ = false;
  int folderFd_ = -1;
  int fd_ = -1;
  std::string temporaryName_;
  UploadKey key_;
};

}  // namespace cvd::tftp
