// The kernel's count of the datagrams a socket dropped because its receive buffer was full
// (the "drops" of /proc/net/udp, read from the socket itself), so that the receiver can tell
// what never reached it beside what it gave up itself.
#pragma once

#include <cstdint>
#include <optional>

namespace cvd::receiver {

// Datagrams the socket dropped since it was made; nothing when it cannot be read.
std::optional<std::uint64_t> KernelDrops(int fd);

}  // namespace cvd::receiver
