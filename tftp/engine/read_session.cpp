#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tftp/engine/packet.h"
#include "tftp/engine/session.h"

namespace cvd::tftp {

namespace {
constexpr std::size_t kFileChunk = 64 * 1024;
}  // namespace

CRRQSession::CRRQSession(SessionSetup setup, std::vector<uint8_t> packet, int file)
    : CSessionThread(std::move(setup)), packet_(std::move(packet)) {
  packet_.resize(std::max<std::size_t>(packet_.size(), slot_.blockSize + 4));
  file_ = file;
}

long CRRQSession::ReadData(uint8_t* out, std::size_t count) {
  // The file is read ahead in large chunks: one read per block would cost a system call
  // for every packet.
  std::size_t n = 0;
  while (n < count) {
    if (fileBufferStart_ == fileBuffer_.size() && !fileEnded_) {
      fileBuffer_.resize(kFileChunk);
      ssize_t got = read(file_, fileBuffer_.data(), kFileChunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      fileBuffer_.resize(static_cast<std::size_t>(got));
      fileBufferStart_ = 0;
      fileEnded_ = got == 0;
    }
    const uint8_t* in = fileBuffer_.data() + fileBufferStart_;
    const uint8_t* end = fileBuffer_.data() + fileBuffer_.size();
    if (slot_.mode == kOctet) {
      std::size_t take = std::min<std::size_t>(count - n, static_cast<std::size_t>(end - in));
      std::memcpy(out + n, in, take);
      n += take;
      fileBufferStart_ += take;
    } else {
      const uint8_t* begin = in;
      n += encoder_.Encode(in, end, out + n, count - n);
      fileBufferStart_ += static_cast<std::size_t>(in - begin);
    }
    if (fileEnded_ && !encoder_.HasPending()) break;
  }
  return static_cast<long>(n);
}

bool CRRQSession::SendNextBlock() {
  // Block numbers are 16 bits; the request was refused when the file's length needed more,
  // but netascii lines or a growing file can still run past the last number.
  if (block_ == kMaxBlockNumber) {
    SendError(0, kErrFileTooLarge);
    return false;
  }
  ++block_;
  long n = ReadData(packet_.data() + 4, static_cast<std::size_t>(slot_.blockSize));
  if (n < 0) {
    SendError(0, "File could not be read");
    return false;
  }
  lastLength_ = static_cast<int32_t>(n);
  phase_ = 2;
  return SendCurrentBlock();
}

bool CRRQSession::SendCurrentBlock() {
  packet_[0] = 0;
  packet_[1] = kData;
  packet_[2] = static_cast<uint8_t>(block_ >> 8);
  packet_[3] = static_cast<uint8_t>(block_);
  return SendToPeer(packet_.data(), 4 + static_cast<std::size_t>(lastLength_));
}

void CRRQSession::Run() {
  if (!CreateSocket()) return;
  if (slot_.optionAckLength > 0) {
    if (!SendToPeer(packet_.data(), static_cast<std::size_t>(slot_.optionAckLength))) return;
    phase_ = 1;
  }
  const int64_t step = slot_.transferSize / 100;
  int64_t reported = 0;
  int timeouts = 0;
  uint8_t reply[16];
  while (timeouts < kMaxTimeouts) {
    if (phase_ == 0) {
      if (!SendNextBlock()) return;
      continue;
    }
    std::size_t length = 0;
    Wait wait = ReceiveReply(reply, sizeof reply, length);
    if (wait == Wait::kFailed) return;
    if (wait == Wait::kTimeout) {
      bool resent =
          slot_.optionAckLength > 0
              ? SendToPeer(packet_.data(), static_cast<std::size_t>(slot_.optionAckLength))
              : SendCurrentBlock();
      if (!resent) return;
      ++timeouts;
      continue;
    }
    const bool isAck = length == 4 && reply[0] == 0 && reply[1] == kAck;
    const int32_t acked = isAck ? reply[2] << 8 | reply[3] : -1;
    // A duplicate ACK of the previous block is ignored: answering it with the current block
    // again would send every later block twice. The block is resent on its time-out only.
    if (phase_ == 2 && acked == block_ - 1) continue;
    timeouts = 0;
    slot_.optionAckLength = 0;
    if (acked != (phase_ == 1 ? 0 : block_)) {
      RefuseReply(reply, length);
      return;
    }
    if (phase_ == 1) {
      if (!SendNextBlock()) return;
      continue;
    }
    total_ += lastLength_;
    // The transfer ends with the acknowledgement of a short block, the empty one included,
    // so success is never reported before the client has the whole file.
    if (lastLength_ < slot_.blockSize) {
      PostProgress(total_ - reported);
      slot_.result = 1;
      return;
    }
    if (total_ >= reported + step) {
      PostProgress(total_ - reported);
      reported = total_;
    }
    if (!SendNextBlock()) return;
  }
}

}  // namespace cvd::tftp
