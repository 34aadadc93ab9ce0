/*
 * Turns a received datagram into the fields of an SNMP message and builds the bytes of a message
 * to send. Decoding moves one cursor and one remaining count forward through nested elements, each
 * of which must fill exactly what is left of its parent. Encoding runs the other way, from the
 * last varbind back to the outer header, so that each length is known when its header is written.
 * The varbind accessors share one bounds check for the index forms and one for the iteration
 * forms.
 */
#include "snmp/snmp_pdu.h"

#include <algorithm>
#include <new>
#include <utility>

#include "snmp/ber.h"
#include "snmp/request_id.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

constexpr std::uint8_t kSequenceTag = 0x30;

// Reads the header of a constructed element at cursor whose contents must run exactly to the
// end of the datagram, and steps into its contents.
void EnterToEnd(std::uint8_t expectedTag, const std::uint8_t*& cursor, std::size_t& count) {
  // Two bytes are the least an element can have, its tag and one length byte.
  if (count < 2 || cursor[0] != expectedTag) ThrowMalformed();
  const std::uint8_t* contents = nullptr;
  std::size_t length = DecodeLength(cursor + 1, count - 1, contents);
  std::size_t headerSize = static_cast<std::size_t>(contents - cursor);
  // For 30 03 02 01 05 the header takes 2 bytes and the contents 3, which matches the count of 5;
  // a sixth byte after them would be refused.
  if (headerSize + length != count) ThrowMalformed();
  cursor = contents;
  count = length;
}

std::int32_t DecodeInt32(const std::uint8_t*& cursor, std::size_t& count) {
  std::uint8_t tag = 0;
  // The tag is dropped, so callers accept whichever integer syntax DecodeInteger does. Values
  // above 2147483647 keep their 32 bits but turn negative: 4294967295 becomes -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(DecodeInteger(cursor, count, tag)));
}

// How many elements follow each other in the count bytes at cursor, up to the first that is
// malformed; only used to size the varbind list once.
std::size_t CountElements(const std::uint8_t* cursor, std::size_t count) {
  std::size_t elements = 0;
  while (count >= 2) {
    std::size_t header = 2;
    std::size_t length = cursor[1];
    if (length == 0x81 && count >= 3) {
      header = 3;
      length = cursor[2];
    } else if (length == 0x82 && count >= 4) {
      header = 4;
      // Two length bytes, high one first: 01 2C gives 300, so the element spans 304 bytes with its
      // header.
      length = (std::size_t{cursor[2]} << 8) | cursor[3];
    } else if (length >= 0x80) {
      // Other length forms end the count early; that costs at most a regrowth of the list, since
      // the decoding loop does not rely on this number.
      break;
    }
    if (header + length > count) break;
    ++elements;
    cursor += header + length;
    count -= header + length;
  }
  return elements;
}

}  // namespace

std::size_t SnmpPdu::AddVarbind(const SnmpVarbind& varbind, bool clearFirst) {
  if (clearFirst) varbinds.clear();
  varbinds.push_back(varbind);
  return varbinds.size();
}

const SnmpVarbind* SnmpPdu::VarbindAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= varbinds.size()) return nullptr;
  return &varbinds[static_cast<std::size_t>(index)];
}

SnmpVarbind* SnmpPdu::VarbindAt(int index) {
  // The const overload does the bounds check; casting its result back is sound because this object
  // is not const here.
  return const_cast<SnmpVarbind*>(std::as_const(*this).VarbindAt(index));
}

const SnmpVarbind& SnmpPdu::Varbind(int index) const {
  const SnmpVarbind* varbind = VarbindAt(index);
  if (varbind == nullptr) throw SnmpExceptions::kBadArgument;
  return *varbind;
}

SnmpVarbind& SnmpPdu::Varbind(int index) {
  return const_cast<SnmpVarbind&>(std::as_const(*this).Varbind(index));
}

const SnmpVarbind* SnmpPdu::FirstVarbind(std::size_t& iteration) const {
  iteration = 0;
  return NextVarbind(iteration);
}

const SnmpVarbind* SnmpPdu::NextVarbind(std::size_t& iteration) const {
  if (iteration >= varbinds.size()) return nullptr;
  // The position moves on only when a varbind is returned, so calls past the end keep giving null.
  return &varbinds[iteration++];
}

bool SnmpPdu::FirstVarbind(std::size_t& iteration, SnmpVarbind& out) const {
  iteration = 0;
  return NextVarbind(iteration, out);
}

bool SnmpPdu::NextVarbind(std::size_t& iteration, SnmpVarbind& out) const {
  const SnmpVarbind* varbind = NextVarbind(iteration);
  if (varbind == nullptr) return false;
  out = *varbind;
  return true;
}

