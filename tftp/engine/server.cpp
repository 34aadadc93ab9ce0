/*
 * Runs a TFTP server on one thread, which polls an eventfd and the UDP socket and starts a session
 * thread for each transfer it accepts. Other threads hand it work through Post or
 * RunOnServerThread; the settings alone are shared under a mutex of their own. A request goes from
 * OnServerReceive to HandleRequest, which fills a free slot, opens the file and answers the
 * options, and then to Launch. The end of a session comes back through PostSessionDone, and
 * OnSessionDone then joins the thread, logs the outcome and frees the slot.
 */
#include "tftp/engine/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

#include "tftp/engine/folder_file.h"
#include "tftp/engine/log_line.h"

namespace cvd::tftp {

namespace {

std::string Dotted(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// Address and port together identify a peer, so two clients on one host stay distinct.
bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

const char* RequestWord(int requestType) { return requestType == kWriteRequest ? "Write" : "Read"; }

// Adds 1 to the eventfd's counter, which makes it readable and wakes poll(). Signals add up, so
// one wake-up may stand for several tasks.
void Signal(int eventFd) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(eventFd, &one, sizeof one);
}

}  // namespace

TftpServer::TftpServer(ServerSettings settings, ServerEvents events, ServerEndpoint endpoint)
    : events_(std::move(events)), endpoint_(endpoint), settings_(std::move(settings)) {
  // Created before the thread, because Loop() polls it from its first pass.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Loop(); });
}

TftpServer::~TftpServer() {
  // Going through the queue also wakes poll(), which waits without a time limit. Loop() finishes
  // the batch of tasks it has taken before it sees the flag.
  Post([this] { stopping_ = true; });
  thread_.join();
  // Sessions still running are cut off.
  for (auto& session : sessions_) {
    // Every session is interrupted before the first is joined, so they wind down side by side and
    // not one after another.
    if (session) session->Interrupt();
  }
  for (auto& session : sessions_) {
    if (session) session->Join();
    session.reset();
  }
  if (socket_ >= 0) close(socket_);
  // Closed after the joins, since a session may post, and so signal this descriptor, until its
  // thread has ended.
  close(wakeFd_);
}

void TftpServer::Post(std::function<void()> task) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(task));
  }
  // Signalled after the push, so the wake-up finds the task in the queue.
  Signal(wakeFd_);
}

