// What the viewer tests share: net-snmp's snmptrapd as a remote viewer that logs every trap
// it receives, and a registration request sent from a socket of the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "receiver/tests/receiver_fixture.h"
#include "receiver/viewers/registration_listener.h"
#include "receiver/viewers/viewer_request.h"
#include "testsupport/background_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"
#include "testsupport/wait_for.h"

namespace cvd::receiver::testing {

// snmptrapd on address:port (inside network namespace `ns` when one is named), accepting
// every community, writing one line per trap:
// "TRAP <agent>|<enterprise>|<generic>|<specific>|<community>|<bindings>".
class TrapViewer {
 public:
  explicit TrapViewer(std::uint16_t port, const std::string& address = "127.0.0.1",
                      const std::string& ns = "")
      : port_(port) {
    std::ofstream(dir_ / "snmptrapd.conf") << "disableAuthorization yes\n";
    const std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir_.path().string(),
                                          "PATH=/usr/bin:/bin"};
    std::vector<std::string> argv{"/usr/sbin/snmptrapd", "-f", "-Lo", "-C", "-c",
                                  (dir_ / "snmptrapd.conf").string(), "-n", "-On", "-m", "", "-M",
                                  "/nonexistent", "-F", "TRAP %a|%N|%w|%q|%u|%v\n",
                                  "udp:" + address + ":" + std::to_string(port)};
    if (!ns.empty()) argv = cvd::testing::VethNetwork::CommandIn(ns, argv);
    program_.emplace(argv, dir_ / "snmptrapd.log", &env);
    ready_ = WaitFor([this] { return log().find("NET-SNMP version") != std::string::npos; });
  }
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }
  std::string log() const { return ReadText(dir_ / "snmptrapd.log"); }
  // The lines of the traps received so far (a line snmptrapd is still writing is not one yet).
  std::vector<std::string> traps() const {
    std::vector<std::string> lines;
    for (const std::string& line : cvd::testing::FinishedLines(dir_ / "snmptrapd.log")) {
      if (line.rfind("TRAP ", 0) == 0) lines.push_back(line.substr(5));
    }
    return lines;
  }

 private:
  cvd::testing::TempDir dir_;
  std::uint16_t port_;
  std::optional<cvd::testing::BackgroundProgram> program_;
  bool ready_ = false;
};

// Sends a request from `from` (a loopback address) to 127.0.0.1:listener and returns the
// reply (its terminating zero byte included), or "" when none came within waitMs.
inline std::string AskViewerListener(const std::string& request, std::uint16_t listener,
                                     int waitMs = 10000, const char* from = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(listener);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::string reply;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) == 1) {
    char buffer[512];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

inline std::string Reply(const char* text) { return std::string(text) + '\0'; }

}  // namespace cvd::receiver::testing
