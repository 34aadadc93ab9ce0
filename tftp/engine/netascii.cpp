/*
 * Converts between netascii and local line ends byte by byte. Each class carries one piece of
 * state between calls, so a pair split across two buffers is still treated as one.
 */
#include "tftp/engine/netascii.h"

namespace cvd::tftp {

namespace {
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
}  // namespace

std::size_t NetasciiEncoder::Encode(const uint8_t*& in, const uint8_t* inEnd, uint8_t* out,
                                    std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity) {
    // With capacity 1, an LF yields CR now and LF on the next call, even if no input is left by
    // then.
    if (pending_ >= 0) {
      out[n++] = static_cast<uint8_t>(pending_);
      pending_ = -1;
      continue;
    }
    if (in == inEnd) break;
    uint8_t c = *in++;
    if (c == kLf) {
      out[n++] = kCr;
      pending_ = kLf;
    } else if (c == kCr) {
      out[n++] = kCr;
      pending_ = 0;
    } else {
      out[n++] = c;
    }
  }
  return n;
}

void NetasciiDecoder::Decode(const uint8_t* in, std::size_t length, std::string& out) {
  for (std::size_t i = 0; i < length; ++i) {
    uint8_t c = in[i];
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == kLf) {
        out.push_back('\n');
        continue;
      }
      // The held CR was no line end, so it goes out before the current byte; a second CR is then
      // held in turn.
      out.push_back('\r');
      if (c == 0) continue;  // CR NUL is a carriage return of its own
    }
    if (c == kCr) {
      pendingCr_ = true;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
}

void NetasciiDecoder::Finish(std::string& out) {
  if (pendingCr_) out.push_back('\r');
  pendingCr_ = false;
}

}  // namespace cvd::tftp
