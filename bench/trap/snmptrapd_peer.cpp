/*
 * Runs snmptrapd as the program a benchmark compares against, counts the traps it has stored by
 * the lines in its log, and works out how many system calls it spends per trap. StartPeer writes
 * the configuration, starts the program and ties a LineCounter on its log to the sink that callers
 * poll. CountPeerSyscalls builds on this with strace in front of snmptrapd: it waits for the port,
 * sends traps, waits for their lines, ends the program, and only then reads the trace.
 */
#include "bench/trap/snmptrapd_peer.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/trap/trap_traffic.h"
#include "testsupport/netns.h"
#include "testsupport/wait_for.h"

namespace cvd::bench {

namespace fs = std::filesystem;

// Each call goes on from the offset where the previous one stopped, so polling a long log reads
// just what was appended. This holds for a file that only grows; one that cannot be opened yet
// leaves the count as it was.
std::int64_t LineCounter::operator()() {
  std::ifstream in(file_, std::ios::binary);
  in.seekg(offset_);
  char buffer[65536];
  // A short last block makes read fail but leaves its bytes in gcount: 70000 new bytes are counted
  // as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    offset_ += in.gcount();
    lines_ += std::count(buffer, buffer + in.gcount(), '\n');
    if (!in) break;
  }
  return lines_;
}

Peer StartPeer(const fs::path& folder, const std::string& snmptrapd, const std::string& cores,
               const std::string& name, std::uint16_t port, const std::string& format,
               const std::vector<std::string>& extra, int receiveBuffer,
               const std::vector<std::string>& tracer, const std::string& preload) {
  fs::create_directories(folder);
  const fs::path out = folder / "traps.txt";
  std::ofstream(folder / "snmptrapd.conf") << "disableAuthorization yes\n"
                                              "doNotRetainNotificationLogs yes\n"
                                              "[snmp] serverRecvBuf "
                                           << receiveBuffer << "\n";
  // taskset replaces itself with the command after it, so the tracer, if given, must stand between
  // it and snmptrapd.
  std::vector<std::string> args = {"/usr/bin/taskset", "-c", cores};
  args.insert(args.end(), tracer.begin(), tracer.end());
  args.insert(args.end(), {snmptrapd, "-f", "-n", "-m", "", "-M", "/nonexistent", "-C", "-c",
                           (folder / "snmptrapd.conf").string()});
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-F", format, "-Lf", out.string(), "127.0.0.1:" + std::to_string(port)});
  std::vector<std::string> env = {"MIBS=", "SNMPCONFPATH=" + folder.string(),
                                  "SNMP_PERSISTENT_DIR=" + folder.string(), "PATH=/usr/bin:/bin"};
  if (!preload.empty()) env.push_back("LD_PRELOAD=" + preload);
  Peer peer;
  peer.program = std::make_unique<testing::BackgroundProgram>(args, folder / "stdout.txt", &env);
  peer.lines = std::make_unique<LineCounter>(out);
  // The sink keeps a plain pointer to the counter. It stays valid when the Peer is moved, since
  // the counter is on the heap, but not after peer.lines is gone.
  LineCounter* lines = peer.lines.get();
  peer.sink = {name, port, [lines] { return (*lines)(); }, peer.program->pid()};
  return peer;
}

void WaitForPort(std::uint16_t port) {
  testing::WaitUntil([&] { return testing::UdpPortBound(port); }, std::chrono::seconds(10));
}

namespace {

// A child of the process (the program strace started), or -1.
pid_t ChildOf(pid_t parent) {
  // Returns the first match, which is enough for a parent with a single child.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    if (StatusNumber(pid, "PPid:") == parent) return pid;
  }
  return -1;
}

// The result of a traced call ("... = 9"), or -1.
long Result(const std::string& line) {
  // The last " = " is taken because arguments may contain one too. "= -1 ENOENT (...)" gives -1,
  // as strtol stops at the space.
  const std::size_t at = line.rfind(" = ");
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 3, nullptr, 10);
}

}  // namespace

std::optional<PeerSyscalls> CountPeerSyscalls(const fs::path& folder, const std::string& snmptrapd,
                                              const std::string& cores, std::uint16_t port,
                                              const std::string& datagram,
                                              const std::string& preload) {
  if (!fs::exists("/usr/bin/strace")) return std::nullopt;
  const fs::path trace = folder / "strace.txt";
  // Slow enough for a traced snmptrapd, which takes a fraction of a millisecond per trap.
  constexpr int kTraps = 1000;
  constexpr int kRate = 500;
  std::int64_t written = 0;
  {
    // The format writes one line per trap, so lines equal traps, and its "TRAP " marks those
    // writes in the trace.
    Peer peer = StartPeer(folder, snmptrapd, cores, "strace", port, "TRAP %a\n", {}, 1 << 20,
                          {"/usr/bin/strace", "-f", "-qq", "-o", trace.string()}, preload);
    WaitForPort(port);
    SendOpenLoop(datagram, port, kTraps, kRate);
    testing::WaitUntil([&] { return peer.sink.stored() >= kTraps; }, std::chrono::seconds(30));
    written = peer.sink.stored();
    // strace started with -o ignores SIGTERM and ends when its program does: that one is told.
    if (const pid_t traced = ChildOf(peer.program->pid()); traced > 0) {
      kill(traced, SIGTERM);
    } else {
      peer.program->signal(SIGKILL);
    }
  }  // strace writes the rest of its record as it ends
  if (written <= 0) return std::nullopt;

  // The calls from the first datagram read to the last trap written, and among them those from
  // opening one of the wrappers' files to closing it.
  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  auto first = std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
    return line.find("recvmsg(") != std::string::npos && Result(line) > 0;
  });
  auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& line) {
    return line.find("write(") != std::string::npos && line.find("TRAP ") != std::string::npos;
  });
  if (first == calls.end() || last == calls.rend()) return std::nullopt;
  // base() of a reverse iterator points one past the element found, so the last trap's write is
  // still counted.
  const auto end = last.base();
  if (end <= first) return std::nullopt;
  std::int64_t total = 0, wrapper = 0;
  long openFile = -1;
  for (auto it = first; it != end; ++it) {
    ++total;
    const bool opensWrapperFile = it->find("openat(") != std::string::npos &&
                                  (it->find("\"/etc/hosts.allow\"") != std::string::npos ||
                                   it->find("\"/etc/hosts.deny\"") != std::string::npos);
    // An open returning 9, a read and close(9) add three to wrapper; a failed open gives -1 and
    // adds only to total.
    if (opensWrapperFile) openFile = Result(*it);
    if (openFile >= 0) {
      ++wrapper;
      if (it->find("close(" + std::to_string(openFile) + ")") != std::string::npos) openFile = -1;
    }
  }
  // Divides by the traps written, not those sent: 12000 calls for 1000 lines give 12 per trap.
  return PeerSyscalls{double(total) / written, double(wrapper) / written};
}

}  // namespace cvd::bench
