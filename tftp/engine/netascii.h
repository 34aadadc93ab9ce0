// Netascii as on the wire: a line end is CR LF and a lone CR is CR NUL. Files on this system
// end their lines with LF alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cvd::tftp {

// Turns file bytes into wire bytes. A CR LF pair may straddle two blocks, so the second
// half of a pair waits for the next call.
class NetasciiEncoder {
 public:
  // Consumes file bytes from in (advancing it) and writes wire bytes to out until out holds
  // capacity bytes or in is used up; returns the bytes written.
  std::size_t Encode(const uint8_t*& in, const uint8_t* inEnd, uint8_t* out, std::size_t capacity);
  bool HasPending() const { return pending_ >= 0; }

 private:
  int pending_ = -1;
};

// Turns wire bytes into file bytes.
class NetasciiDecoder {
 public:
  void Decode(const uint8_t* in, std::size_t length, std::string& out);
  // The end of the transfer: a trailing CR is kept as it came.
  void Finish(std::string& out);

 private:
  bool pendingCr_ = false;
};

}  // namespace cvd::tftp
