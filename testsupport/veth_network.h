// A small IPv4 network built for one test out of network namespaces, so that code which pings,
// resolves and scans addresses can be tested without sending anything outside the machine.
//
// The "station" namespace is where the code under test runs: it holds a bridge with the
// address 192.0.2.1/24. Each host is a namespace of its own, joined to the bridge by a veth
// pair, holding the addresses it is given (on 192.0.2.0/24). Every namespace has its loopback
// up. Names carry the process id and a counter, and everything made here is removed when the
// object dies, also when the test failed. Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN) and
// the `ip` tool; Unavailable() says why a test should skip.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "testsupport/run_program.h"

namespace cvd::testing {

struct VethHost {
  std::vector<std::string> addresses;  // without prefix length, e.g. "192.0.2.10"
  bool answersEcho = true;             // false: the host's kernel ignores echo requests
};

class VethNetwork {
 public:
  static constexpr const char* kStationAddress = "192.0.2.1";

  // Empty when networks can be built here, else the reason.
  static std::string Unavailable() {
    if (geteuid() != 0) return "building network namespaces needs root";
    if (IpTool().empty()) return "the ip tool (iproute2) is not installed";
    return "";
  }

  explicit VethNetwork(std::vector<VethHost> hosts) : hosts_(std::move(hosts)) {
    static std::atomic<int> counter{0};
    prefix_ = "cvdt-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    station_ = prefix_ + "-s";
    try {
      build();
    } catch (...) {
      teardown();
      throw;
    }
  }
  ~VethNetwork() { teardown(); }
  VethNetwork(const VethNetwork&) = delete;
  VethNetwork& operator=(const VethNetwork&) = delete;

  const std::string& station() const { return station_; }
  std::string host(std::size_t i) const { return prefix_ + "-h" + std::to_string(i); }

  // Runs `fn` on a thread of its own inside namespace `ns` and waits for it. Sockets made
  // there stay in that namespace; /proc/sys/net there shows that namespace's settings.
  static void RunIn(const std::string& ns, const std::function<void()>& fn) {
    std::exception_ptr failure;
    std::thread worker([&] {
      try {
        ThreadIn inside(ns);
        fn();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    worker.join();
    if (failure) std::rethrow_exception(failure);
  }

  // Writes one value under /proc/sys/net of namespace `ns`, e.g. ("ipv4/ping_group_range",
  // "0 2147483647").
  static void SetSysctl(const std::string& ns, const std::string& key, const std::string& value) {
    RunIn(ns, [&] {
      std::ofstream file("/proc/sys/net/" + key);
      file << value << "\n";
      file.close();
      if (!file) throw std::runtime_error("cannot set net." + key + " in " + ns);
    });
  }

  // Gives the station its own copy of an /etc file (e.g. "hosts"): programs started by
  // RunInStation see it in place of the machine's.
  void setStationFile(const std::string& name, const std::string& text) {
    std::filesystem::path folder = std::filesystem::path("/etc/netns") / station_;
    madeEtcNetns_ = madeEtcNetns_ || !std::filesystem::exists(folder.parent_path());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << text;
  }

  // The argument vector that runs `argv` inside namespace `ns` (through `ip netns exec`, which
  // becomes the program: its pid is the program's), e.g. for a peer in the background.
  static std::vector<std::string> CommandIn(const std::string& ns,
                                            const std::vector<std::string>& argv) {
    std::vector<std::string> all{IpTool(), "netns", "exec", ns};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
  }

  // Runs a program in the station namespace, with the station's /etc files in place.
  ProgramResult runInStation(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env = {}) const {
    std::vector<std::string> all{"netns", "exec", station_, program};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(IpTool(), all, env);
  }

  // Moves the calling thread into a namespace for the life of the object.
  class ThreadIn {
   public:
    explicit ThreadIn(const std::string& ns) {
      original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
      int target = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
      bool entered = original_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
      if (target >= 0) ::close(target);
      if (!entered) {
        if (original_ >= 0) ::close(original_);
        throw std::system_error(errno, std::generic_category(), "cannot enter namespace " + ns);
      }
    }
    ~ThreadIn() {
      setns(original_, CLONE_NEWNET);
      ::close(original_);
    }
    ThreadIn(const ThreadIn&) = delete;
    ThreadIn& operator=(const ThreadIn&) = delete;

   private:
    int original_ = -1;
  };

 private:
  static std::string IpTool() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
      if (access(path, X_OK) == 0) return path;
    return "";
  }

  static void Ip(const std::vector<std::string>& args) {
    ProgramResult result = RunProgram(IpTool(), args);
    if (result.exitCode == 0) return;
    std::string line;
    for (const auto& a : args) line += " " + a;
    throw std::runtime_error("ip" + line + " failed: " + result.err);
  }

  void build() {
    Ip({"netns", "add", station_});
    made_.push_back(station_);
    Ip({"-n", station_, "link", "set", "lo", "up"});
    Ip({"-n", station_, "link", "add", "br0", "type", "bridge"});
    Ip({"-n", station_, "addr", "add", std::string(kStationAddress) + "/24", "dev", "br0"});
    Ip({"-n", station_, "link", "set", "br0", "up"});
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
      std::string name = host(i), port = "vh" + std::to_string(i);
      Ip({"netns", "add", name});
      made_.push_back(name);
      Ip({"-n", name, "link", "set", "lo", "up"});
      Ip({"-n", station_, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns",
          name});
      Ip({"-n", station_, "link", "set", port, "master", "br0"});
      Ip({"-n", station_, "link", "set", port, "up"});
      for (const auto& address : hosts_[i].addresses)
        Ip({"-n", name, "addr", "add", address + "/24", "dev", "eth0"});
      Ip({"-n", name, "link", "set", "eth0", "up"});
      if (!hosts_[i].answersEcho) SetSysctl(name, "ipv4/icmp_echo_ignore_all", "1");
    }
  }

  void teardown() noexcept {
    for (const auto& name : made_) {
      try {
        RunProgram(IpTool(), {"netns", "del", name});
      } catch (...) {
      }
    }
    made_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path("/etc/netns") / station_, ignored);
    // Only an empty folder goes; another test's station files keep it.
    if (madeEtcNetns_) std::filesystem::remove("/etc/netns", ignored);
  }

  std::vector<VethHost> hosts_;
  std::string prefix_;
  std::string station_;
  std::vector<std::string> made_;
  bool madeEtcNetns_ = false;
};

}  // namespace cvd::testing
