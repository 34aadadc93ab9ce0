// Decode and encode of a typical trap (2 and 10 bindings) and a GetResponse: our codec against
// net-snmp's library on the same bytes, in the same run, printed as ratios. net-snmp is used as
// an application uses it: snmp_parse into a PDU it allocates, and snmp_build of a PDU made
// through its PDU and varbind API (snmp_pdu_create, snmp_pdu_add_variable) with its default
// reverse BER encoding, no configuration files, no MIBs and no debugging.
//
//   snmp_codec_bench ["trap v1, 2 bindings" | ...]   (one case alone, e.g. under callgrind:
//   valgrind --tool=callgrind snmp_codec_bench "trap v1, 10 bindings"; each side's cost per
//   operation is the inclusive count of its lambda in RunCase divided by its calls)
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/machine_load.h"
#include "snmp/snmp_pdu.h"

using namespace cvd::snmp;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each side repeats its operation this many times per round; the rounds of the two sides
// alternate and each side's best round counts, so that load from other processes on a shared
// machine hits both alike. Both bounds keep a run short whatever the machine.
constexpr int kIterations = 5000;
constexpr int kRounds = 21;

volatile std::size_t sink;

// CPU time of this thread, so that time spent waiting for a core does not count.
double ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double RoundNanoseconds(const std::function<void()>& op) {
  double start = ThreadNanoseconds();
  for (int i = 0; i < kIterations; ++i) op();
  return (ThreadNanoseconds() - start) / kIterations;
}

// Best nanoseconds per operation of ours and theirs, measured in alternating rounds.
std::pair<double, double> Compare(const std::function<void()>& ours,
                                  const std::function<void()>& theirs) {
  double bestOurs = 1e30;
  double bestTheirs = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    bestOurs = std::min(bestOurs, RoundNanoseconds(ours));
    bestTheirs = std::min(bestTheirs, RoundNanoseconds(theirs));
  }
  return {bestOurs, bestTheirs};
}

SnmpVarbind Binding(const std::string& oid, std::uint8_t syntax) {
  SnmpVarbind v;
  v.SetOid(oid);
  v.SetSyntax(syntax);
  return v;
}

// Bindings of the kind agents put into traps and replies: texts, integers, counters, ticks, an
// OID and an address.
std::vector<SnmpVarbind> TypicalBindings(int count) {
  std::vector<SnmpVarbind> bindings;
  for (int i = 0; i < count; ++i) {
    std::string oid = "1.3.6.1.4.1.32473.1.2.1." + std::to_string(i + 1) + ".7";
    switch (i % 5) {
      case 0: {
        SnmpVarbind v = Binding(oid, kSyntaxOctetString);
        v.SetValue("Interface eth" + std::to_string(i) + " link down");
        bindings.push_back(v);
        break;
      }
      case 1: {
        SnmpVarbind v = Binding(oid, kSyntaxInteger);
        v.SetValue32(static_cast<std::uint32_t>(i * 1000 + 3));
        bindings.push_back(v);
        break;
      }
      case 2: {
        SnmpVarbind v = Binding(oid, kSyntaxCounter32);
        v.SetValue32(3000000000u + static_cast<std::uint32_t>(i));
        bindings.push_back(v);
        break;
      }
      case 3: {
        SnmpVarbind v = Binding(oid, kSyntaxObjectId);
        v.SetValue("1.3.6.1.4.1.32473.1.5.2");
        bindings.push_back(v);
        break;
      }
      default: {
        SnmpVarbind v = Binding(oid, kSyntaxIpAddress);
        SnmpIpAddress address;
        ParseIpv4Text("192.0.2." + std::to_string(i), address);
        v.SetIpAddress(address);
        bindings.push_back(v);
        break;
      }
    }
  }
  return bindings;
}

SnmpPdu Trap(int bindings) {
  SnmpPdu trap;
  trap.version = kSnmpVersion1;
  trap.community = "public";
  trap.pduType = kPduTrapV1;
  trap.enterprise = "1.3.6.1.4.1.32473.1";
  ParseIpv4Text("192.0.2.10", trap.agentAddress);
  trap.errorStatus = 6;
  trap.errorIndex = 12;
  trap.requestId = 8640000;
  for (const auto& v : TypicalBindings(bindings)) trap.AddVarbind(v);
  return trap;
}

