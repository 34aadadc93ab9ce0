// Our messages against net-snmp's tools: snmptrapd decodes the traps we encode, and we decode
// what snmptrap and snmpget send. All traffic stays on the loopback interface.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "snmp/snmp_pdu.h"
#include "snmp/tests/snmpd_agent.h"
#include "snmp/tests/test_support.h"
#include "testsupport/background_program.h"
#include "testsupport/loopback_port.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::snmp {
namespace {

using testing::Binding;
using testing::TrapV1;

// A UDP socket bound to 127.0.0.1 on a port the kernel picks.
class LoopbackSocket {
 public:
  LoopbackSocket() {
    // BindLoopback returns the descriptor and stores the chosen port in port_. When it fails, the
    // constructor throws and the destructor does not run, so no invalid descriptor is closed.
    fd_ = cvd::testing::BindLoopback(SOCK_DGRAM, port_);
    if (fd_ < 0) throw std::runtime_error("cannot bind a loopback socket");
  }
  ~LoopbackSocket() { close(fd_); }
  // The object owns its descriptor; a copy would close it a second time.
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int port() const { return port_; }

  // ASSERT_EQ can only be used in a function returning void. On failure it leaves SendTo alone,
  // and the calling test carries on with a recorded failure.
  void SendTo(int port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(bytes.size()));
  }

  // One datagram, or nothing after two seconds.
  std::vector<std::uint8_t> Receive() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return {};
    // Larger than any UDP payload, so a datagram is never cut short.
    std::vector<std::uint8_t> bytes(65536);
    ssize_t n = recv(fd_, bytes.data(), bytes.size(), 0);
    // A failed recv gives an empty vector, just as a timeout does; callers test for empty before
    // decoding.
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Settings that keep net-snmp's tools away from this machine's configuration, state and MIBs.
std::vector<std::string> IsolatedEnvironment(const cvd::testing::TempDir& dir) {
  // The entries have the form NAME=value; Capture splits them again for RunProgram.
  return testing::NetSnmpEnvironment(dir.path());
}

// snmptrapd in the foreground on a loopback port, logging one line per trap to a file, with
// authorization off so that any community is logged. Stopped when the object goes.
class Snmptrapd {
 public:
  Snmptrapd(const cvd::testing::TempDir& dir, int port) : log_(dir / "trapd.log") {
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before snmptrapd starts and reads it.
    std::ofstream(dir / "trapd.conf") << "disableAuthorization yes\n";
    // -C with -c reads this configuration file and no other, and -f with -Lo keeps the program in
    // the foreground, logging to standard output. -On prints OIDs as numbers with a leading dot,
    // and the empty -m and the missing -M directory keep MIB names out, so the text does not
    // depend on installed MIBs. In the format, %V followed by a newline puts each binding of %v on
    // its own line, and END marks the end of a trap.
    std::vector<std::string> args = {
        "/usr/sbin/snmptrapd",
        "-f",
        "-Lo",
        "-C",
        "-c",
        (dir / "trapd.conf").string(),
        "-On",
        "-m",
        "",
        "-M",
        "/nonexistent",
        "-F",
        "TRAP version=%s enterprise=%N agent=%a generic=%w specific=%q ticks=%T\n"
        "%V\n%v\nEND\n",
        "udp:127.0.0.1:" + std::to_string(port)};
    std::vector<std::string> env = IsolatedEnvironment(dir);
    // The process is started here and not in the initializer list, because its arguments and the
    // configuration file must be ready first.
    process_.emplace(std::move(args), log_, &env);
  }
  Snmptrapd(const Snmptrapd&) = delete;
  Snmptrapd& operator=(const Snmptrapd&) = delete;

  // Waits (at most ten seconds) until the log holds `text`; returns the log.
  std::string WaitFor(const std::string& text) {
    // Lives outside the lambda so that the last text read is returned after a timeout too. Callers
    // must therefore search the result themselves, and can print it when the text is missing.
    std::string log;
    cvd::testing::WaitUntil(
        [&] {
          log = cvd::testing::FileText(log_);
          return log.find(text) != std::string::npos;
        },
        std::chrono::seconds(10));
    return log;
  }

