// Fuzz target of the trap port's datagram reader: the input is one datagram as the trap port
// receives it, read as the trap thread reads it (the mark of a forwarded trap first, then the
// message). Checked besides what the sanitizers and the C++ library's assertions see:
// - a datagram cut short anywhere (the syslog port reads only a message's first bytes) shows
//   the mark from some length on and keeps it at every longer length;
// - a trap read whole is forwarded to the viewers as the viewer thread forwards it: its
//   encoding is no forwarded trap (an agent may send it), the forwarded one is, and a viewer
//   reads every field of it as it was. A trap a receiver forwarded unmarked would be stored
//   and forwarded again by another receiver registered as its viewer: only a generic number
//   below -2^23 cannot carry the mark, and the viewer thread sends such a trap to no one;
// - the datagram itself marked comes back as it was, or as a forwarded trap that decodes to
//   the same message (the marking reads any bytes as safely as the port does), whatever width
//   its generic number was written in: an agent's encoder may write integers at a fixed
//   width, which is no mark, and the marked trap carries the number in exactly one octet
//   more than its fewest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "receiver/core/trap_datagram.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_pdu.h"

namespace {

using cvd::receiver::DatagramRead;
using cvd::receiver::DecodeDatagram;
using cvd::receiver::IsForwardedTrap;
using cvd::receiver::MarkForwarded;

// Reads every cut of the datagram, the empty one to the whole; says whether the whole datagram
// is a forwarded trap.
bool ReadEveryCut(std::span<const std::uint8_t> datagram) {
  bool marked = false;
  for (std::size_t length = 0; length <= datagram.size(); ++length) {
    const bool forwarded = IsForwardedTrap(datagram.first(length));
    if (marked && !forwarded) __builtin_trap();
    marked = forwarded;
  }
  // What the trap port reads beside the mark, from the whole datagram and from its first half.
  for (std::size_t length : {datagram.size(), datagram.size() / 2}) {
    cvd::receiver::MessageVersion(datagram.first(length));
    cvd::receiver::WholeCommunity(datagram.first(length));
  }
  return marked;
}

// The message's fields as our encoder writes them; empty when it does not decode or encode.
std::vector<std::uint8_t> Fields(std::span<const std::uint8_t> datagram) {
  cvd::snmp::SnmpPdu message;
  if (DecodeDatagram(datagram, message) != DatagramRead::kMessage) return {};
  try {
    return message.EncodePdu();
  } catch (cvd::snmp::SnmpExceptions) {
    return {};
  }
}

void CheckMarkingTheDatagram(std::span<const std::uint8_t> datagram) {
  std::vector<std::uint8_t> marked;
  try {
    marked = MarkForwarded(datagram);
  } catch (cvd::snmp::SnmpExceptions) {
    return;  // lengths beyond what the library writes
  }
  if (std::equal(marked.begin(), marked.end(), datagram.begin(), datagram.end())) return;
  if (!IsForwardedTrap(marked) || Fields(marked) != Fields(datagram)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  CheckMarkingTheDatagram(datagram);
  if (ReadEveryCut(datagram)) return 0;  // counted as forwarded and read no further
  cvd::snmp::SnmpPdu message;
  if (DecodeDatagram(datagram, message) != DatagramRead::kMessage) return 0;
  if (message.pduType != cvd::snmp::kPduTrapV1) return 0;

  std::vector<std::uint8_t> encoded;
  std::vector<std::uint8_t> forwarded;
  try {
    encoded = message.EncodePdu();
    forwarded = MarkForwarded(encoded);
  } catch (cvd::snmp::SnmpExceptions) {
    return 0;  // the viewer thread forwards nothing it cannot encode
  }
  if (IsForwardedTrap(encoded)) __builtin_trap();
  constexpr std::int32_t kLowestMarked = -8388608;
  if (!ReadEveryCut(forwarded)) {
    if (message.errorStatus >= kLowestMarked || forwarded != encoded) __builtin_trap();
    return 0;
  }
  if (MarkForwarded(forwarded) != forwarded) __builtin_trap();
  cvd::snmp::SnmpPdu seen;
  if (DecodeDatagram(forwarded, seen) != DatagramRead::kMessage) __builtin_trap();
  std::vector<std::uint8_t> again;
  try {
    again = seen.EncodePdu();
  } catch (cvd::snmp::SnmpExceptions) {
    __builtin_trap();
  }
  if (again != encoded) __builtin_trap();
  return 0;
}
