// Decode and encode of a typical trap (2 and 10 bindings) and a GetResponse: our codec against
// net-snmp's snmp_parse / snmp_build on the same bytes, in the same run, printed as ratios.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// net-snmp's parse of the bytes into a new PDU (caller frees it), or null.
netsnmp_pdu* NetSnmpParse(netsnmp_session& session, const Bytes& bytes) {
  netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  if (snmp_parse(nullptr, &session, pdu, const_cast<u_char*>(bytes.data()), bytes.size()) != 0) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  return pdu;
}

void Report(const char* name, double ours, double theirs) {
  std::printf("%-34s ours %9.1f ns/op   net-snmp %9.1f ns/op   ratio %5.2fx\n", name, ours, theirs,
              theirs / ours);
}

bool RunCase(const std::string& name, const SnmpPdu& message) {
  Bytes bytes = message.EncodePdu();
  netsnmp_session session = Session();
  netsnmp_pdu* parsed = NetSnmpParse(session, bytes);
  if (parsed == nullptr) {
    std::printf("%s: net-snmp cannot parse the message\n", name.c_str());
    return false;
  }
  // Both sides must agree on what the bytes hold before their speed means anything.
  SnmpPdu decoded;
  decoded.DecodeMessage(bytes.data(), bytes.size());
  std::size_t theirCount = 0;
  for (auto* v = parsed->variables; v; v = v->next_variable) ++theirCount;
  if (theirCount != decoded.VarbindCount()) {
    std::printf("%s: the decoders disagree\n", name.c_str());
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
  std::size_t theirSize = 0;
  auto [ourEncode, theirEncode] = Compare([&] { sink = message.EncodePdu().size(); },
                                          [&] {
                                            u_char* packet = buffer;
                                            std::size_t length = sizeof buffer;
                                            std::size_t offset = 0;
                                            snmp_build(&packet, &length, &offset, &session, parsed);
                                            theirSize = offset;
                                            sink = offset;
                                          });
  Report((name + " encode").c_str(), ourEncode, theirEncode);
  snmp_free_pdu(parsed);
  // net-snmp writes lengths of 128..255 as 81 xx where we write 82 00 xx: a few bytes apart.
  if (theirSize + 8 < bytes.size() || theirSize > bytes.size()) {
    std::printf("%s: net-snmp built %zu bytes, we %zu\n", name.c_str(), theirSize, bytes.size());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  // net-snmp reads no configuration, MIB or state file of this machine.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  setenv("MIBS", "", 1);
  setenv("MIBDIRS", "/nonexistent", 1);
  init_snmp("cvdbench");

  std::printf("ratio = net-snmp time / our time (above 1: ours is faster)\n");
  bool ok = RunCase("trap v1, 2 bindings", Trap(2)) && RunCase("trap v1, 10 bindings", Trap(10)) &&
            RunCase("GetResponse v2c, 5 bindings", GetResponse());
  return ok ? 0 : 1;
}
