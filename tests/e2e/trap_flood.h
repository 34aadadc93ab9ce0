// Traps sent by the thousand to the receiver service, and what the kernel counts of them: a
// trap datagram, a sender at a given rate, the UDP counters of the test's network namespace,
// and the receiver's own line for the kernel's drops on its trap port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "snmp/snmp_pdu.h"
#include "testsupport/wait_for.h"

namespace cvd::e2e {

// An enterprise-specific SNMPv1 trap with one binding, as an agent sends it.
inline std::vector<std::uint8_t> TrapDatagram() {
  snmp::SnmpPdu trap;
  trap.pduType = snmp::kPduTrapV1;
  trap.community = "public";
  trap.enterprise = "1.3.6.1.4.1.8072.3.2.10";
  snmp::ParseIpv4Text("10.1.1.1", trap.agentAddress);
  trap.errorStatus = 6;
  trap.errorIndex = 1;
  snmp::SnmpVarbind name;
  name.SetOid("1.3.6.1.2.1.1.5.0");
  name.SetSyntax(snmp::kSyntaxOctetString);
  name.SetValue(std::string("storm"));
  trap.varbinds.push_back(name);
  return trap.EncodePdu();
}

// Sends `count` copies of the datagram to 127.0.0.1:port, `perSecond` a second (0: as fast
// as the socket takes them), stopping early when `stop` is set; how many went out.
inline std::uint64_t Flood(std::uint16_t port, const std::vector<std::uint8_t>& datagram,
                           std::uint64_t count, int perSecond,
                           const std::atomic<bool>* stop = nullptr) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uint64_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (sent < count && !(stop && stop->load())) {
    if (perSecond > 0) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (sent >= static_cast<std::uint64_t>(elapsed * perSecond)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
    }
    if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(datagram.size()))
      ++sent;
  }
  close(fd);
  return sent;
}

// The UDP counters of this network namespace (the receiver's and the test's own), as nstat
// reads them: what the processes read from their sockets, and what the kernel dropped for
// want of room in a socket's receive buffer.
struct UdpCounters {
  std::uint64_t inDatagrams = 0;
  std::uint64_t rcvbufErrors = 0;
};
inline UdpCounters ReadUdpCounters() {
  std::istringstream snmp(cvd::testing::FileText("/proc/net/snmp"));
  std::vector<std::string> names;
  UdpCounters counters;
  for (std::string line; std::getline(snmp, line);) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    if (names.empty()) {
      for (std::string name; fields >> name;) names.push_back(name);
      continue;
    }
    for (const std::string& name : names) {
      std::uint64_t value = 0;
      fields >> value;
      if (name == "InDatagrams") counters.inDatagrams = value;
      if (name == "RcvbufErrors") counters.rcvbufErrors = value;
    }
    break;
  }
  return counters;
}

// The kernel's drops on the trap port that the receiver's log tells: datagrams never read,
// so no part of what the receiver read.
inline std::uint64_t KernelDropsInLog(const std::string& log) {
  static const std::regex kLine(
      "::Dropped (\\d+) traps: the system's receive buffer of the trap port was full\\.\n");
  std::uint64_t sum = 0;
  for (std::sregex_iterator line(log.begin(), log.end(), kLine), end; line != end; ++line)
    sum += std::stoull((*line)[1].str());
  return sum;
}

}  // namespace cvd::e2e
