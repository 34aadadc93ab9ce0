// One SNMPv1 trap written by hand in the length forms BER leaves to the sender, as an agent's
// encoder may write it: every length short, or in the long form with one or two length octets
// (the most the SNMP library reads), in every element or in the agent address alone.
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

using Bytes = std::vector<std::uint8_t>;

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
// agent address 10.1.1.1, enterpriseSpecific 7, time-stamp 258, and one binding sysName.0
// holding `text`.
inline constexpr const char* kEncodedEnterprise = "1.3.6.1.4.1.8072.3.2.10";
inline constexpr const char* kEncodedAgent = "10.1.1.1";
inline constexpr std::int32_t kEncodedSpecific = 7;

inline Bytes EncodeTrap(const TrapEncoding& encoding, const std::string& text) {
  const LengthForm f = encoding.everywhere;
  const Bytes binding =
      Element(0x30,
              Join({Element(0x06, {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00}, f),
                    Element(0x04, Bytes(text.begin(), text.end()), f)}),
              f);
  const Bytes pdu = Join({
      Element(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0xBF, 0x08, 0x03, 0x02, 0x0A}, f),
      Element(0x40, {10, 1, 1, 1}, encoding.address),
      Element(0x02, {6}, f),
      Element(0x02, {kEncodedSpecific}, f),
      Element(0x43, {0x01, 0x02}, f),
      Element(0x30, binding, f),
  });
  const std::string community = "public";
  return Element(
      0x30,
      Join({Element(0x02, {0x00}, f), Element(0x04, Bytes(community.begin(), community.end()), f),
            Element(0xA4, pdu, f)}),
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
