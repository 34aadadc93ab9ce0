// The TFTP server's protocol core: the request socket, request checks with their ERROR
// packets and log lines, option negotiation, the table of 100 sessions, and the sessions'
// progress and completion. It runs on a thread of its own and reports through callbacks made
// on that thread, so a window or a console program can show what it does.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tftp/engine/packet.h"
#include "tftp/engine/session.h"
#include "tftp/engine/session_slot.h"
#include "tftp/engine/upload_file.h"

namespace cvd::tftp {

struct ServerSettings {
  std::string inpath;   // files written by clients
  std::string outpath;  // files read by clients
  int overwriteincoming = 1;
};

struct ServerEndpoint {
  uint16_t port = 69;
  in_addr_t address = INADDR_ANY;  // network byte order
};

// Called on the server's thread.
struct ServerEvents {
  std::function<void(const std::string& text)> log;
  // A message for the user, shown as a message box by a window.
  std::function<void(const std::string& title, const std::string& text)> notice;
  // A session starts in row i: image 1 sends a file, image 2 receives one.
  std::function<void(int row, const SessionSlot& slot, int image)> sessionStarted;
  // Progress of a session whose size is known: advance its bar by count bytes.
  std::function<void(int row, int64_t count)> advanceProgress;
  // Status text of a session whose size is unknown ("%Ld bytes").
  std::function<void(int row, const std::string& text)> statusText;
  // The session of row i has ended and its row is free again.
  std::function<void(int row)> sessionEnded;
};

class TftpServer : private SessionOwner {
 public:
  TftpServer(ServerSettings settings, ServerEvents events, ServerEndpoint endpoint = {});
  ~TftpServer() override;
  TftpServer(const TftpServer&) = delete;
  TftpServer& operator=(const TftpServer&) = delete;

  // Opens the request socket; false when it cannot be created or bound (the server stays
  // stopped), with the system's reason in `failure` when given. Sessions already running go
  // on when the server stops.
  bool StartServer(std::string* failure = nullptr);
  void StopServer();
  bool OnToggleServer();
  bool IsRunning();

  void SetSettings(ServerSettings settings);
  // The port the next start binds; a running server keeps its socket until it stops.
  void SetPort(uint16_t port);
  std::array<SessionSlot, kMaxSessions> Slots();

 private:
  // Runs a task on the server's thread and waits for it.
  void RunOnServerThread(const std::function<void()>& task);
  void Post(std::function<void()> task);
  void Loop();

  void OnServerReceive();
  void HandleRequest(const RequestDatagram& request, const sockaddr_in& peer);
  void Refuse(int code, const std::string& text, const std::string& reason, int requestType,
              const sockaddr_in& peer);
  void SendErrorPacket(int code, const sockaddr_in& peer, const std::string& message);
  void StartReadSession(int slotIndex, int oackLength, const ServerSettings& settings, int file);
  void StartWriteSession(int slotIndex, int oackLength, const ServerSettings& settings,
                         UploadFile upload);
  void Launch(int slotIndex, std::unique_ptr<CSessionThread> session, int direction);
  int SlotOf(CSessionThread* thread) const;
  void OnSessionDone(CSessionThread* thread);
  void OnSessionProgress(CSessionThread* thread, int64_t count);
  void Log(const std::string& text);

  void PostSessionProgress(CSessionThread* thread, int64_t count) override;
  void PostSessionDone(CSessionThread* thread) override;

  ServerEvents events_;
  ServerEndpoint endpoint_;
  std::mutex settingsMutex_;
  ServerSettings settings_;

  // Owned by the server's thread.
  int socket_ = -1;
  std::array<SessionSlot, kMaxSessions> slots_{};
  std::array<std::unique_ptr<CSessionThread>, kMaxSessions> sessions_;
  // The file each write session replaces: one file is never written by two sessions.
  std::array<std::optional<UploadKey>, kMaxSessions> uploadKeys_;
  uint8_t sendBuffer_[kRequestBufferSize] = {};

  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  int wakeFd_ = -1;  // eventfd: tasks are queued
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cvd::tftp
