/*
 * Decodes request datagrams and writes the OACK and ERROR packets that answer them. ParseRequest
 * reads the file name and mode and finds the offset of the options; BuildOptionAck scans on from
 * there, storing values in the session slot as it writes the reply. Texts are read in place
 * through TextAt, which relies on the zero bytes kept behind the received ones. Both reply
 * builders clear the whole output buffer before filling it.
 */
#include "tftp/engine/packet.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace cvd::tftp {

namespace {

constexpr const char* kErrorTexts[] = {
    "Not defined", "File not found",    "Access violation",
    "Disk full",   "Illegal Operation", "Unknown transfer id",
    "File Exists", "Unknown user",      "Option request refused",
};

constexpr std::size_t kMaxFileNameLength = 255;

// Appends zero-terminated name and value pairs after the two opcode bytes, so a length of 2 means
// that no option was accepted. A blksize of 1024 alone gives 2 + 8 + 5 = 15 bytes.
class OackWriter {
 public:
  explicit OackWriter(uint8_t* out) : out_(out) {
    std::memset(out_, 0, kRequestBufferSize);
    out_[1] = kOack;
  }
  void Append(const char* name, long long value) {
    AppendText(name);
    AppendText(std::to_string(value).c_str());
  }
  int length() const { return static_cast<int>(length_); }
  bool empty() const { return length_ == 2; }

 private:
  void AppendText(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    if (length_ + n > kRequestBufferSize) return;  // cannot happen with one entry per option
    std::memcpy(out_ + length_, text, n);
    length_ += n;
  }
  uint8_t* out_;
  std::size_t length_ = 2;
};

}  // namespace

const char* ErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) return kErrorTexts[0];
  return kErrorTexts[code];
}

RequestDatagram::RequestDatagram(const uint8_t* bytes, std::size_t length)
    : length_(std::min(length, kRequestBufferSize)) {
  // The copy never reaches the two spare bytes of bytes_, so zeros follow even a full datagram.
  std::memcpy(bytes_, bytes, length_);
}

uint16_t RequestDatagram::opcode() const {
  return static_cast<uint16_t>(bytes_[0] << 8 | bytes_[1]);
}

const char* RequestDatagram::TextAt(std::size_t position) const {
  if (position >= length_) return reinterpret_cast<const char*>(bytes_ + length_);
  return reinterpret_cast<const char*>(bytes_ + position);
}

ParsedRequest ParseRequest(const RequestDatagram& request) {
  ParsedRequest parsed;
  const char* name = request.TextAt(2);
  std::size_t nameLength = std::strlen(name);
  // An empty name shares the result of one over the limit.
  if (nameLength == 0 || nameLength > kMaxFileNameLength) {
    parsed.check = RequestCheck::kFilenameTooLong;
    return parsed;
  }
  parsed.fileName.assign(name, nameLength);
  std::size_t modeStart = 2 + nameLength + 1;
  // At least two bytes must remain for the mode: with the name "a" modeStart is 4, and a request
  // of 5 bytes is refused.
  if (modeStart + 1 >= request.length()) {
    parsed.check = RequestCheck::kInvalidFormat;
    return parsed;
  }
  std::string mode = request.TextAt(modeStart);
  // Skips the mode's terminator: for "a" and "octet" the options start at 4 + 5 + 1 = 10.
  parsed.optionsStart = modeStart + mode.size() + 1;
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (mode == "netascii") {
    parsed.mode = kNetascii;
  } else if (mode == "octet") {
    parsed.mode = kOctet;
  } else {
    parsed.check = RequestCheck::kModeNotSupported;
  }
  return parsed;
}

int BuildOptionAck(SessionSlot& slot, const RequestDatagram& request, std::size_t optionsStart,
                   int requestType, uint8_t* out) {
  OackWriter oack(out);
  bool seenBlockSize = false, seenTimeout = false, seenTransferSize = false;
  const std::size_t end = request.length();
  std::size_t p = optionsStart;
  // Unknown texts are stepped over byte by byte, so a known name is also found at the end of
  // a longer one.
  while (p + 1 < end) {
    const char* text = request.TextAt(p);
    // Option names are case-insensitive (RFC 2347).
    bool isBlockSize = strcasecmp(text, "blksize") == 0;
    bool isTimeout = strcasecmp(text, "timeout") == 0;
    bool isTransferSize = strcasecmp(text, "tsize") == 0;
    if (!isBlockSize && !isTimeout && !isTransferSize) {
      ++p;
      continue;
    }
    std::size_t valueStart = p + std::strlen(text) + 1;
    // A blksize with fewer than two bytes left for its value ends the scan. For the other options
    // a missing value reads as empty text, which converts to 0.
    if (isBlockSize && valueStart + 1 >= end) break;
    const char* value = request.TextAt(valueStart);
    p = valueStart + std::strlen(value) + 1;
    if (isBlockSize && !std::exchange(seenBlockSize, true)) {
      slot.blockSize = std::atoi(value);
      // A value out of range does not refuse the request: the default applies and the option is
      // left out of the OACK, so the client is not told that its value was accepted.
      if (slot.blockSize > kMaxBlockSize || slot.blockSize < kMinBlockSize) {
        slot.blockSize = kDefaultBlockSize;
      } else {
        oack.Append("blksize", slot.blockSize);
      }
    } else if (isTimeout && !std::exchange(seenTimeout, true)) {
      slot.timeout = std::atoi(value);
      if (slot.timeout > 255 || slot.timeout < 1) {
        slot.timeout = kDefaultTimeout;
      } else {
        oack.Append("timeout", slot.timeout);
      }
    } else if (isTransferSize && !std::exchange(seenTransferSize, true)) {
      // For a read the caller has already stored the file's length, which is what the OACK
      // reports; for a write the client's own figure is stored and echoed.
      if (requestType == kWriteRequest) slot.transferSize = std::atoll(value);
      oack.Append("tsize", slot.transferSize);
    }
  }
  return oack.empty() ? 0 : oack.length();
}

std::size_t BuildErrorPacket(int code, const std::string& message, uint8_t* out) {
  // Opcode, code and closing zero take 5 bytes, so a message is cut at 511. The memset below
  // supplies the terminator.
  std::size_t textLength = std::min(message.size(), kRequestBufferSize - 5);
  std::memset(out, 0, kRequestBufferSize);
  out[1] = kError;
  out[2] = static_cast<uint8_t>(code >> 8);
  out[3] = static_cast<uint8_t>(code);
  std::memcpy(out + 4, message.data(), textLength);
  return 5 + textLength;
}

}  // namespace cvd::tftp
