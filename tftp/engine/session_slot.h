// One entry of the server's session table, and the table's size.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace cvd::tftp {

class CSessionThread;

inline constexpr int kMaxSessions = 100;
inline constexpr int kDefaultBlockSize = 512;
inline constexpr int kMinBlockSize = 512;
inline constexpr int kMaxBlockSize = 8192;
inline constexpr int kDefaultTimeout = 10;

enum RequestType : int32_t { kReadRequest = 1, kWriteRequest = 2 };
enum TransferMode : int32_t { kNetascii = 0, kOctet = 1 };
enum SlotState : int32_t { kSlotFree = 0, kSlotActive = 2 };
enum Direction : int32_t { kServerSends = 1, kServerReceives = 2 };

struct SessionSlot {
  CSessionThread* thread = nullptr;
  int32_t state = kSlotFree;
  int32_t requestType = 0;
  char fileName[264] = {};
  int32_t mode = 0;
  int32_t blockSize = 0;
  int32_t timeout = 0;
  // Bytes: the file's length for a read, the client's "tsize" for a write, else 0.
  int64_t transferSize = 0;
  // Length of the OACK the session sends first; the session sets it to 0 at the first reply.
  int32_t optionAckLength = 0;
  sockaddr_in peer = {};
  int32_t result = 0;  // 1 once the transfer completed
  int32_t direction = 0;
};

}  // namespace cvd::tftp
