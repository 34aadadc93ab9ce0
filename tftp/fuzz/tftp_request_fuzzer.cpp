// Fuzz target of the TFTP server's request reader: the input is a datagram on the server port,
// taken the way the server takes a read or write request: opcode, file name, mode, the name's
// check against the served folder and its log form, then the options and their OACK.
#include <cstddef>
#include <cstdint>

#include "tftp/engine/folder_file.h"
#include "tftp/engine/log_line.h"
#include "tftp/engine/packet.h"
#include "tftp/engine/session_slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvd::tftp;
  if (size < 4 || size > kRequestBufferSize) return 0;  // the server drops these unread
  RequestDatagram request(data, size);
  const int requestType = request.opcode();
  if (requestType != kRrq && requestType != kWrq) return 0;
  ParsedRequest parsed = ParseRequest(request);
  if (parsed.check != RequestCheck::kOk) return 0;
  NameStaysInFolder(parsed.fileName);
  EscapeForLog(parsed.fileName);
  SessionSlot slot;
  slot.blockSize = kDefaultBlockSize;
  slot.timeout = kDefaultTimeout;
  std::uint8_t oack[kRequestBufferSize];
  const int length = BuildOptionAck(slot, request, parsed.optionsStart, requestType, oack);
  if (length < 0 || static_cast<std::size_t>(length) > kRequestBufferSize) __builtin_trap();
  if (slot.blockSize < kMinBlockSize || slot.blockSize > kMaxBlockSize) __builtin_trap();
  if (slot.timeout < 1 || slot.timeout > 255) __builtin_trap();
  return 0;
}