 private:
  std::filesystem::path log_;
  // Declared after log_, so it is destroyed before it. It is an optional because the program
  // starts only in the constructor body.
  std::optional<cvd::testing::BackgroundProgram> process_;
};

TEST(NetSnmpPeer, SnmptrapdDecodesOurTrap) {
  cvd::testing::TempDir dir;
  LoopbackSocket sender;
  int port = 0;
  {
    // The probe must be closed before snmptrapd starts, or the port would still be taken; the
    // block ends its life once the number is known.
    LoopbackSocket probe;  // a free port for snmptrapd
    port = probe.port();
  }
  Snmptrapd trapd(dir, port);
  // A UDP datagram sent before snmptrapd is up would be lost and never sent again, so the test
  // waits for its banner first.
  ASSERT_NE(trapd.WaitFor("NET-SNMP version").find("NET-SNMP version"), std::string::npos);

  SnmpPdu trap = TrapV1("cvd-peer", 1234, 987654);
  // One varbind for each value type follows, numbered 1 to 9 under this base so that each log line
  // can be matched by its name.
  const std::string base = "1.3.6.1.4.1.32473.1.9.";
  SnmpVarbind text = Binding(base + "1", kSyntaxOctetString);
  text.SetValue("disk full");
  SnmpVarbind integer = Binding(base + "2", kSyntaxInteger);
  // The setter takes unsigned bits; the cast keeps the two's complement pattern, and the log must
  // show -129 again.
  integer.SetValue32(static_cast<std::uint32_t>(-129));
  SnmpVarbind counter = Binding(base + "3", kSyntaxCounter32);
  counter.SetValue32(4294967295u);
  SnmpVarbind gauge = Binding(base + "4", kSyntaxGauge32);
  // 2 to the power 31 has its top bit set, so it would show as negative if the encoder left out
  // the leading 00 octet.
  gauge.SetValue32(2147483648u);
  SnmpVarbind ticks = Binding(base + "5", kSyntaxTimeTicks);
  // TimeTicks are hundredths of a second: 12345 is 123.45 seconds, which the log shows as
  // 0:02:03.45.
  ticks.SetValue32(12345);
  SnmpVarbind oid = Binding(base + "6", kSyntaxObjectId);
  oid.SetValue("1.3.6.1.4.1.9.1");
  SnmpVarbind address = Binding(base + "7", kSyntaxIpAddress);
  address.SetIpAddress(trap.agentAddress);
  SnmpVarbind null = Binding(base + "8", kSyntaxNull);
  SnmpVarbind binary = Binding(base + "9", kSyntaxOctetString);
  // These bytes are not printable text, so snmptrapd shows them as Hex-STRING. The 00 in front
  // also proves that the value is not cut at a zero byte.
  binary.SetValue(std::vector<std::uint8_t>{0x00, 0xFF, 0x0A});
  for (const auto& v : {text, integer, counter, gauge, ticks, oid, address, null, binary}) {
    trap.AddVarbind(v);
  }
  sender.SendTo(port, trap.EncodePdu());

  // END comes after the bindings in the format, so once it is there the whole trap has been
  // logged.
  std::string log = trapd.WaitFor("END");
  // Version 0 on the wire is SNMPv1, and generic 6 says that the specific number, here 1234, tells
  // the trap. The dot in front of it is part of how snmptrapd prints %q.
  EXPECT_NE(log.find("TRAP version=0 enterprise=.1.3.6.1.4.1.32473.1 agent=192.0.2.10 "
                     "generic=6 specific=.1234 ticks=987654\n"),
            std::string::npos)
      << log;
  const std::string dotted = "." + base;
  for (const std::string& binding : {
           dotted + "1 = STRING: \"disk full\"",
           dotted + "2 = INTEGER: -129",
           dotted + "3 = Counter32: 4294967295",
           dotted + "4 = Gauge32: 2147483648",
           dotted + "5 = Timeticks: (12345) 0:02:03.45",
           dotted + "6 = OID: .1.3.6.1.4.1.9.1",
           dotted + "7 = IpAddress: 192.0.2.10",
           dotted + "8 = NULL",
           dotted + "9 = Hex-STRING: 00 FF 0A",
       }) {
    EXPECT_NE(log.find(binding), std::string::npos) << binding << "\n" << log;
  }
}

std::vector<std::uint8_t> Capture(LoopbackSocket& socket, const std::string& program,
                                  const std::vector<std::string>& args) {
  // Holds the tool's isolated state and must live until the program has ended.
  cvd::testing::TempDir dir;
  std::map<std::string, std::string> env;
  for (const auto& entry : IsolatedEnvironment(dir)) {
    // Splits at the first equals sign, so a value may contain further ones.
    env[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
  }
  // snmpget waits one second for a reply that never comes; the request is in our socket.
  cvd::testing::RunProgram(program, args, env);
  // The datagram has been waiting in the socket's receive queue since the tool sent it, so reading
  // after the tool has ended loses nothing. The result is empty if nothing was sent.
  return socket.Receive();
}

TEST(NetSnmpPeer, TrapFromSnmptrapDecodes) {
  LoopbackSocket socket;
  // After the address come enterprise, agent address, generic trap, specific trap and uptime, then
  // groups of name, type letter and value. The values include the smallest INTEGER, the largest
  // unsigned number and an octet string with a zero byte.
  auto bytes = Capture(socket, "/usr/bin/snmptrap",
                       {"-v1",
                        "-c",
                        "trap-community",
                        "-m",
                        "",
                        "-M",
                        "/nonexistent",
                        "127.0.0.1:" + std::to_string(socket.port()),
                        "1.3.6.1.4.1.32473.1",
                        "192.0.2.77",
                        "6",
                        "42",
                        "123456",
                        "1.3.6.1.4.1.32473.1.1.0",
                        "s",
                        "link down",
                        "1.3.6.1.4.1.32473.1.2.0",
                        "i",
                        "-2147483648",
                        "1.3.6.1.4.1.32473.1.3.0",
                        "u",
                        "4294967295",
                        "1.3.6.1.4.1.32473.1.4.0",
                        "c",
                        "17",
                        "1.3.6.1.4.1.32473.1.5.0",
                        "t",
                        "360000",
                        "1.3.6.1.4.1.32473.1.6.0",
                        "a",
                        "10.1.2.3",
                        "1.3.6.1.4.1.32473.1.7.0",
                        "o",
                        "1.3.6.1.4.1.9.1.42",
                        "1.3.6.1.4.1.32473.1.8.0",
                        "x",
                        "DE AD 00 EF"});
  ASSERT_FALSE(bytes.empty());
  SnmpPdu trap;
  trap.DecodeMessage(bytes.data(), bytes.size());
  EXPECT_EQ(trap.version, kSnmpVersion1);
  EXPECT_EQ(trap.community, "trap-community");
  EXPECT_EQ(trap.pduType, kPduTrapV1);
  EXPECT_EQ(trap.enterprise, "1.3.6.1.4.1.32473.1");
  EXPECT_EQ(trap.agentAddress.ToText(), "192.0.2.77");
  // A v1 trap has no request ID or error fields. SnmpPdu keeps the generic trap in errorStatus,
  // the specific trap in errorIndex and the uptime in requestId.
  EXPECT_EQ(trap.errorStatus, 6);
  EXPECT_EQ(trap.errorIndex, 42);
  EXPECT_EQ(trap.requestId, 123456);
  ASSERT_EQ(trap.VarbindCount(), 8u);
  // The names on the command line end in 1.0 to 8.0, so index i must hold arc i + 1; this proves
  // that the order is kept.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(trap.Varbind(i).oid(), "1.3.6.1.4.1.32473.1." + std::to_string(i + 1) + ".0");
  }
  EXPECT_EQ(trap.Varbind(0).GetText(), "link down");
  // Written as a subtraction because the literal 2147483648 does not fit an int.
  EXPECT_EQ(trap.Varbind(1).GetInteger(), -2147483647 - 1);
  // The type letter u means unsigned, which has the same tag on the wire as Gauge32.
  EXPECT_EQ(trap.Varbind(2).syntax(), kSyntaxGauge32);
  EXPECT_EQ(trap.Varbind(2).GetUnsigned(), 4294967295u);
  EXPECT_EQ(trap.Varbind(3).syntax(), kSyntaxCounter32);
  EXPECT_EQ(trap.Varbind(3).GetUnsigned(), 17u);
  EXPECT_EQ(trap.Varbind(4).syntax(), kSyntaxTimeTicks);
  EXPECT_EQ(trap.Varbind(4).GetUnsigned(), 360000u);
  EXPECT_EQ(trap.Varbind(5).GetIpAddress().ToText(), "10.1.2.3");
  EXPECT_EQ(trap.Varbind(6).GetText(), "1.3.6.1.4.1.9.1.42");
  EXPECT_EQ(trap.Varbind(7).GetOctets(), (std::vector<std::uint8_t>{0xDE, 0xAD, 0x00, 0xEF}));
}

TEST(NetSnmpPeer, GetRequestsFromSnmpgetDecode) {
  for (const char* version : {"1", "2c"}) {
    // A new socket for each version, so a datagram from the first round cannot be taken for the
    // second.
    LoopbackSocket socket;
    auto bytes =
        Capture(socket, "/usr/bin/snmpget",
                {std::string("-v") + version, "-c", "get-community", "-t", "1", "-r", "0", "-m", "",
                 "-M", "/nonexistent", "127.0.0.1:" + std::to_string(socket.port()),
                 "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.5.0", "1.3.6.1.4.1.32473.1.4294967295"});
    ASSERT_FALSE(bytes.empty()) << version;
    SnmpPdu request;
    request.DecodeMessage(bytes.data(), bytes.size());
    // The version field on the wire is 0 for SNMPv1 and 1 for SNMPv2c.
    EXPECT_EQ(request.version, std::string(version) == "1" ? 0 : 1);
    EXPECT_EQ(request.community, "get-community");
    EXPECT_EQ(request.pduType, kPduGetRequest);
    EXPECT_NE(request.requestId, 0);
    EXPECT_EQ(request.errorStatus, 0);
    EXPECT_EQ(request.errorIndex, 0);
    ASSERT_EQ(request.VarbindCount(), 3u);
    EXPECT_EQ(request.Varbind(0).oid(), "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(request.Varbind(1).oid(), "1.3.6.1.2.1.1.5.0");
    // The last arc is the largest 32-bit value, which takes five octets in the encoding.
    EXPECT_EQ(request.Varbind(2).oid(), "1.3.6.1.4.1.32473.1.4294967295");
    // A Get request names objects without values, so each binding carries NULL.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(request.Varbind(i).syntax(), kSyntaxNull);
    // Lengths below 128 are written in the short form on both sides: the same bytes again.
    EXPECT_EQ(request.EncodePdu(), bytes) << version;
  }
}

}  // namespace
}  // namespace cvd::snmp