// Returns only when the task has run, so tasks may capture the caller's locals by reference. On
// the server thread itself, for instance in an event callback, the task runs at once: waiting
// there would block the one thread that empties the queue.
void TftpServer::RunOnServerThread(const std::function<void()>& task) {
  if (std::this_thread::get_id() == thread_.get_id()) {
    task();
    return;
  }
  std::promise<void> done;
  Post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

void TftpServer::Loop() {
  while (!stopping_) {
    // The socket entry is passed to poll() only while a socket is open; otherwise the loop waits
    // for tasks alone.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socket_, POLLIN, 0}};
    if (poll(fds, socket_ >= 0 ? 2 : 1, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      // Resets the counter to 0 before the queue is taken. A task posted after the swap signals
      // again, so it is picked up in the next round.
      [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(queueMutex_);
        // The tasks run outside the lock, so a task can itself post another without deadlock.
        tasks.swap(queue_);
      }
      for (auto& task : tasks) task();
    }
    // One datagram per wake-up; a task above may have closed or replaced the socket.
    if (socket_ >= 0 && fds[1].fd == socket_ && (fds[1].revents & POLLIN)) OnServerReceive();
  }
}

bool TftpServer::StartServer(std::string* failure) {
  bool running = false;
  RunOnServerThread([&] {
    // With a socket already open the call changes nothing and reports true.
    if (socket_ < 0) {
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_port = htons(endpoint_.port);
      // The address is used as stored and must already be in network byte order, unlike the port,
      // which is converted here.
      local.sin_addr.s_addr = endpoint_.address;
      if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        socket_ = fd;
      } else {
        // errno is read before close() can overwrite it.
        if (failure) *failure = std::strerror(errno);
        if (fd >= 0) close(fd);
      }
    }
    running = socket_ >= 0;
  });
  return running;
}

// An open socket keeps its port; the new one applies the next time StartServer binds.
void TftpServer::SetPort(uint16_t port) {
  RunOnServerThread([&] { endpoint_.port = port; });
}

// Ends the receiving of requests only: no session is interrupted here, and running transfers go
// on.
void TftpServer::StopServer() {
  RunOnServerThread([this] {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
  });
}

bool TftpServer::OnToggleServer() {
  if (IsRunning()) {
    StopServer();
    return false;
  }
  return StartServer();
}

bool TftpServer::IsRunning() {
  bool running = false;
  RunOnServerThread([&] { running = socket_ >= 0; });
  return running;
}

// HandleRequest copies the settings under the same lock, so one request works with a single
// consistent set even if this is called meanwhile.
void TftpServer::SetSettings(ServerSettings settings) {
  std::lock_guard lock(settingsMutex_);
  settings_ = std::move(settings);
}

// Copied on the server thread, so no slot is being set up or freed at that moment.
std::array<SessionSlot, kMaxSessions> TftpServer::Slots() {
  std::array<SessionSlot, kMaxSessions> copy;
  RunOnServerThread([&] { copy = slots_; });
  return copy;
}

void TftpServer::Log(const std::string& text) {
  if (events_.log) events_.log(text);
}

void TftpServer::OnServerReceive() {
  uint8_t buffer[kRequestBufferSize] = {};
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  // MSG_TRUNC makes recvfrom return the datagram's real length. A packet of 600 bytes yields 600
  // and is dropped below; without the flag it would look like a complete one of 516.
  ssize_t length = recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC,
                            reinterpret_cast<sockaddr*>(&peer), &peerLength);
  if (length < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    // A failed receive loses one datagram; the server keeps serving.
    Log(std::string("Receive error on server socket, packet dropped: ") + std::strerror(errno));
    return;
  }
  if (static_cast<std::size_t>(length) > kRequestBufferSize) {
    Log("Packet of " + std::to_string(length) + " bytes from " + Dotted(peer) +
        " dropped, longer than " + std::to_string(kRequestBufferSize));
    return;
  }
  if (length == 0) {
    if (events_.notice) events_.notice("Server Error", "Remote end closed connection.");
    return;
  }
  // Packets this short are ignored without an ERROR reply.
  if (length < 4 || peer.sin_family != AF_INET) return;
  for (const SessionSlot& slot : slots_) {
    // A client whose first answer is late sends its request again; without this test the repeat
    // would take a second slot.
    if (slot.state == kSlotActive && SamePeer(slot.peer, peer)) return;  // a repeated request
  }
  RequestDatagram request(buffer, static_cast<std::size_t>(length));
  const uint16_t opcode = request.opcode();
  if (opcode == kRrq || opcode == kWrq) {
    HandleRequest(request, peer);
    return;
  }
  SendErrorPacket(4, peer, kErrIllegalOperation);
  Log("Invalid packet received from " + Dotted(peer) + ", opcode " + std::to_string(opcode));
}

void TftpServer::Refuse(int code, const std::string& text, const std::string& reason,
                        int requestType, const sockaddr_in& peer) {
  SendErrorPacket(code, peer, text);
  Log(std::string(RequestWord(requestType)) + " request from " + Dotted(peer) + " refused, " +
      reason);
}

