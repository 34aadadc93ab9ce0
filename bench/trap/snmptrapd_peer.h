// The receivers the trap benchmark measures, and net-snmp's snmptrapd as the peer: started as
// its manual recommends for a file logger, counted by the lines it writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/background_program.h"

namespace cvd::bench {

// A receiver under test: how to count what it kept and where it listens.
struct Sink {
  std::string name;
  std::uint16_t port;
  std::function<std::int64_t()> stored;
  pid_t pid;
};

// Lines a program has appended to a file, counted as they come.
class LineCounter {
 public:
  explicit LineCounter(std::filesystem::path file) : file_(std::move(file)) {}
  std::int64_t operator()();

 private:
  std::filesystem::path file_;
  std::int64_t offset_ = 0;
  std::int64_t lines_ = 0;
};

struct Peer {
  std::unique_ptr<testing::BackgroundProgram> program;
  std::unique_ptr<LineCounter> lines;
  Sink sink;
};

// snmptrapd as a user who logs traps to a file runs it, in `folder`, on `cores` (taskset's
// list): no notification log kept in memory, no name lookups, no MIB loading; `format` is what
// it writes per trap, `extra` more options, `receiveBuffer` its serverRecvBuf. `tracer` goes in
// front of it (strace and its options); `preload`, when given, is a shared object it runs with
// (LD_PRELOAD).
Peer StartPeer(const std::filesystem::path& folder, const std::string& snmptrapd,
               const std::string& cores, const std::string& name, std::uint16_t port,
               const std::string& format, const std::vector<std::string>& extra, int receiveBuffer,
               const std::vector<std::string>& tracer = {}, const std::string& preload = {});

// Waits until a socket is bound to the UDP port (a peer that has started).
void WaitForPort(std::uint16_t port);

// The system calls snmptrapd makes per trap, counted with strace over a few thousand copies of
// `datagram`, and those of them that open and read TCP wrappers' files (Debian builds it with
// libwrap, which reads /etc/hosts.allow and /etc/hosts.deny for every trap; no option turns
// that off; `preload` as for StartPeer). Nothing when strace is not installed or the count
// failed.
struct PeerSyscalls {
  double perTrap = 0;
  double wrapperFiles = 0;
};
std::optional<PeerSyscalls> CountPeerSyscalls(const std::filesystem::path& folder,
                                              const std::string& snmptrapd,
                                              const std::string& cores, std::uint16_t port,
                                              const std::string& datagram,
                                              const std::string& preload = {});

}  // namespace cvd::bench
