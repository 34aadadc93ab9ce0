// A byte string that keeps up to N bytes inside the object and only longer contents on the
// heap. Varbind names and values are nearly always short, so decoding a message costs no
// allocation per binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace cvd::snmp::detail {

template <std::size_t N>
class InlineBytes {
 public:
  InlineBytes() = default;
  InlineBytes(const InlineBytes& other) { assign(other.data(), other.size()); }
  InlineBytes(InlineBytes&& other) noexcept { TakeFrom(other); }
  InlineBytes& operator=(const InlineBytes& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  InlineBytes& operator=(InlineBytes&& other) noexcept {
    if (this != &other) {
      heap_.reset();
      TakeFrom(other);
    }
    return *this;
  }

  void assign(const void* bytes, std::size_t size) {
    if (size > capacity()) {
      auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      std::memcpy(larger.get(), bytes, size);
      heap_ = std::move(larger);
      heapCapacity_ = size;
    } else if (size > 0) {
      std::memmove(data(), bytes, size);
    }
    size_ = size;
  }

  std::uint8_t* data() { return heap_ ? heap_.get() : inline_; }
  const std::uint8_t* data() const { return heap_ ? heap_.get() : inline_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const { return {data(), size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data()), size_}; }

 private:
  std::size_t capacity() const { return heap_ ? heapCapacity_ : N; }

  void TakeFrom(InlineBytes& other) noexcept {
    size_ = other.size_;
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      heapCapacity_ = other.heapCapacity_;
    } else {
      std::memcpy(inline_, other.inline_, size_);
    }
    other.size_ = 0;
  }

  std::unique_ptr<std::uint8_t[]> heap_;
  std::size_t heapCapacity_ = 0;
  std::size_t size_ = 0;
  std::uint8_t inline_[N];
};

}  // namespace cvd::snmp::detail