// Takes a request through its checks in order: free slot, format, name, file, options, size. The
// slot is filled in place but becomes active only in Launch, so giving up at any step needs no
// more than a reset of the slot.
void TftpServer::HandleRequest(const RequestDatagram& request, const sockaddr_in& peer) {
  const int requestType = request.opcode();
  auto free = std::find_if(slots_.begin(), slots_.end(),
                           [](const SessionSlot& s) { return s.state == kSlotFree; });
  if (free == slots_.end()) {
    Refuse(0, kErrMaxSessions, "max sessions reached", requestType, peer);
    return;
  }
  const int index = static_cast<int>(free - slots_.begin());
  SessionSlot& slot = *free;
  slot = SessionSlot{};
  slot.peer = peer;
  slot.blockSize = kDefaultBlockSize;
  slot.timeout = kDefaultTimeout;
  // Resets the slot and answers the client. It does not touch the file descriptor, so a refusal
  // after a successful open for reading has to close that first.
  auto refuse = [&](int code, const std::string& text, const std::string& reason) {
    slot = SessionSlot{};
    Refuse(code, text, reason, requestType, peer);
  };

  ParsedRequest parsed = ParseRequest(request);
  switch (parsed.check) {
    case RequestCheck::kFilenameTooLong:
      return refuse(0, kErrFilenameTooLong, "filename too long");
    case RequestCheck::kInvalidFormat:
      return refuse(4, kErrIllegalOperation, "invalid packet format");
    case RequestCheck::kModeNotSupported:
      return refuse(4, kErrIllegalOperation, "'mail' mode not supported");
    case RequestCheck::kOk:
      break;
  }
  // ParseRequest limits the name to 255 bytes, so at most 256 are copied, terminator included.
  std::memcpy(slot.fileName, parsed.fileName.c_str(), parsed.fileName.size() + 1);
  slot.mode = parsed.mode;

  ServerSettings settings;
  {
    std::lock_guard lock(settingsMutex_);
    settings = settings_;
  }
  if (!NameStaysInFolder(parsed.fileName))
    return refuse(2, kErrAccessViolation, kErrAccessViolation);

  UploadFile upload;
  int file = -1;
  if (requestType == kWriteRequest) {
    upload = UploadFile::Prepare(settings.inpath, parsed.fileName, settings.overwriteincoming != 0);
    if (upload.failure() == OpenFailure::kExists) return refuse(6, kErrFileExists, kErrFileExists);
    if (upload.failure() == OpenFailure::kOutsideFolder)
      return refuse(2, kErrAccessViolation, kErrAccessViolation);
    // A file another session is writing cannot be opened, as with an exclusive share mode.
    const bool busy = std::any_of(uploadKeys_.begin(), uploadKeys_.end(),
                                  [&](const auto& key) { return key == upload.key(); });
    if (upload.failure() != OpenFailure::kNone || busy)
      return refuse(0, kErrCouldNotOpen, kErrCouldNotOpen);
  } else {
    OpenedFile opened = OpenInFolder(settings.outpath, parsed.fileName, O_RDONLY);
    if (opened.failure == OpenFailure::kNotFound)
      return refuse(1, kErrFileNotFound, kErrFileNotFound);
    if (opened.failure == OpenFailure::kAccessDenied ||
        opened.failure == OpenFailure::kOutsideFolder)
      return refuse(2, kErrAccessViolation, kErrAccessViolation);
    // What is left here, such as a missing folder or something that is not a regular file, is
    // answered with code 0.
    if (opened.fd < 0) return refuse(0, kErrCouldNotOpen, kErrCouldNotOpen);
    // The session sends what this descriptor reads, so the length below is the one it sends.
    file = opened.fd;
    struct stat info {};
    fstat(file, &info);
    // Has to be set before BuildOptionAck, which reports it as tsize for a read.
    slot.transferSize = info.st_size;
  }
  slot.requestType = requestType;
  // The OACK stays in sendBuffer_ until a session takes it over. A refusal below overwrites it
  // with an ERROR packet, and then no session starts.
  const int oackLength =
      BuildOptionAck(slot, request, parsed.optionsStart, requestType, sendBuffer_);
  // A transfer ends with a block shorter than the block size, so a file of n bytes takes
  // n / blockSize + 1 blocks; more than the 16-bit block numbers can count is refused now,
  // not after the client has waited through most of it.
  if (slot.transferSize > 0 && slot.transferSize / slot.blockSize + 1 > kMaxBlockNumber) {
    // With blocks of 512 bytes, a file of 33553919 bytes takes 65535 blocks and passes; one byte
    // more makes it 65536 and ends here. For an upload the size is the one the client gave in
    // tsize.
    if (file >= 0) close(file);
    return refuse(0, kErrFileTooLarge, kErrFileTooLarge);
  }
  // The temporary file is made last, so that no refusal leaves one behind.
  if (requestType == kWriteRequest && !upload.Create())
    return refuse(0, kErrCouldNotOpen, kErrCouldNotOpen);
  if (requestType == kReadRequest) {
    StartReadSession(index, oackLength, settings, file);
  } else {
    StartWriteSession(index, oackLength, settings, std::move(upload));
  }
}

void TftpServer::SendErrorPacket(int code, const sockaddr_in& peer, const std::string& message) {
  const std::size_t length = BuildErrorPacket(code, message, sendBuffer_);
  ssize_t sent = sendto(socket_, sendBuffer_, length, 0, reinterpret_cast<const sockaddr*>(&peer),
                        sizeof peer);
  // An ERROR that cannot be sent is lost; it is no reason to stop serving others.
  if (sent != static_cast<ssize_t>(length))
    Log("Socket error in server, ERROR packet to " + Dotted(peer) + " not sent");
}