void SnmpPdu::TakeNewRequestId() { requestId = NextRequestId(); }

void SnmpPdu::DecodeMessage(const std::uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr || length > kMaxMessageSize) throw SnmpExceptions::kBadArgument;
  // Past this point a failure leaves the old varbinds gone and the fields read so far overwritten.
  varbinds.clear();
  status = kPduStatusNormal;

  const std::uint8_t* cursor = bytes;
  std::size_t count = length;
  EnterToEnd(kSequenceTag, cursor, count);

  std::uint8_t tag = 0;
  std::uint64_t versionValue = DecodeInteger(cursor, count, tag);
  if (tag != kSyntaxInteger) ThrowMalformed();
  version = static_cast<std::int32_t>(static_cast<std::uint32_t>(versionValue));

  auto communityBytes = DecodeOctets(cursor, count, tag);
  if (tag != kSyntaxOctetString) ThrowMalformed();
  // The community ends at its first zero byte, so "public" followed by a zero and more bytes is
  // stored as "public".
  community.assign(communityBytes.begin(),
                   std::find(communityBytes.begin(), communityBytes.end(), std::uint8_t{0}));

  if (count < 1) ThrowMalformed();
  pduType = cursor[0];
  // The tag is matched against itself, so this call checks just the length; the range test below
  // decides whether the type is a known one.
  EnterToEnd(pduType, cursor, count);
  if (pduType < kPduGetRequest || pduType > kPduReport) ThrowMalformed();

  // The v1 trap has its own field order, with the time-stamp last, where the other types start
  // with the request id.
  if (pduType == kPduTrapV1) {
    DecodeOid(cursor, count, enterprise);
    agentAddress = DecodeIpAddress(cursor, count, tag);
    errorStatus = DecodeInt32(cursor, count);
    errorIndex = DecodeInt32(cursor, count);
    requestId = DecodeInt32(cursor, count);
  } else {
    requestId = DecodeInt32(cursor, count);
    errorStatus = DecodeInt32(cursor, count);
    errorIndex = DecodeInt32(cursor, count);
  }

  EnterToEnd(kSequenceTag, cursor, count);
  varbinds.reserve(CountElements(cursor, count));
  while (count > 0) {
    try {
      // Decoding straight into the new list element avoids copying a finished varbind.
      DecodeVarbindInto(cursor, count, varbinds.emplace_back());
    } catch (...) {
      varbinds.pop_back();  // the message keeps the varbinds decoded before the bad one
      throw;
    }
  }
}

std::vector<std::uint8_t> SnmpPdu::EncodePdu() const {
  std::uint8_t buffer[kEncodeBufferSize];
  const std::uint8_t* start = buffer;
  // Position starts one past the buffer and moves down towards start; the bytes from position to
  // end are at each moment a finished tail of the message.
  std::uint8_t* const end = buffer + sizeof buffer;
  std::uint8_t* position = end;

  // Last varbind first, because each one is placed in front of those already written.
  for (auto it = varbinds.rbegin(); it != varbinds.rend(); ++it) {
    EncodeVarbind(*it, position, start);
  }
  EncodeHeader(kSequenceTag, static_cast<std::size_t>(end - position), position, start);

  if (pduType == kPduTrapV1) {
    // Fields go in reverse of the order DecodeMessage reads them. The cast undoes the one in
    // DecodeInt32, so a time-stamp held as -1 is sent as 4294967295.
    EncodeUnsigned(kSyntaxTimeTicks, static_cast<std::uint32_t>(requestId), position, start);
    EncodeInteger(kSyntaxInteger, errorIndex, position, start);
    EncodeInteger(kSyntaxInteger, errorStatus, position, start);
    EncodeOctets(kSyntaxIpAddress, agentAddress.octets, position, start);
    EncodeOid(enterprise, position, start);
  } else {
    EncodeInteger(kSyntaxInteger, errorIndex, position, start);
    EncodeInteger(kSyntaxInteger, errorStatus, position, start);
    EncodeInteger(kSyntaxInteger, requestId, position, start);
  }
  // The length covers everything written so far, the varbind list and the fields before it, so
  // this must come before the community and version are added.
  EncodeHeader(pduType, static_cast<std::size_t>(end - position), position, start);

  EncodeOctets(kSyntaxOctetString,
               {reinterpret_cast<const std::uint8_t*>(community.data()), community.size()},
               position, start);
  EncodeInteger(kSyntaxInteger, version, position, start);
  EncodeHeader(kSequenceTag, static_cast<std::size_t>(end - position), position, start);

  try {
    return std::vector<std::uint8_t>(position, end);
  } catch (const std::bad_alloc&) {
    throw SnmpExceptions::kOutOfMemory;
  }
}

}  // namespace cvd::snmp
