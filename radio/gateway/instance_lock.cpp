/*
 * Takes the lock without waiting and sorts the outcome into held, held by another, or not
 * obtainable; only the first keeps a descriptor open.
 */
#include "radio/gateway/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/registry/registry.h"

namespace cvd::radio {

InstanceLock::InstanceLock(const std::string& name) {
  const std::filesystem::path folder = reg::Registry::DefaultRoot() / "locks";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  fd_ = open((folder / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  int rc;
  while ((rc = flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // errno is read before close, which may overwrite it.
    heldElsewhere_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace cvd::radio
