// A station-wide single-instance lock with a name, held from construction until the object
// (or the process) ends: an exclusive flock on $CVD_ROOT/locks/<name>. The kernel drops the
// lock when its holder ends in any way, so a crashed run never locks out the next one.
#pragma once

#include <string>

namespace cvd::radio {

class InstanceLock {
 public:
  explicit InstanceLock(const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock of this name. A lock file that cannot be made
  // (no machine-state folder) counts as free: the run goes on unguarded.
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace cvd::radio
