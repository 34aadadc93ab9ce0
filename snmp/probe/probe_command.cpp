/*
 * Turns command-line words into a ProbeCommand, carries it out over an SnmpSession and prints the
 * outcome as text. ParseProbeCommand settles the options, agent, action and operand count, but the
 * OIDs and values of get and set are checked only when RunProbe builds the request. Bad input
 * there is reported as std::invalid_argument, which RunProbe lets through to its caller, while
 * failure codes of the library end inside it as a message and result 1.
 */
#include "snmp/probe/probe_command.h"

#include <charconv>
#include <cinttypes>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "platform/text/hex_text.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_pdu.h"
#include "snmp/snmp_session.h"

namespace cvd::snmp::probe {

// The TYPE letters are the ones ParseSetOperand branches on; a new type has to be added in both
// places.
const char kProbeUsage[] =
    "usage: snmpprobe [-v 1|2c] [-c community] [-p port] [-t timeout-ms] [-r tries]\n"
    "                 AGENT get OID...\n"
    "                 AGENT set OID TYPE VALUE...   (TYPE: i u c g t s x o a)\n"
    "                 AGENT walk COLUMN-OID...\n";

namespace {

// Decimal digits with an optional minus sign and nothing else: "010" is ten, as net-snmp's
// tools read it, never octal.
long long Number(const std::string& text, long long low, long long high, const char* what) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // Each test refuses something the others let pass: "" has no digits, "12x" stops before the end,
  // and 70000 as a port parses fully but lies above high.
  if (error != std::errc() || stop != end || value < low || value > high) {
    throw std::invalid_argument(std::string("bad ") + what + ": " + text);
  }
  return value;
}

// The caller passes exactly two characters, so the value is at most 0xFF and the cast loses
// nothing. "1g" parses as 1 but stops before the end and is refused.
std::uint8_t HexByte(const std::string& pair) {
  unsigned value = 0;
  const char* end = pair.data() + pair.size();
  auto [stop, error] = std::from_chars(pair.data(), end, value, 16);
  if (error != std::errc() || stop != end) throw std::invalid_argument("bad hex string: " + pair);
  return static_cast<std::uint8_t>(value);
}

// Decides between quoted text and hex in FormatVarbind. Empty contents count as printable and show
// as an empty quoted string; a single byte above 0x7E turns the whole value into hex.
bool Printable(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if ((byte < 0x20 || byte > 0x7E) && byte != '\n' && byte != '\r' && byte != '\t') {
      return false;
    }
  }
  return true;
}

// Flags and errors go to err and bindings to out, so the values can be redirected on their own.
// The bindings are printed even when the reply reports an error.
void PrintReply(const SnmpPdu& reply, std::ostream& out, std::ostream& err) {
  if (reply.status != kPduStatusNormal) {
    err << "flagged reply (status " << static_cast<int>(reply.status) << ")\n";
  }
  if (reply.errorStatus != 0) {
    err << "error status " << reply.errorStatus << " at index " << reply.errorIndex << "\n";
  }
  for (const SnmpVarbind& varbind : reply.varbinds) out << FormatVarbind(varbind) << "\n";
}

}  // namespace

ProbeCommand ParseProbeCommand(const std::vector<std::string>& args) {
  ProbeCommand command;
  std::size_t i = 0;
  // Options are consumed in pairs, so a value may itself begin with a minus sign. The first word
  // that does not look like an option ends the loop and leaves i at the agent: after "-p 161" i is
  // 2.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; i += 2) {
    if (i + 1 >= args.size()) throw std::invalid_argument("missing value of " + args[i]);
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "-v") {
      if (value != "1" && value != "2c") throw std::invalid_argument("bad version: " + value);
      command.version = value == "1" ? kSnmpVersion1 : kSnmpVersion2c;
    } else if (option == "-c") {
      command.community = value;
    } else if (option == "-p") {
      command.port = static_cast<std::uint16_t>(Number(value, 1, 65535, "port"));
    } else if (option == "-t") {
      command.timeoutMs = static_cast<std::int32_t>(Number(value, 1, 600000, "time-out"));
    } else if (option == "-r") {
      command.retries = static_cast<std::int32_t>(Number(value, 1, 100, "tries"));
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  // Guarantees an agent, an action and at least one operand from i on, which the indexing below
  // relies on.
  if (args.size() < i + 3) throw std::invalid_argument("agent, action and OIDs are needed");
  try {
    ParseIpv4Text(args[i], command.agent);
  } catch (SnmpExceptions) {
    throw std::invalid_argument("bad agent address: " + args[i]);
  }
  command.action = args[i + 1];
  command.operands.assign(args.begin() + static_cast<long>(i) + 2, args.end());
  if (command.action != "get" && command.action != "set" && command.action != "walk") {
    throw std::invalid_argument("unknown action " + command.action);
  }
  // There is at least one operand here, so passing this test means at least one whole triple;
  // RunProbe reads its operands three at a time without a further check.
  if (command.action == "set" && command.operands.size() % 3 != 0) {
    throw std::invalid_argument("set takes OID TYPE VALUE triples");
  }
  return command;
}

