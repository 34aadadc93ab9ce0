// Moves a test into a private network namespace of its own, with the loopback interface up,
// so that it can use fixed ports (69, 162, 514) without touching the machine's network.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/wait_for.h"

namespace cvd::testing {

// Moves the calling thread into a new network namespace and brings "lo" up there. Threads
// and programs the caller starts afterwards share that namespace. Returns an empty text on
// success, else why it could not be done (for GTEST_SKIP).
inline std::string EnterPrivateNetworkNamespace() {
  if (unshare(CLONE_NEWNET) != 0)
    return std::string("cannot create a private network namespace: ") + std::strerror(errno);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no socket in the new namespace: ") + std::strerror(errno);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string failure;
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    failure = std::string("cannot read the flags of lo: ") + std::strerror(errno);
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
      failure = std::string("cannot bring lo up: ") + std::strerror(errno);
  }
  close(fd);
  return failure;
}

// True when a UDP socket of the caller's network namespace is bound to the port: a peer
// started in the background is listening once it is.
inline bool UdpPortBound(std::uint16_t port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  return FileText("/proc/net/udp").find(wanted) != std::string::npos;
}

}  // namespace cvd::testing
