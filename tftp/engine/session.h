// Transfer sessions: one thread per accepted request, with a UDP socket of its own, running
// the lock-step exchange of DATA and ACK packets with the client.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tftp/engine/netascii.h"
#include "tftp/engine/session_slot.h"
#include "tftp/engine/upload_file.h"

namespace cvd::tftp {

class CSessionThread;

// Where a session reports to: the server's own thread, by posted messages.
class SessionOwner {
 public:
  virtual ~SessionOwner() = default;
  // A byte count: a delta when the slot's transferSize is not 0, else the total so far.
  virtual void PostSessionProgress(CSessionThread* thread, int64_t count) = 0;
  // Posted exactly once, as the thread's last message.
  virtual void PostSessionDone(CSessionThread* thread) = 0;
};

struct SessionSetup {
  SessionOwner* owner = nullptr;
  SessionSlot* slot = nullptr;
  std::string folder;  // the session's own copy, taken when it starts
};

class CSessionThread {
 public:
  explicit CSessionThread(SessionSetup setup);
  virtual ~CSessionThread();
  CSessionThread(const CSessionThread&) = delete;
  CSessionThread& operator=(const CSessionThread&) = delete;

  // Starts the thread; throws std::system_error when it cannot be created.
  void Start();
  // Waits until the thread has ended.
  void Join();
  // Cuts the session off (the server shuts down): its wait ends at once and it fails.
  void Interrupt();

 protected:
  enum class Wait { kReply, kTimeout, kFailed };
  // Time-outs in a row after which a transfer gives up.
  static constexpr int kMaxTimeouts = 4;

  virtual void Run() = 0;
  // Releases what the session holds; runs on every way out of Run.
  virtual void ExitInstance();

  bool CreateSocket();
  // Receives the next datagram from the peer into buffer, waiting until the slot's timeout
  // has passed since the last send (a datagram the session ignores does not prolong the
  // wait); datagrams from any other address or port never reach the session. length is the
  // datagram's full length, which may exceed capacity.
  Wait ReceiveReply(uint8_t* buffer, std::size_t capacity, std::size_t& length);
  bool SendToPeer(const uint8_t* packet, std::size_t length);
  // Tells the client that the session ends unfinished, so that it need not wait out its
  // time-outs.
  void SendError(int code, const char* text);
  // The same for a reply that does not fit the exchange; an ERROR from the client is not
  // answered.
  void RefuseReply(const uint8_t* reply, std::size_t length);
  void PostProgress(int64_t count);

  SessionSetup setup_;
  SessionSlot& slot_;
  int socket_ = -1;
  int file_ = -1;

 private:
  void Main();
  bool Interrupted();
  std::mutex socketMutex_;  // the socket against Interrupt from the server's thread
  bool interrupted_ = false;
  std::chrono::steady_clock::time_point replyDeadline_;
  std::thread thread_;
};

// Sends a file to a client that asked to read it.
class CRRQSession : public CSessionThread {
 public:
  // packet holds the OACK (if any) at its start; it grows to blockSize + 4 bytes. file is the
  // descriptor opened when the request was checked; the session owns it.
  CRRQSession(SessionSetup setup, std::vector<uint8_t> packet, int file);

 protected:
  void Run() override;

 private:
  bool SendNextBlock();
  bool SendCurrentBlock();
  // Fills up to count bytes of what the file yields in the session's mode; -1 on failure.
  long ReadData(uint8_t* out, std::size_t count);

  int phase_ = 0;
  std::vector<uint8_t> packet_;
  int32_t lastLength_ = 0;
  int64_t total_ = 0;
  int32_t block_ = 0;
  NetasciiEncoder encoder_;
  std::vector<uint8_t> fileBuffer_;
  std::size_t fileBufferStart_ = 0;
  bool fileEnded_ = false;
};

// Receives a file from a client that asked to write it.
class CWRQSession : public CSessionThread {
 public:
  // upload is the temporary file made when the request was checked.
  CWRQSession(SessionSetup setup, const uint8_t* optionAck, std::size_t optionAckLength,
              UploadFile upload);

 protected:
  void Run() override;
  // An upload that did not complete leaves no trace.
  void ExitInstance() override;

 private:
  bool SendAck(int32_t block);
  // Stores data; on failure the client has been sent the ERROR.
  bool WriteData(const uint8_t* data, std::size_t length, bool last);
  // Gives the whole file its name; on failure the client has been sent the ERROR.
  bool Finish();

  UploadFile upload_;
  uint8_t optionAck_[516] = {};
  std::vector<uint8_t> receiveBuffer_;
  int32_t lastLength_ = 0;
  int64_t total_ = 0;
  int32_t expected_ = 1;
  NetasciiDecoder decoder_;
  std::string pending_;  // received data not yet written to the file
};

}  // namespace cvd::tftp
