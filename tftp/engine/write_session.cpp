/*
 * Receives one uploaded file over UDP in lockstep. Run answers the request with the option
 * acknowledgement or ACK 0, then takes DATA blocks in order, passes them to WriteData, and
 * acknowledges each. The short block that ends the file is flushed and committed before its ACK.
 * Returning early leaves the result unset and the upload uncommitted, and ExitInstance discards
 * it.
 */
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

constexpr int64_t kProgressStepWithoutSize = 10240;
constexpr std::size_t kWriteChunk = 64 * 1024;

// Carries on after short writes and interruptions. A write of 0 bytes sets no errno, so it is
// reported as a full disk.
bool WriteAll(int fd, const uint8_t* data, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

CWRQSession::CWRQSession(SessionSetup setup, const uint8_t* optionAck, std::size_t optionAckLength,
                         UploadFile upload)
    : CSessionThread(std::move(setup)), upload_(std::move(upload)) {
  std::memcpy(optionAck_, optionAck, std::min(optionAckLength, sizeof optionAck_));
}

bool CWRQSession::SendAck(int32_t block) {
  // High byte first: block 300 is sent as 1, 44.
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
      WriteAll(upload_.fd(), reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
  pending_.clear();
  if (written) return true;
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
    SendError(3, ErrorText(3));
  } else {
    SendError(0, "File could not be written");
  }
  return false;
}

bool CWRQSession::Finish() {
  if (upload_.Commit()) return true;
  if (errno == EEXIST) {
    SendError(6, kErrFileExists);
  } else {
    SendError(0, "File could not be written");
  }
  return false;
}

// After a successful Commit the upload holds no temporary name or descriptor, so Discard leaves
// the finished file alone.
void CWRQSession::ExitInstance() {
  pending_.clear();
  upload_.Discard();
  CSessionThread::ExitInstance();
}

void CWRQSession::Run() {
  // Four bytes of opcode and block number come before the data.
  const std::size_t capacity = static_cast<std::size_t>(slot_.blockSize) + 4;
  receiveBuffer_.assign(capacity, 0);
  pending_.reserve(kWriteChunk + capacity);
  if (!CreateSocket()) return;
  expected_ = 1;
  auto sendFirstReply = [this] {
    return slot_.optionAckLength > 0
               ? SendToPeer(optionAck_, static_cast<std::size_t>(slot_.optionAckLength))
               : SendAck(expected_ - 1);
  };
  if (!sendFirstReply()) return;
  int64_t reported = 0;
  // A known size of 1,000,000 bytes gives a step of 10,000; below 100 bytes the step is 0 and each
  // block is reported.
  const int64_t step =
      slot_.transferSize != 0 ? slot_.transferSize / 100 : kProgressStepWithoutSize;
  // With a known size the bytes since the last report are posted, otherwise the running total.
  auto progressCount = [&] { return slot_.transferSize != 0 ? total_ - reported : total_; };
  int timeouts = 0;
  while (timeouts < kMaxTimeouts) {
    std::size_t length = 0;
    Wait wait = ReceiveReply(receiveBuffer_.data(), capacity, length);
    if (wait == Wait::kFailed) return;
    if (wait == Wait::kTimeout) {
      // Until the client's first datagram arrives, the option acknowledgement is repeated; later
      // it is the ACK of the last block taken.
      if (!(slot_.optionAckLength > 0 ? sendFirstReply() : SendAck(expected_ - 1))) return;
      ++timeouts;
      continue;
    }
    timeouts = 0;
    slot_.optionAckLength = 0;
    if (length < 4 || length > capacity || receiveBuffer_[0] != 0 || receiveBuffer_[1] != kData) {
      RefuseReply(receiveBuffer_.data(), std::min(length, capacity));
      return;
    }
    const int32_t block = receiveBuffer_[2] << 8 | receiveBuffer_[3];
    // A repeated block was already stored, so it is acknowledged again but not written twice.
    if (block != expected_) {
      if (!SendAck(expected_ - 1)) return;
      continue;
    }
    const auto n = static_cast<int32_t>(length - 4);
    // With 512-byte blocks, 511 bytes or fewer end the file, and 0 is valid.
    const bool last = n < slot_.blockSize;
    // Block numbers are 16 bits: a file that needs one more block cannot be received whole.
    if (!last && expected_ == kMaxBlockNumber) {
      SendError(0, kErrFileTooLarge);
      return;
    }
    if (!WriteData(receiveBuffer_.data() + 4, static_cast<std::size_t>(n), last)) return;
    // The last ACK goes out only once the file carries its name, so a client is never told
    // of success for a file that is not there.
    if (last && !Finish()) return;
    lastLength_ = n;
    total_ += n;
    ++expected_;
    if (total_ >= reported + step) {
      PostProgress(progressCount());
      reported = total_;
    }
    if (!SendAck(expected_ - 1)) return;
    if (last) {
      // Posts the remainder that did not fill a step.
      if (total_ != reported) PostProgress(progressCount());
      slot_.result = 1;
      return;
    }
  }
}

}  // namespace cvd::tftp