SnmpPdu GetResponse() {
  SnmpPdu response;
  response.version = kSnmpVersion2c;
  response.community = "public";
  response.pduType = kPduResponse;
  response.requestId = 123456;
  SnmpVarbind descr = Binding("1.3.6.1.2.1.1.1.0", kSyntaxOctetString);
  descr.SetValue("Linux gateway 6.1.0-13-amd64 #1 SMP x86_64");
  SnmpVarbind upTime = Binding("1.3.6.1.2.1.1.3.0", kSyntaxTimeTicks);
  upTime.SetValue32(123456789);
  SnmpVarbind name = Binding("1.3.6.1.2.1.1.5.0", kSyntaxOctetString);
  name.SetValue("gateway-1");
  SnmpVarbind inOctets = Binding("1.3.6.1.2.1.2.2.1.10.2", kSyntaxCounter32);
  inOctets.SetValue32(4000000000u);
  SnmpVarbind hcInOctets = Binding("1.3.6.1.2.1.31.1.1.1.6.2", kSyntaxCounter64);
  hcInOctets.SetValue64(123456789012345ull);
  for (const auto& v : {descr, upTime, name, inOctets, hcInOctets}) response.AddVarbind(v);
  return response;
}

netsnmp_session Session() {
  netsnmp_session session;
  snmp_sess_init(&session);
  static char community[] = "public";
  session.community = reinterpret_cast<u_char*>(community);
  session.community_len = 6;
  return session;
}

