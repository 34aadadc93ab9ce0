// The bytes of a varbind's name or value in the form they travel in: plain octets, or the
// contents octets of an OBJECT IDENTIFIER, whose dotted text is made on the first request and
// kept behind them. Decoding a name is then a check and a copy, encoding it a copy, and only a
// caller that reads the text pays for it. Up to kInline bytes in all stay inside the object,
// so that decoding a message costs no allocation per binding.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "snmp/ber_oid.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp::detail {

class WireBytes {
 public:
  WireBytes() = default;
  WireBytes(const WireBytes& other);
  WireBytes& operator=(const WireBytes& other);
  WireBytes(WireBytes&& other) noexcept;
  WireBytes& operator=(WireBytes&& other) noexcept;

  // Plain octets, kept as they are; text() is then empty.
  void AssignOctets(std::span<const std::uint8_t> bytes);
  // A dotted OID text the caller has checked (ValidateOidText), kept as given, with its
  // contents; a text the encoder cannot write (a first arc with leading zeros, "01.3") keeps
  // none.
  void AssignOidText(std::string_view text);
  // Received OID contents of at most maxArcs arcs (CheckOidContents' codes, and code 2 for more
  // arcs). Nothing changes on failure. Contents not in their shortest form are kept in it.
  void AssignOidContents(const std::uint8_t* contents, std::size_t length, std::size_t maxArcs) {
    const OidContentsCheck check = CheckOidContents(contents, length);
    if (check.arcs > maxArcs) throw SnmpExceptions::kMalformed;
    if (!check.shortest || length > kInline)
      return AssignUnusualContents(contents, length, check.shortest);
    // The usual case, inline and without a call that could allocate.
    std::memcpy(inline_, contents, length);
    bytesHeap_.reset();
    textHeap_.reset();
    size_ = static_cast<std::uint32_t>(length);
    textSize_ = 0;
    textState_.store(kTextMissing, std::memory_order_relaxed);
  }

  // The octets, or the OID's contents (empty for an OID the encoder cannot write).
  std::span<const std::uint8_t> bytes() const { return {bytesData(), size_}; }
  // The OID's dotted text, made on the first call; several threads may call it at once.
  std::string_view text() const;

 private:
  enum : std::uint8_t { kTextReady, kTextMissing, kTextBeingMade };
  static constexpr std::size_t kInline = 55;

  const std::uint8_t* bytesData() const { return bytesHeap_ ? bytesHeap_.get() : inline_; }
  // Where a text of that size goes: behind inline bytes when it fits, else on the heap (null).
  char* InlineTextSlot(std::size_t size) const;
  std::string_view StoredText() const;
  // Replaces everything with bytes (not aliasing this object) and a ready text.
  void Store(std::span<const std::uint8_t> bytes, std::string_view text);
  // Checked contents too long to keep inline, or not in their shortest form.
  void AssignUnusualContents(const std::uint8_t* contents, std::size_t length, bool shortest);

  std::unique_ptr<std::uint8_t[]> bytesHeap_;  // bytes longer than kInline
  mutable std::unique_ptr<char[]> textHeap_;   // a text that does not fit inline
  std::uint32_t size_ = 0;
  mutable std::uint32_t textSize_ = 0;
  mutable std::atomic<std::uint8_t> textState_{kTextReady};
  // The bytes when they fit, then the text when it fits behind them. Made text is written
  // behind the bytes only, never over them, so that readers of bytes() are not disturbed.
  mutable std::uint8_t inline_[kInline];
};

}  // namespace cvd::snmp::detail
