// The snmpprobe command line: what to ask which agent, and how the answer is printed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "snmp/snmp_ip_address.h"
#include "snmp/snmp_varbind.h"

namespace cvd::snmp::probe {

struct ProbeCommand {
  std::int32_t version = 1;  // 0 SNMPv1, 1 SNMPv2c
  std::string community = "public";
  std::uint16_t port = 161;
  std::int32_t timeoutMs = 1000;
  std::int32_t retries = 3;
  SnmpIpAddress agent;
  std::string action;  // get, set or walk
  std::vector<std::string> operands;
};

// Throws std::invalid_argument with a message for the user when the line is wrong.
ProbeCommand ParseProbeCommand(const std::vector<std::string>& args);

// A varbind to set from "OID TYPE VALUE"; TYPE is i, u, c, g, t, s, x, o or a.
SnmpVarbind ParseSetOperand(const std::string& oid, const std::string& type,
                            const std::string& value);

// "OID = TYPE: value"
std::string FormatVarbind(const SnmpVarbind& varbind);

// Runs the command and prints to out and err; the process exit code (0 success, 1 failure).
int RunProbe(const ProbeCommand& command, std::ostream& out, std::ostream& err);

extern const char kProbeUsage[];

}  // namespace cvd::snmp::probe
