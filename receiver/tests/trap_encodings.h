// One SNMPv1 trap written by hand in the length forms BER leaves to the sender, as an agent's
// encoder may write it: every length short, or in the long form with one or two length octets
// (the most the SNMP library reads), in every element or in the agent address alone; and with
// its integers in the fewest octets or at the fixed width of an encoder that writes every
// integer so.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace cvd::receiver::testing {

enum class LengthForm { Short, OneOctet, TwoOctets };

struct TrapEncoding {
  const char* name;
  LengthForm everywhere;  // every element but the agent address
  LengthForm address;     // the agent address
  // Every integer (the version, the generic and specific numbers, the time-stamp) written in
  // this many octets, its sign repeated in front; 0: in the fewest.
  std::size_t integerOctets = 0;
  std::uint8_t generic = 6;
};

inline const std::vector<TrapEncoding>& LegalTrapEncodings() {
  static const std::vector<TrapEncoding> encodings = {
      {"ShortLengths", LengthForm::Short, LengthForm::Short},
      {"LongFormInEveryElement", LengthForm::OneOctet, LengthForm::OneOctet},
      {"LongFormInTheAddressAlone", LengthForm::Short, LengthForm::OneOctet},
      {"TwoLengthOctetsInEveryElement", LengthForm::TwoOctets, LengthForm::TwoOctets},
      {"TwoLengthOctetsInTheAddressAlone", LengthForm::Short, LengthForm::TwoOctets},
  };
  return encodings;
}

// Agents whose encoder writes every integer at a fixed width. Two octets are left out: the
// generic number 0 to 6 so written (02 02 00 0n) is the mark of a trap a receiver forwarded,
// and the version so written (02 02 00 00) the mark of receivers built before.
inline const std::vector<TrapEncoding>& FixedWidthTrapEncodings() {
  static const std::vector<TrapEncoding> encodings = {
      {"FewestOctets", LengthForm::Short, LengthForm::Short, 0, 6},
      {"ThreeOctets", LengthForm::Short, LengthForm::Short, 3, 6},
      {"FourOctets", LengthForm::Short, LengthForm::Short, 4, 6},
      {"FourOctetsColdStart", LengthForm::Short, LengthForm::Short, 4, 0},
      {"FourOctetsLinkDown", LengthForm::Short, LengthForm::Short, 4, 2},
      {"FiveOctetsLongFormEverywhere", LengthForm::OneOctet, LengthForm::OneOctet, 5, 6},
  };
  return encodings;
}

using Bytes = std::vector<std::uint8_t>;

// A non-negative integer's contents in its fewest octets, or in `octets` when that is more.
inline Bytes Integer(std::uint32_t value, std::size_t octets) {
  Bytes out;
  do {
    out.insert(out.begin(), static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  if (out.front() >= 0x80) out.insert(out.begin(), 0x00);
  if (out.size() < octets) out.insert(out.begin(), octets - out.size(), 0x00);
  return out;
}

inline Bytes Element(std::uint8_t tag, const Bytes& contents, LengthForm form) {
  Bytes out{tag};
  const std::size_t length = contents.size();
  if (form == LengthForm::Short && length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
  } else if (form == LengthForm::OneOctet && length <= 0xFF) {
    out.insert(out.end(), {0x81, static_cast<std::uint8_t>(length)});
  } else {
    out.insert(out.end(), {0x82, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length & 0xFF)});
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The trap every encoding carries: community "public", enterprise 1.3.6.1.4.1.8072.3.2.10,
// agent address 10.1.1.1, the encoding's generic number (enterpriseSpecific by default),
// specific number 7, time-stamp 258, and one binding sysName.0 holding `text`.
inline constexpr const char* kEncodedEnterprise = "1.3.6.1.4.1.8072.3.2.10";
inline constexpr const char* kEncodedAgent = "10.1.1.1";
inline constexpr std::int32_t kEncodedSpecific = 7;

inline Bytes EncodeTrap(const TrapEncoding& encoding, const std::string& text) {
  const LengthForm f = encoding.everywhere;
  const std::size_t width = encoding.integerOctets;
  const Bytes binding =
      Element(0x30,
              Join({Element(0x06, {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00}, f),
                    Element(0x04, Bytes(text.begin(), text.end()), f)}),
              f);
  const Bytes pdu = Join({
      Element(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0xBF, 0x08, 0x03, 0x02, 0x0A}, f),
      Element(0x40, {10, 1, 1, 1}, encoding.address),
      Element(0x02, Integer(encoding.generic, width), f),
      Element(0x02, Integer(kEncodedSpecific, width), f),
      Element(0x43, Integer(258, width), f),
      Element(0x30, binding, f),
  });
  const std::string community = "public";
  return Element(
      0x30,
      Join({Element(0x02, Integer(0, width), f),
            Element(0x04, Bytes(community.begin(), community.end()), f), Element(0xA4, pdu, f)}),
      f);
}

// Where the mark of a forwarded trap of generic number 6 ends in `marked`: just after the
// number written in two octets (02 02 00 06). Cut short anywhere from there on, the trap still
// shows the mark.
inline std::size_t GenericMarkEnd(const Bytes& marked) {
  static constexpr std::uint8_t kMarkedGeneric[] = {0x02, 0x02, 0x00, 0x06};
  const auto at = std::search(marked.begin(), marked.end(), std::begin(kMarkedGeneric),
                              std::end(kMarkedGeneric));
  return static_cast<std::size_t>(at - marked.begin()) + std::size(kMarkedGeneric);
}

}  // namespace cvd::receiver::testing