// Builds one binding of a set request. The library's exceptions for a bad OID or address are
// turned into invalid_argument, so the user sees the offending word instead of a code.
SnmpVarbind ParseSetOperand(const std::string& oid, const std::string& type,
                            const std::string& value) {
  SnmpVarbind varbind;
  try {
    varbind.SetOid(oid);
  } catch (SnmpExceptions) {
    throw std::invalid_argument("bad OID: " + oid);
  }
  if (type == "i") {
    varbind.SetSyntax(kSyntaxInteger);
    // The cast keeps the two's complement bits: -1 is stored as 0xFFFFFFFF.
    varbind.SetValue32(static_cast<std::uint32_t>(Number(value, INT32_MIN, INT32_MAX, "integer")));
  } else if (type == "u" || type == "c" || type == "g" || type == "t") {
    // "u" is Gauge32 (Unsigned32), as net-snmp's tools send it; the old UInteger32 tag is
    // refused by SMIv2 agents.
    varbind.SetSyntax(type == "c"   ? kSyntaxCounter32
                      : type == "t" ? kSyntaxTimeTicks
                                    : kSyntaxGauge32);
    varbind.SetValue32(static_cast<std::uint32_t>(Number(value, 0, UINT32_MAX, "number")));
  } else if (type == "s") {
    varbind.SetSyntax(kSyntaxOctetString);
    varbind.SetValue(std::string_view(value));
  } else if (type == "x") {
    std::vector<std::uint8_t> bytes;
    // An odd length is refused first, so each substr below yields two full digits: "0a1f" gives
    // the bytes 0x0A and 0x1F. An empty value gives an empty string.
    if (value.size() % 2 != 0) throw std::invalid_argument("bad hex string: " + value);
    for (std::size_t i = 0; i < value.size(); i += 2) {
      bytes.push_back(HexByte(value.substr(i, 2)));
    }
    varbind.SetSyntax(kSyntaxOctetString);
    varbind.SetValue(std::span<const std::uint8_t>(bytes));
  } else if (type == "o") {
    // Set before the value, because type "s" makes the same SetValue call with plain text; the
    // syntax is what distinguishes the two.
    varbind.SetSyntax(kSyntaxObjectId);
    try {
      varbind.SetValue(std::string_view(value));
    } catch (SnmpExceptions) {
      throw std::invalid_argument("bad OID value: " + value);
    }
  } else if (type == "a") {
    SnmpIpAddress address;
    try {
      ParseIpv4Text(value, address);
    } catch (SnmpExceptions) {
      throw std::invalid_argument("bad address: " + value);
    }
    varbind.SetSyntax(kSyntaxIpAddress);
    varbind.SetIpAddress(address);
  } else {
    throw std::invalid_argument("unknown type " + type);
  }
  return varbind;
}

