#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tftp/engine/folder_file.h"
#include "tftp/engine/packet.h"
#include "tftp/engine/session.h"

namespace cvd::tftp {

namespace {

constexpr int kMaxTimeouts = 4;
constexpr int64_t kProgressStepWithoutSize = 10240;
constexpr std::size_t kWriteChunk = 64 * 1024;

bool WriteAll(int fd, const uint8_t* data, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

CWRQSession::CWRQSession(SessionSetup setup, const uint8_t* optionAck, std::size_t optionAckLength,
                         bool overwrite)
    : CSessionThread(std::move(setup)), overwrite_(overwrite) {
  std::memcpy(optionAck_, optionAck, std::min(optionAckLength, sizeof optionAck_));
}

bool CWRQSession::SendAck(int32_t block) {
  const uint8_t ack[4] = {0, kAck, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
  return SendToPeer(ack, sizeof ack);
}

bool CWRQSession::WriteData(const uint8_t* data, std::size_t length, bool last) {
  // Blocks are gathered and written in large pieces; the last block's ACK goes out only once
  // everything is on disk, so a client never sees success for data that could not be written.
  if (slot_.mode == kOctet) {
    pending_.append(reinterpret_cast<const char*>(data), length);
  } else {
    decoder_.Decode(data, length, pending_);
    if (last) decoder_.Finish(pending_);
  }
  if (!last && pending_.size() < kWriteChunk) return true;
  bool written =
      WriteAll(file_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
  pending_.clear();
  return written;
}

void CWRQSession::ExitInstance() {
  if (file_ >= 0 && !pending_.empty())
    WriteAll(file_, reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
  pending_.clear();
  CSessionThread::ExitInstance();
}

void CWRQSession::Run() {
  const std::size_t capacity = static_cast<std::size_t>(slot_.blockSize) + 4;
  receiveBuffer_.assign(capacity, 0);
  pending_.reserve(kWriteChunk + capacity);
  if (!CreateSocket()) return;
  file_ = OpenInFolder(setup_.folder, slot_.fileName,
                       overwrite_ ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY)
              .fd;
  if (file_ < 0) return;
  expected_ = 1;
  auto sendFirstReply = [this] {
    return slot_.optionAckLength > 0
               ? SendToPeer(optionAck_, static_cast<std::size_t>(slot_.optionAckLength))
               : SendAck(expected_ - 1);
  };
  if (!sendFirstReply()) return;
  int64_t reported = 0;
  const int64_t step =
      slot_.transferSize != 0 ? slot_.transferSize / 100 : kProgressStepWithoutSize;
  auto progressCount = [&] { return slot_.transferSize != 0 ? total_ - reported : total_; };
  int timeouts = 0;
  while (timeouts < kMaxTimeouts) {
    std::size_t length = 0;
    Wait wait = ReceiveReply(receiveBuffer_.data(), capacity, length);
    if (wait == Wait::kFailed) return;
    if (wait == Wait::kTimeout) {
      if (!(slot_.optionAckLength > 0 ? sendFirstReply() : SendAck(expected_ - 1))) return;
      ++timeouts;
      continue;
    }
    timeouts = 0;
    slot_.optionAckLength = 0;
    if (length < 4 || length > capacity) return;
    if (receiveBuffer_[0] != 0 || receiveBuffer_[1] != kData) return;
    const int32_t block = receiveBuffer_[2] << 8 | receiveBuffer_[3];
    if (block != expected_) {
      if (!SendAck(expected_ - 1)) return;
      continue;
    }
    const auto n = static_cast<int32_t>(length - 4);
    const bool last = n < slot_.blockSize;
    if (!WriteData(receiveBuffer_.data() + 4, static_cast<std::size_t>(n), last)) return;
    lastLength_ = n;
    total_ += n;
    ++expected_;
    if (total_ >= reported + step) {
      PostProgress(progressCount());
      reported = total_;
    }
    if (!SendAck(expected_ - 1)) return;
    if (last) {
      if (total_ != reported) PostProgress(progressCount());
      slot_.result = 1;
      return;
    }
  }
}

}  // namespace cvd::tftp
