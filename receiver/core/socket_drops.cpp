/*
 * Reads a socket's drop counter from the kernel's memory figures, keeping an unreadable count
 * apart from zero drops.
 */
#include "receiver/core/socket_drops.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

#ifndef SO_MEMINFO
#define SO_MEMINFO 55
#endif

namespace cvd::receiver {

std::optional<std::uint64_t> KernelDrops(int fd) {
  if (fd < 0) return std::nullopt;
  std::uint32_t memory[SK_MEMINFO_VARS] = {};
  socklen_t length = sizeof memory;
  // The kernel sets length to the bytes it filled; an array ending before the drops slot is
  // refused.
  if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0 ||
      length < (SK_MEMINFO_DROPS + 1) * sizeof memory[0])
    return std::nullopt;
  return memory[SK_MEMINFO_DROPS];
}

}  // namespace cvd::receiver
