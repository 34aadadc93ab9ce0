/*
 * Keeps a byte string and, for an OID, its dotted text in one 55-byte buffer, moving either part
 * to the heap when it does not fit. Assigning leaves the text ready or missing; text() turns
 * missing into ready on first use, with a three-state flag settling which of several reading
 * threads formats it. Assigning takes no part in that handshake, so it needs the object to itself.
 */
#include "snmp/wire_bytes.h"

#include <cstring>
#include <thread>
#include <utility>

namespace cvd::snmp::detail {

WireBytes::WireBytes(const WireBytes& other) { *this = other; }

WireBytes& WireBytes::operator=(const WireBytes& other) {
  if (this == &other) return *this;
  // A text still missing or being made is not waited for: another thread may be writing its
  // fields, so just the bytes are copied and this object makes its own text later.
  if (other.textState_.load(std::memory_order_acquire) == kTextReady) {
    Store(other.bytes(), other.StoredText());
  } else {
    Store(other.bytes(), {});
    // Store has just marked the empty text as ready; left so, text() would return nothing for an
    // OID.
    textState_.store(kTextMissing, std::memory_order_relaxed);
  }
  return *this;
}

WireBytes::WireBytes(WireBytes&& other) noexcept { *this = std::move(other); }

WireBytes& WireBytes::operator=(WireBytes&& other) noexcept {
  if (this == &other) return *this;
  bytesHeap_ = std::move(other.bytesHeap_);
  textHeap_ = std::move(other.textHeap_);
  size_ = std::exchange(other.size_, 0);
  // A ready inline text sits at an offset given by bytesHeap_ and size_, which have moved too, so
  // it is found again at the same place.
  std::memcpy(inline_, other.inline_, kInline);
  const bool ready = other.textState_.load(std::memory_order_acquire) == kTextReady;
  textSize_ = ready ? std::exchange(other.textSize_, 0) : 0;
  textState_.store(ready ? kTextReady : kTextMissing, std::memory_order_relaxed);
  // What is left behind holds nothing, and its text is the empty one.
  other.textHeap_.reset();
  other.textSize_ = 0;
  other.textState_.store(kTextReady, std::memory_order_relaxed);
  return *this;
}

// Behind 10 inline bytes a text of 45 fits and one of 46 does not; with the bytes on the heap it
// may take all 55. Size 0 always fits, which StoredText relies on.
char* WireBytes::InlineTextSlot(std::size_t size) const {
  std::size_t offset = bytesHeap_ ? 0 : size_;
  return offset + size <= kInline ? reinterpret_cast<char*>(inline_ + offset) : nullptr;
}

std::string_view WireBytes::StoredText() const {
  return {textHeap_ ? textHeap_.get() : InlineTextSlot(0), textSize_};
}

void WireBytes::Store(std::span<const std::uint8_t> bytes, std::string_view text) {
  // Whatever has to be allocated is allocated before anything changes.
  std::unique_ptr<std::uint8_t[]> bytesHeap;
  if (bytes.size() > kInline) {
    bytesHeap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::memcpy(bytesHeap.get(), bytes.data(), bytes.size());
  }
  std::unique_ptr<char[]> textHeap;
  const std::size_t textOffset = bytesHeap ? 0 : bytes.size();
  if (textOffset + text.size() > kInline) {
    textHeap = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(textHeap.get(), text.data(), text.size());
  }
  if (!bytesHeap && !bytes.empty()) std::memcpy(inline_, bytes.data(), bytes.size());
  if (!textHeap && !text.empty()) std::memcpy(inline_ + textOffset, text.data(), text.size());
  bytesHeap_ = std::move(bytesHeap);
  textHeap_ = std::move(textHeap);
  size_ = static_cast<std::uint32_t>(bytes.size());
  textSize_ = static_cast<std::uint32_t>(text.size());
  textState_.store(kTextReady, std::memory_order_relaxed);
}

void WireBytes::AssignOctets(std::span<const std::uint8_t> bytes) {
  // The bytes may be this object's own (a value set from its own octets): copied first.
  if (bytes.size() > kInline) {
    auto heap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::memcpy(heap.get(), bytes.data(), bytes.size());
    bytesHeap_ = std::move(heap);
  } else {
    if (!bytes.empty()) std::memmove(inline_, bytes.data(), bytes.size());
    // Freed after the copy, since the bytes may lie in this very block.
    bytesHeap_.reset();
  }
  size_ = static_cast<std::uint32_t>(bytes.size());
  textHeap_.reset();
  textSize_ = 0;
  textState_.store(kTextReady, std::memory_order_relaxed);
}

void WireBytes::AssignOidText(std::string_view text) {
  // A checked text is at most kMaxOidTextSize long; copied first, as it may be this object's.
  if (text.size() > kMaxOidTextSize) throw SnmpExceptions::kMalformed;
  char copy[kMaxOidTextSize];
  std::memcpy(copy, text.data(), text.size());
  std::uint8_t contents[kMaxOidContents];
  Store({contents, OidTextToContents(text, contents)}, {copy, text.size()});
}

void WireBytes::AssignUnusualContents(const std::uint8_t* contents, std::size_t length,
                                      bool shortest) {
  if (shortest) {
    Store({contents, length}, {});
    textState_.store(kTextMissing, std::memory_order_relaxed);
    return;
  }
  // Formatting the contents and encoding them again yields the shortest form, with the text ready
  // as a by-product.
  char text[kOidTextBufferSize];
  AssignOidText({text, FormatOidContents(contents, length, text)});
}

std::string_view WireBytes::text() const {
  if (textState_.load(std::memory_order_acquire) == kTextReady) return StoredText();
  for (;;) {
    // Set anew on each round, because a failed exchange overwrites it; a spurious failure leaves
    // kTextMissing and tries again.
    std::uint8_t expected = kTextMissing;
    if (textState_.compare_exchange_weak(expected, kTextBeingMade, std::memory_order_acquire)) {
      break;
    }
    if (expected == kTextReady) return StoredText();
    if (expected == kTextBeingMade) std::this_thread::yield();  // another thread makes it
  }
  char text[kOidTextBufferSize];
  const std::size_t size = FormatOidContents(bytesData(), size_, text);
  if (char* slot = InlineTextSlot(size)) {
    std::memcpy(slot, text, size);
  } else {
    try {
      textHeap_ = std::make_unique_for_overwrite<char[]>(size);
    } catch (...) {
      // Without this step back, threads yielding in the loop above would wait forever; now one of
      // them can take over.
      textState_.store(kTextMissing, std::memory_order_release);
      throw;
    }
    std::memcpy(textHeap_.get(), text, size);
  }
  textSize_ = static_cast<std::uint32_t>(size);
  // Released last, so that a thread that sees kTextReady also sees the text and its size.
  textState_.store(kTextReady, std::memory_order_release);
  return StoredText();
}

}  // namespace cvd::snmp::detail
