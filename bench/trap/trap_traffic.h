// What the trap benchmark measures its receivers with: a captured trap datagram, senders at a
// fixed rate and in a closed loop, and the kernel's and /proc's figures of a receiver.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cvd::bench {

// One SNMPv1 trap with `bindings` bindings as net-snmp's snmptrap sends it, caught on a
// socket of our own at `capturePort`; empty when snmptrap failed.
std::string CaptureTrap(int bindings, std::uint16_t capturePort);

// What an open-loop send did: how many datagrams went out, over how long.
struct Sent {
  int count = 0;
  double seconds = 0;
  // The rate actually sent, which a sender that cannot keep up leaves below the one asked.
  double rate() const { return seconds > 0 ? count / seconds : 0; }
};

// Sends `count` copies of the datagram at `rate` per second on a fixed schedule that does not
// wait for the receiver (rate 0: as fast as possible), in batches of one sendmmsg call each
// (a sendto per datagram tops out well below the rates measured), from one thread per core
// of `cores` that each send their share (none: from this thread). Stops after twice the
// planned time.
Sent SendOpenLoop(const std::string& datagram, std::uint16_t port, int count, int rate,
                  const std::vector<int>& cores = {});

// Sends for `seconds` while keeping at most `window` datagrams ahead of what `stored` says
// the receiver has stored. Returns the stored rate over the last `seconds` - 1 seconds (the
// first second warms up), or 0 when nothing was stored.
double SustainedRate(const std::string& datagram, std::uint16_t port,
                     const std::function<std::int64_t()>& stored, double seconds, int window);

// The kernel's drops of the UDP socket bound to `port` (the last column of /proc/net/udp).
std::int64_t KernelDrops(std::uint16_t port);
// Bytes waiting in the receive buffer of the UDP socket bound to `port`, not yet read.
long KernelQueuedBytes(std::uint16_t port);
// Bytes the kernel charges a socket's receive buffer for one waiting copy of `datagram`.
long KernelChargePerDatagram(const std::string& datagram, std::uint16_t port);

// A number of a process's status in /proc, by its field name with the colon: "VmHWM:" (peak
// resident set, KiB), "VmRSS:" (now, KiB), "PPid:" (its parent); -1 when it is not there.
long StatusNumber(pid_t pid, const char* field);
// CPU time the process has used so far, user and system, in seconds.
double CpuSeconds(pid_t pid);

void PinSelf(int core);

}  // namespace cvd::bench