// The arcs of a dotted OID, as a net-snmp application holds them.
std::vector<oid> Arcs(std::string_view text) {
  std::vector<oid> arcs;
  while (!text.empty()) {
    std::size_t dot = text.find('.');
    arcs.push_back(std::strtoul(std::string(text.substr(0, dot)).c_str(), nullptr, 10));
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return arcs;
}

// The message as a net-snmp application makes it: snmp_pdu_create, the header fields, and one
// snmp_pdu_add_variable per binding with the value in net-snmp's types. The caller frees it.
netsnmp_pdu* NetSnmpPdu(const SnmpPdu& message) {
  netsnmp_pdu* pdu = snmp_pdu_create(message.pduType);
  pdu->version = message.version;
  pdu->community = reinterpret_cast<u_char*>(strdup(message.community.c_str()));
  pdu->community_len = message.community.size();
  if (message.pduType == kPduTrapV1) {
    std::vector<oid> enterprise = Arcs(message.enterprise);
    pdu->enterprise =
        static_cast<oid*>(netsnmp_memdup(enterprise.data(), enterprise.size() * sizeof(oid)));
    pdu->enterprise_length = enterprise.size();
    std::memcpy(pdu->agent_addr, message.agentAddress.octets.data(), 4);
    pdu->trap_type = message.errorStatus;
    pdu->specific_type = message.errorIndex;
    pdu->time = static_cast<std::uint32_t>(message.requestId);
  } else {
    pdu->reqid = message.requestId;
    pdu->errstat = message.errorStatus;
    pdu->errindex = message.errorIndex;
  }
  for (const SnmpVarbind& v : message.varbinds) {
    std::vector<oid> name = Arcs(v.oid());
    const void* value = nullptr;
    std::size_t size = 0;
    long number = 0;
    counter64 wide{};
    std::vector<oid> arcs;
    switch (v.syntax()) {
      case kSyntaxOctetString:
        value = v.octets().data();
        size = v.octets().size();
        break;
      case kSyntaxObjectId:
        arcs = Arcs(v.GetText());
        value = arcs.data();
        size = arcs.size() * sizeof(oid);
        break;
      case kSyntaxIpAddress:
        value = v.ipAddress().octets.data();
        size = 4;
        break;
      case kSyntaxCounter64:
        wide = {static_cast<u_long>(v.value() >> 32), static_cast<u_long>(v.value() & 0xFFFFFFFF)};
        value = &wide;
        size = sizeof wide;
        break;
      default:  // the integer family
        number = v.syntax() == kSyntaxInteger ? long{v.GetInteger()} : long(v.value());
        value = &number;
        size = sizeof number;
        break;
    }
    snmp_pdu_add_variable(pdu, name.data(), name.size(), v.syntax(), value, size);
  }
  return pdu;
}

// net-snmp's parse of the bytes into a new PDU (caller frees it), or null.
netsnmp_pdu* NetSnmpParse(netsnmp_session& session, const Bytes& bytes) {
  netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  if (snmp_parse(nullptr, &session, pdu, const_cast<u_char*>(bytes.data()), bytes.size()) != 0) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  return pdu;
}

// net-snmp's build of the PDU (reverse encoding writes it at the end of the buffer).
Bytes NetSnmpBuild(netsnmp_session& session, netsnmp_pdu* pdu) {
  static u_char buffer[8192];
  u_char* packet = buffer;
  std::size_t length = sizeof buffer;
  std::size_t offset = 0;
  if (snmp_build(&packet, &length, &offset, &session, pdu) != 0) return {};
  return Bytes(packet + length - offset, packet + length);
}

// Our encoding of what our decoder reads from the bytes: equal to our encoding of the original
// message exactly when both hold the same fields and bindings (net-snmp writes some lengths
// in another form, so the bytes themselves may differ).
Bytes Reencoded(const Bytes& bytes) {
  SnmpPdu decoded;
  decoded.DecodeMessage(bytes.data(), bytes.size());
  return decoded.EncodePdu();
}

void Report(const char* name, double ours, double theirs) {
  std::printf("%-34s ours %9.1f ns/op   net-snmp %9.1f ns/op   ratio %5.2fx\n", name, ours, theirs,
              theirs / ours);
}

bool RunCase(const std::string& name, const SnmpPdu& message) {
  const Bytes bytes = message.EncodePdu();
  netsnmp_session session = Session();
  netsnmp_pdu* parsed = NetSnmpParse(session, bytes);
  netsnmp_pdu* made = NetSnmpPdu(message);
  // Both sides must agree on what the bytes hold before their speed means anything: net-snmp's
  // parse of our bytes and its build of the message it made both read back as the message.
  const bool agree = parsed != nullptr && Reencoded(NetSnmpBuild(session, parsed)) == bytes &&
                     Reencoded(NetSnmpBuild(session, made)) == bytes;
  snmp_free_pdu(parsed);
  if (!agree) {
    std::printf("%s: net-snmp and our codec disagree on the message\n", name.c_str());
    snmp_free_pdu(made);
    return false;
  }

  auto [ourDecode, theirDecode] = Compare(
      [&] {
        SnmpPdu pdu;
        pdu.DecodeMessage(bytes.data(), bytes.size());
        sink = pdu.VarbindCount();
      },
      [&] {
        netsnmp_pdu* pdu = NetSnmpParse(session, bytes);
        sink = pdu != nullptr;
        snmp_free_pdu(pdu);
      });
  Report((name + " decode").c_str(), ourDecode, theirDecode);

  // net-snmp builds into a buffer it is handed; ours allocates the exact-size result.
  static u_char buffer[8192];
  auto [ourEncode, theirEncode] = Compare([&] { sink = message.EncodePdu().size(); },
                                          [&] {
                                            u_char* packet = buffer;
                                            std::size_t length = sizeof buffer;
                                            std::size_t offset = 0;
                                            snmp_build(&packet, &length, &offset, &session, made);
                                            sink = offset;
                                          });
  Report((name + " encode").c_str(), ourEncode, theirEncode);
  snmp_free_pdu(made);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // One case alone when its name is given (for a profiler or valgrind).
  const std::string only = argc > 1 ? argv[1] : "";
  // net-snmp reads no configuration, MIB or state file of this machine, and encodes backwards,
  // its default (snmp.conf(5), reverseEncodeBER), set here so that no file can change it.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  setenv("MIBS", "", 1);
  setenv("MIBDIRS", "/nonexistent", 1);
  init_snmp("cvdbench");
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
  snmp_set_do_debugging(0);

  double load[3] = {};
  getloadavg(load, 3);
  std::printf(
      "ratio = net-snmp time / our time (above 1: ours is faster); net-snmp %s, reverse "
      "encoding; each side's best of %d rounds of %d operations, thread CPU time; load %.2f "
      "%.2f %.2f\n",
      netsnmp_get_version(), kRounds, kIterations, load[0], load[1], load[2]);
  const std::pair<std::string, SnmpPdu> cases[] = {{"trap v1, 2 bindings", Trap(2)},
                                                   {"trap v1, 10 bindings", Trap(10)},
                                                   {"GetResponse v2c, 5 bindings", GetResponse()}};
  bool ok = true;
  for (const auto& [name, message] : cases) {
    if (only.empty() || name == only) ok = RunCase(name, message) && ok;
  }
  std::printf("machine %s\n", cvd::bench::MachineLoad().c_str());
  return ok ? 0 : 1;
}
