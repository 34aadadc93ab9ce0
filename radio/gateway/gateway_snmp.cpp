// The collector's SNMP traffic: table walks of the gateway, the SET that clears a network's
// diagnostic table, and the poll-complete trap.
#include <sys/sysinfo.h>

#include <cstring>

#include "radio/api/zarn_server_api.h"
#include "radio/gateway/gateway_collector.h"
#include "radio/gateway/gateway_objects.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_session.h"

namespace cvd::radio {

namespace {

constexpr std::uint16_t kAgentPort = 161;
constexpr std::uint16_t kTrapPort = 162;
constexpr const char* kPollCompleteEnterprise = "1.3.6.1.4.1.52173.7.3";
// In SNMPv1 the generic trap number 6 means enterprise specific: the receiver then identifies the
// trap by its enterprise OID and the specific number below.
constexpr std::int32_t kEnterpriseSpecific = 6;
constexpr std::int32_t kPollCompleteTrap = 7;

snmp::SnmpVarbind IntegerVarbind(const std::string& oid, std::int32_t value) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid(oid);
  varbind.SetSyntax(snmp::kSyntaxInteger);
  // The cast keeps the 32 bits of a negative number, so the -1 used in the trap is passed as
  // 0xFFFFFFFF.
  varbind.SetValue32(static_cast<std::uint32_t>(value));
  return varbind;
}

// The station's up-time in hundredths of a second, the usual time-stamp of a trap.
std::int32_t UpTimeTicks() {
  struct sysinfo info {};
  // A failed query gives a time stamp of 0 rather than stopping the trap.
  if (sysinfo(&info) != 0) return 0;
  // An up-time of 3600 seconds gives 360000. The product is formed in 64 bits and cut to the low
  // 31, so it is never negative and starts again from 0 after about 248 days.
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(info.uptime) * 100) & 0x7fffffff);
}

// A version 1 trap has no request id or error fields, so the PDU's members carry the trap's own:
// errorStatus the generic number, errorIndex the specific number and requestId the time stamp.
snmp::SnmpPdu PollCompleteTrap(const snmp::SnmpIpAddress& gateway) {
  snmp::SnmpPdu trap;
  trap.version = snmp::kSnmpVersion1;
  trap.community = "public";
  trap.pduType = snmp::kPduTrapV1;
  trap.enterprise = kPollCompleteEnterprise;
  // The trap leaves from this station but names the gateway as its agent, which tells the receiver
  // whose collection is complete.
  trap.agentAddress = gateway;
  trap.errorStatus = kEnterpriseSpecific;
  trap.errorIndex = kPollCompleteTrap;
  trap.requestId = UpTimeTicks();
  trap.AddVarbind(IntegerVarbind(E(".7.2.4.1"), 57));
  trap.AddVarbind(IntegerVarbind(E(".7.2.4.2"), -1));
  trap.AddVarbind(IntegerVarbind(E(".7.2.4.5"), -1));
  return trap;
}

}  // namespace

int GatewayCollector::getMibTableObj(snmp::SnmpTable& table,
                                     const std::vector<std::string>& columns,
                                     const std::string& gateway, const std::string& community,
                                     int timeoutMs, int attempts) {
  log_.Log(kLogDetail, "Getting requested MIB table...");
  snmp::SnmpIpAddress address;
  // Parsing has its own try block because it throws the same type as the session calls. This way a
  // bad address returns 15, while trouble during the walk returns 3.
  try {
    snmp::ParseIpv4Text(gateway, address);
  } catch (snmp::SnmpExceptions) {
    log_.Log(kLogError, "getMibTableObj: bad IP addr");
    return kPdcBadAddress;
  }
  try {
    snmp::SnmpSession session;
    // The local port is fixed, so two walks at the same time would want the same one.
    // CollectGateway runs them one after another.
    session.OpenSessionPort(kGatewayWalkPort, timeoutMs, attempts);
    session.StartReceiveThread();
    const int code =
        session.WalkTable(table, snmp::kSnmpVersion2c, community, address, kAgentPort, columns);
    if (code != snmp::kWalkDone) {
      log_.Log(kLogError, "Unable to get the MIB table: SNMP error code = %d", code);
      return kPdcFailed;
    }
  } catch (snmp::SnmpExceptions code) {
    log_.Log(kLogError, "getMibTableObj: SNMP Lib exception %d", static_cast<int>(code));
    return kPdcFailed;
  } catch (...) {
    // Turning every exception into a code lets CollectGateway note the failure and go on to the
    // next network.
    log_.Log(kLogError, "getMibTableObj: unknown exception");
    return kPdcFailed;
  }
  return kPdcSuccess;
}

int GatewayCollector::clearPerfDataTable(const std::string& gateway, int network,
                                         const std::string& writeCommunity, int timeoutMs,
                                         int attempts) {
  log_.Log(kLogDetail, "Clearing performance data table for network %d ...", network);
  // Must come before ClearObject, which puts the number into the OID unchecked; network 3 gives
  // the suffix .7.2.5.3.0.
  if (network < kFirstGatewayNetwork || network > kLastGatewayNetwork) return kPdcNoGateway;
  // Zeroed first, and each copy below stops one byte short of its field, so both strings stay
  // terminated.
  _smObj clear{};
  const std::string oid = ClearObject(network);
  std::strncpy(clear.oid, oid.c_str(), sizeof clear.oid - 1);
  std::strncpy(clear.value, "1", sizeof clear.value - 1);
  clear.type = snmp::kSyntaxInteger;
  const int code =
      setMibObjects(gateway.c_str(), &clear, 1, writeCommunity.c_str(), timeoutMs, attempts);
  // The API's success value is 1 here, the reverse of the collector's own codes, where 0 is
  // success.
  if (code != 1) {
    log_.Log(kLogError, "Failed to clear performance data table. API error %d", code);
    return kPdcClearFailed;
  }
  return kPdcSuccess;
}

int GatewayCollector::sendPollCompleteTrap(const std::string& gateway) {
  try {
    snmp::SnmpSession session;
    // Port 0 leaves the choice of a free port to the system, so the trap does not need the fixed
    // port of the walks. The port returned is the one to send from.
    const std::uint16_t localPort = session.OpenPort(0, true);
    session.StartReceiveThread();
    const snmp::SnmpIpAddress station = snmp::SnmpSession::LocalHostAddress();
    snmp::SnmpIpAddress agent;
    // A gateway address that cannot be parsed ends in the handler below and returns 3, not the 15
    // that getMibTableObj gives.
    snmp::ParseIpv4Text(gateway, agent);
    // Whether the datagram went out is not examined: nobody answers a trap.
    session.send(localPort, station, kTrapPort, PollCompleteTrap(agent));
  } catch (snmp::SnmpExceptions code) {
    log_.Log(kLogError, "sendPollCompleteTrap: SNMP Lib exception %d", static_cast<int>(code));
    return kPdcFailed;
  } catch (...) {
    log_.Log(kLogError, "sendPollCompleteTrap: unknown exception");
    return kPdcFailed;
  }
  return kPdcSuccess;
}

}  // namespace cvd::radio