std::string FormatVarbind(const SnmpVarbind& varbind) {
  std::string text = std::string(varbind.oid()) + " = ";
  const auto octets = varbind.octets();
  switch (varbind.syntax()) {
    case kSyntaxInteger:
      return text + "INTEGER: " + std::to_string(varbind.GetInteger());
    case kSyntaxOctetString:
      // Octet strings carry no mark of being text or binary, so the bytes themselves decide.
      if (Printable(octets))
        return text + "STRING: \"" + std::string(octets.begin(), octets.end()) + "\"";
      return text + "Hex-STRING: " + HexBytes(octets, " ");
    case kSyntaxNull:
      return text + "NULL";
    case kSyntaxObjectId:
      return text + "OID: " + varbind.GetText();
    case kSyntaxIpAddress:
      return text + "IpAddress: " + varbind.GetIpAddress().ToText();
    case kSyntaxCounter32:
      return text + "Counter32: " + std::to_string(varbind.GetUnsigned());
    case kSyntaxGauge32:
      return text + "Gauge32: " + std::to_string(varbind.GetUnsigned());
    case kSyntaxTimeTicks:
      return text + "Timeticks: " + std::to_string(varbind.GetUnsigned());
    case kSyntaxUInteger32:
      return text + "UInteger32: " + std::to_string(varbind.GetUnsigned());
    case kSyntaxCounter64:
      return text + "Counter64: " + std::to_string(varbind.GetCounter64());
    // This and the next two cases stand in place of a value in a single binding, so other bindings
    // of the same reply can still hold values.
    case kSyntaxNoSuchObject:
      return text + "No Such Object";
    case kSyntaxNoSuchInstance:
      return text + "No Such Instance";
    case kSyntaxEndOfMibView:
      return text + "End of MIB View";
    default:
      // A syntax without a case of its own still shows its number and raw bytes.
      return text + "Syntax " + std::to_string(varbind.syntax()) + ": " + HexBytes(octets, " ");
  }
}

// Returns 0 only for a completed walk or a normal reply without error status, and 1 for other
// outcomes. No handler here matches invalid_argument, so a bad operand leaves as an exception.
int RunProbe(const ProbeCommand& command, std::ostream& out, std::ostream& err) {
  try {
    SnmpSession session;
    session.OpenSessionPort(0, command.timeoutMs, command.retries);
    // Started before anything is sent, since replies reach the waiting request through this
    // thread.
    session.StartReceiveThread();

    if (command.action == "walk") {
      SnmpTable table;
      int result = session.WalkTable(table, command.version, command.community, command.agent,
                                     command.port, command.operands);
      // Printed before the result is looked at, so a walk that broke off still shows the cells it
      // gathered.
      for (const SnmpVarbind& cell : table.cells) out << FormatVarbind(cell) << "\n";
      if (result != kWalkDone) err << "walk ended with " << result << "\n";
      return result == kWalkDone ? 0 : 1;
    }

    SnmpPdu request;
    request.version = command.version;
    request.community = command.community;
    if (command.action == "get") {
      request.pduType = kPduGetRequest;
      for (const std::string& oid : command.operands) {
        SnmpVarbind varbind;
        try {
          varbind.SetOid(oid);
        } catch (SnmpExceptions) {
          throw std::invalid_argument("bad OID: " + oid);
        }
        // A get names its objects without values, so each binding carries Null.
        varbind.SetSyntax(kSyntaxNull);
        request.AddVarbind(varbind);
      }
    } else {
      // Only "set" is left here, as ParseProbeCommand admits no action besides get, set and walk.
      request.pduType = kPduSetRequest;
      for (std::size_t i = 0; i < command.operands.size(); i += 3) {
        request.AddVarbind(
            ParseSetOperand(command.operands[i], command.operands[i + 1], command.operands[i + 2]));
      }
    }
    std::unique_ptr<SnmpPdu> reply = session.SendRequest(request, command.agent, command.port);
    if (!reply) {
      err << "no reply from " << command.agent.ToText() << "\n";
      return 1;
    }
    PrintReply(*reply, out, err);
    // A reply flagged as coming from another sender is printed but still counts as a failure.
    return reply->status == kPduStatusNormal && reply->errorStatus == 0 ? 0 : 1;
  } catch (SnmpExceptions code) {
    err << "SNMP library failure " << static_cast<int>(code) << "\n";
  } catch (int code) {
    err << "SNMP library failure " << code << "\n";
  }
  // Reached only from the two handlers: each path through the try block returns or throws.
  return 1;
}

}  // namespace cvd::snmp::probe
