// Opens a client-named file inside a served folder. Names that would reach outside it (an
// absolute name, a drive prefix, a ".." component, a symbolic link leading out) are refused.
#pragma once

#include <string>

namespace cvd::tftp {

enum class OpenFailure {
  kNone,
  kNotFound,
  kFolderMissing,
  kAccessDenied,
  kOutsideFolder,  // the name or a symbolic link in it leads out of the folder
  kExists,
  kOther,
};

struct OpenedFile {
  int fd = -1;
  OpenFailure failure = OpenFailure::kNone;
};

// False for names that reach outside the folder before anything is opened.
bool NameStaysInFolder(const std::string& name);

// open(2) flags and creation mode; the descriptor is close-on-exec. A file that is not a
// regular file is refused (kOther) without waiting for it: a FIFO or a device never blocks.
OpenedFile OpenInFolder(const std::string& folder, const std::string& name, int flags);

// The folder that holds a named file (O_PATH descriptor) and the file's last name component.
struct ParentFolder {
  int fd = -1;
  std::string leaf;
  OpenFailure failure = OpenFailure::kNone;
};
ParentFolder OpenParentInFolder(const std::string& folder, const std::string& name);

// openat2 below a folder descriptor, never leaving it; errno is set on failure.
int OpenBeneath(int folderFd, const std::string& relative, int flags);

}  // namespace cvd::tftp