void TftpServer::StartReadSession(int slotIndex, int oackLength, const ServerSettings& settings,
                                  int file) {
  SessionSlot& slot = slots_[slotIndex];
  // One buffer serves for the OACK and later for DATA packets with their 4-byte header, so it gets
  // the larger of the two sizes.
  std::vector<uint8_t> packet(std::max<std::size_t>(static_cast<std::size_t>(slot.blockSize) + 4,
                                                    static_cast<std::size_t>(oackLength)));
  std::memcpy(packet.data(), sendBuffer_, static_cast<std::size_t>(oackLength));
  slot.optionAckLength = oackLength;
  SessionSetup setup{this, &slot, settings.outpath};
  Launch(slotIndex, std::make_unique<CRRQSession>(std::move(setup), std::move(packet), file),
         kServerSends);
}

void TftpServer::StartWriteSession(int slotIndex, int oackLength, const ServerSettings& settings,
                                   UploadFile upload) {
  SessionSlot& slot = slots_[slotIndex];
  slot.optionAckLength = oackLength;
  SessionSetup setup{this, &slot, settings.inpath};
  // The key is taken before the upload is moved into the session.
  UploadKey key = upload.key();
  Launch(slotIndex,
         std::make_unique<CWRQSession>(std::move(setup), sendBuffer_,
                                       static_cast<std::size_t>(oackLength), std::move(upload)),
         kServerReceives);
  // Launch resets the slot when no thread could be started, so a key is recorded only for an
  // upload that is running. It bars a second upload with the same key until OnSessionDone clears
  // it.
  if (slot.state == kSlotActive) uploadKeys_[slotIndex] = std::move(key);
}

void TftpServer::Launch(int slotIndex, std::unique_ptr<CSessionThread> session, int direction) {
  SessionSlot& slot = slots_[slotIndex];
  slot.thread = session.get();
  slot.result = 0;
  // The slot is complete before Start(), because the session thread works on it from then on.
  slot.state = kSlotActive;
  slot.direction = direction;
  try {
    session->Start();
  } catch (const std::exception&) {
    // No thread, no session: the client's request times out on its side.
    slot = SessionSlot{};
    return;
  }
  // Even a session that ends at once finds its entry here: its end is a queued task, which cannot
  // run before this function, itself on the server thread, has returned.
  sessions_[slotIndex] = std::move(session);
  if (events_.sessionStarted) events_.sessionStarted(slotIndex, slot, direction);
}

// Compares pointers without following them, so a message whose session has already left the table
// gives -1 and is dropped by the callers.
int TftpServer::SlotOf(CSessionThread* thread) const {
  if (!thread) return -1;
  for (int i = 0; i < kMaxSessions; ++i) {
    if (slots_[i].state == kSlotActive && slots_[i].thread == thread) return i;
  }
  return -1;
}

void TftpServer::OnSessionDone(CSessionThread* thread) {
  const int i = SlotOf(thread);
  if (i < 0) return;
  // The thread can still be running when its end is handled, so it is joined before the object is
  // destroyed and the result is read.
  sessions_[i]->Join();
  sessions_[i].reset();
  uploadKeys_[i].reset();
  const SessionSlot& slot = slots_[i];
  const bool sent = slot.direction == kServerSends;
  std::string line = std::string(sent ? "Send '" : "Receive '") + EscapeForLog(slot.fileName) +
                     "' (" + std::to_string(slot.transferSize) + " bytes) " +
                     (sent ? "to " : "from ") + Dotted(slot.peer) +
                     (slot.result == 1 ? " successful" : " failed");
  Log(line);
  // Called before the slot is reset, so a callback that asks for Slots() still finds the finished
  // transfer.
  if (events_.sessionEnded) events_.sessionEnded(i);
  slots_[i] = SessionSlot{};
}

void TftpServer::OnSessionProgress(CSessionThread* thread, int64_t count) {
  const int i = SlotOf(thread);
  if (i < 0) return;
  if (slots_[i].transferSize != 0) {
    // A read session posts the bytes acknowledged since its last report, so for a read the count
    // is an increment and not a total.
    if (events_.advanceProgress) events_.advanceProgress(i, count);
  } else if (events_.statusText) {
    events_.statusText(i, std::to_string(count) + " bytes");
  }
}

void TftpServer::PostSessionProgress(CSessionThread* thread, int64_t count) {
  // Looks the slot up on the server thread. Tasks keep their order, so progress posted before a
  // session's end is handled while the slot is still active.
  Post([this, thread, count] { OnSessionProgress(thread, count); });
}

void TftpServer::PostSessionDone(CSessionThread* thread) {
  Post([this, thread] { OnSessionDone(thread); });
}

}  // namespace cvd::tftp
