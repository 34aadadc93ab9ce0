// TFTP packet formats: opcodes, error codes, the request's fields, ERROR packets and the
// option acknowledgement built from a request's options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tftp/engine/session_slot.h"

namespace cvd::tftp {

enum Opcode : uint16_t { kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5, kOack = 6 };

// Requests and the server's own packets never exceed this many bytes.
inline constexpr std::size_t kRequestBufferSize = 516;

inline constexpr char kErrMaxSessions[] = "Max sessions reached";
inline constexpr char kErrFilenameTooLong[] = "Filename too long";
inline constexpr char kErrCouldNotOpen[] = "File could not be opened";
inline constexpr char kErrFileNotFound[] = "File not found";
inline constexpr char kErrAccessViolation[] = "Access violation";
inline constexpr char kErrIllegalOperation[] = "Illegal Operation";
inline constexpr char kErrFileExists[] = "File Exists";
inline constexpr char kErrFileTooLarge[] = "File too large";

// Block numbers are 16 bits: a transfer carries at most this many DATA blocks.
inline constexpr int32_t kMaxBlockNumber = 65535;

// The error text table, by code 0 to 8 ("Not defined" for codes outside it).
const char* ErrorText(int code);

// A received request datagram, read as if one more zero byte followed it, so that no text
// field runs past the received bytes.
class RequestDatagram {
 public:
  RequestDatagram(const uint8_t* bytes, std::size_t length);
  std::size_t length() const { return length_; }
  uint16_t opcode() const;
  // The zero-terminated text at a position; empty past the datagram's end.
  const char* TextAt(std::size_t position) const;

 private:
  uint8_t bytes_[kRequestBufferSize + 2] = {};
  std::size_t length_;
};

enum class RequestCheck { kOk, kFilenameTooLong, kInvalidFormat, kModeNotSupported };

struct ParsedRequest {
  RequestCheck check = RequestCheck::kOk;
  std::string fileName;
  int32_t mode = kOctet;
  std::size_t optionsStart = 0;
};

// Reads the file name and the mode of an RRQ or WRQ, and where its options start.
ParsedRequest ParseRequest(const RequestDatagram& request);

// Builds the OACK for the request's options into out (kRequestBufferSize bytes), sets the
// slot's blockSize, timeout and (for writes) transferSize from them, and returns the OACK's
// length, 0 when nothing is acknowledged. Each option counts once: later repeats are skipped.
int BuildOptionAck(SessionSlot& slot, const RequestDatagram& request, std::size_t optionsStart,
                   int requestType, uint8_t* out);

// Builds an ERROR packet into out (kRequestBufferSize bytes) and returns its length.
std::size_t BuildErrorPacket(int code, const std::string& message, uint8_t* out);

}  // namespace cvd::tftp
