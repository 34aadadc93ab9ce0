// net-snmp's snmpd in the foreground on a loopback port, with a configuration of the test's
// own and nothing of this machine's (no system configuration, state or MIBs). Stopped when the
// object goes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "snmp/snmp_session.h"
#include "snmp/tests/fixture_agent.h"
#include "testsupport/background_program.h"

namespace cvd::snmp::testing {

// Keeps net-snmp's tools away from this machine's configuration, state and MIBs.
inline std::vector<std::string> NetSnmpEnvironment(const std::filesystem::path& dir) {
  return {"SNMP_PERSISTENT_DIR=" + dir.string(), "SNMPCONFPATH=" + dir.string(),
          "MIBS=", "MIBDIRS=/nonexistent", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
}

// Where the agent listens and whom it answers. Port 0: a free loopback port.
struct SnmpdEndpoint {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
  std::string clients = "127.0.0.1";  // source of both communities
};

class Snmpd {
 public:
  // configLines follow "rocommunity public" and "rwcommunity private" (both for the
  // endpoint's clients only).
  Snmpd(const std::filesystem::path& dir, const std::string& configLines,
        const SnmpdEndpoint& endpoint = {})
      : address_(endpoint.address), port_(endpoint.port != 0 ? endpoint.port : FreeLoopbackPort()) {
    std::filesystem::path conf = dir / "snmpd.conf";
    std::ofstream(conf) << "rocommunity public " << endpoint.clients << "\nrwcommunity private "
                        << endpoint.clients << "\n"
                        << configLines;
    std::vector<std::string> args = {"/usr/sbin/snmpd",
                                     "-f",
                                     "-Lo",
                                     "-C",
                                     "-c",
                                     conf.string(),
                                     "-m",
                                     "",
                                     "-M",
                                     "/nonexistent",
                                     "udp:" + address_ + ":" + std::to_string(port_)};
    std::vector<std::string> env = NetSnmpEnvironment(dir);
    const std::filesystem::path log = dir / "snmpd.log";
    process_.emplace(std::move(args), log, &env);
    if (!WaitUntilAnswering())
      throw std::runtime_error("snmpd does not answer; see " + log.string());
  }
  Snmpd(const Snmpd&) = delete;
  Snmpd& operator=(const Snmpd&) = delete;

  std::uint16_t port() const { return port_; }
  std::string target() const { return address_ + ":" + std::to_string(port_); }
  void Pause() { process_->signal(SIGSTOP); }
  void Resume() { process_->signal(SIGCONT); }

 private:
  // Asks for sysUpTime.0 until an answer comes, ten seconds at most.
  bool WaitUntilAnswering() {
    SnmpSession session;
    session.OpenSessionPort(FreeLoopbackPort(), 100, 1);
    session.StartReceiveThread();
    SnmpIpAddress agent;
    ParseIpv4Text(address_, agent);
    for (int attempt = 0; attempt < 100; ++attempt) {
      SnmpPdu request;
      request.version = kSnmpVersion2c;
      request.community = "public";
      request.pduType = kPduGetRequest;
      SnmpVarbind upTime;
      upTime.SetOid("1.3.6.1.2.1.1.3.0");
      upTime.SetSyntax(kSyntaxNull);
      request.AddVarbind(upTime);
      if (session.SendRequest(request, agent, port_)) return true;
      if (process_->exited()) return false;
    }
    return false;
  }

  std::string address_;
  std::uint16_t port_;
  std::optional<cvd::testing::BackgroundProgram> process_;
};

}  // namespace cvd::snmp::testing
