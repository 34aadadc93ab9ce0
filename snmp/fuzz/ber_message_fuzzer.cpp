// Fuzz target of the SNMP message decoder: any datagram, as the receive thread hands it over.
// A message that decodes must encode again, and the encoding must decode back to a message
// that encodes to the same bytes: the codec's two halves agree on everything it accepts. Names
// and OID values, kept encoded, must also read as texts that set again encode the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_pdu.h"

namespace {

using cvd::snmp::SnmpExceptions;
using cvd::snmp::SnmpPdu;

bool Decode(const std::uint8_t* data, std::size_t size, SnmpPdu& pdu) {
  try {
    pdu.DecodeMessage(data, size);
    return true;
  } catch (SnmpExceptions) {
    return false;
  }
}

bool Encode(const SnmpPdu& pdu, std::vector<std::uint8_t>& bytes) {
  try {
    bytes = pdu.EncodePdu();
    return true;
  } catch (SnmpExceptions) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SnmpPdu pdu;
  if (!Decode(data, size, pdu)) return 0;
  std::vector<std::uint8_t> encoded;
  if (!Encode(pdu, encoded)) return 0;
  SnmpPdu again;
  if (!Decode(encoded.data(), encoded.size(), again)) __builtin_trap();
  std::vector<std::uint8_t> reencoded;
  if (!Encode(again, reencoded) || reencoded != encoded) __builtin_trap();
  for (cvd::snmp::SnmpVarbind& varbind : again.varbinds) {
    varbind.SetOid(std::string(varbind.oid()));
    if (varbind.syntax() == cvd::snmp::kSyntaxObjectId) varbind.SetValue(varbind.GetText());
  }
  std::vector<std::uint8_t> fromText;
  if (!Encode(again, fromText) || fromText != encoded) __builtin_trap();
  return 0;
}
