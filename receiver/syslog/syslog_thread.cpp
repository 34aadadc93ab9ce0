/*
 * Receives syslog datagrams on a UDP socket and hands each one on as a queued action item. run()
 * opens the port, loads the address cache once and then waits in poll for a datagram or for the
 * wake event. Forwarded traps and overlong datagrams are counted and skipped; the others go to
 * processMsg, which names the sender, builds record and trap and offers the item to the queue.
 * Losses go to DropReport counters instead of one log line each. The address cache is filled
 * before the loop and read without a lock.
 */
#include "receiver/syslog/syslog_thread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "db/odbc/database.h"
#include "receiver/core/socket_drops.h"
#include "receiver/core/trap_datagram.h"
#include "receiver/syslog/syslog_event.h"

namespace cvd::receiver {

namespace {

constexpr auto kLoginTimeout = std::chrono::seconds(30);
constexpr std::size_t kSystemNameLength = 255;
constexpr std::size_t kAddressLength = 31;

}  // namespace

SyslogThread::SyslogThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
                           const PacingClock& clock, SenderNames::Resolver resolver)
    : WorkerThread("RxSysLog"),
      config_(config),
      log_(log),
      queue_(queue),
      clock_(clock),
      names_(std::move(resolver)),
      dropped_(log, kTagSysLogEvt, 160, "Dropped Trap...no buffers: %llu messages dropped.\n"),
      forwarded_(log, kTagSysLogEvt, 162, "Ignored traps forwarded by a receiver: %llu.\n"),
      tooLong_(log, kTagSysLogEvt, 164,
               "Dropped %llu syslog messages longer than 511 bytes.\n"),
      kernelDrops_(log, kTagSysLogEvt, 166,
                   "Dropped %llu syslog messages: the system's receive buffer of the syslog "
                   "port was full.\n"),
      wakeEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SyslogThread::~SyslogThread() {
  // The thread must end first, since it uses the socket and the wake event closed below. Joining
  // here, not in the base destructor, also keeps the overrides of run() and wake() in place while
  // it stops.
  stopAndJoin();
  closePort();
  if (wakeEvent_ >= 0) close(wakeEvent_);
}

void SyslogThread::wake() {
  if (wakeEvent_ < 0) return;
  // An eventfd takes exactly eight bytes. The added count is not read back, so the event stays
  // readable and a stop signalled before poll starts is still seen.
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wakeEvent_, &one, sizeof one);
}

int SyslogThread::openPort() {
  int port = SyslogPort(config_);
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // On this and the later failures the socket is left as it is; run() calls closePort(), which
  // copes with -1.
  if (socket_ < 0 || wakeEvent_ < 0) return kStatusUnavailable;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool valid = port > 0 && port <= 65535;
  if (valid && bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // The descriptor is captured by value, so closePort() has to remove this source before it
    // closes the socket.
    kernelDrops_.setSource([fd = socket_] { return KernelDrops(fd); });
    return kStatusSuccess;
  }
  // errno is looked at only when bind was really called; a port outside 1 to 65535 goes to the
  // other message.
  if (valid && errno == EADDRINUSE) {
    log_.write(LogWhen::Always, kTagSysLogEvt, 110, StringPrintf("Port %d already in use\n", port));
  } else {
    log_.write(LogWhen::Always, kTagSysLogEvt, 112,
               StringPrintf("The port %d could not be initialized\n", port));
  }
  return kStatusPortUnavailable;
}

void SyslogThread::closePort() {
  // The kernel's last drops are counted before the socket goes, and never read after.
  kernelDrops_.flush();
  kernelDrops_.setSource({});
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

void SyslogThread::loadAddressCache() {
  addressCache_.clear();
  try {
    db::Environment environment;
    db::Connection connection(environment, config_.dbName, kLoginTimeout);
    for (const db::Row& row :
         connection.query("SELECT System_Name, IP_Address FROM System_Table")) {
      // Rows go in at the front and computerName takes the first match, so of two rows with one
      // address the one read last wins.
      addressCache_.insert(addressCache_.begin(), {row.text(0).substr(0, kSystemNameLength),
                                                   row.text(1).substr(0, kAddressLength)});
    }
  } catch (const db::DbError& error) {
    // The thread goes on without the database; senders missing from the cache are then named by
    // lookup.
    log_.write(LogWhen::Always, kTagSysLogEvt, 130, "Init Db Failed\n");
    log_.write(LogWhen::Warning, kTagSysLogEvt, 131, StringPrintf("%s\n", error.what()));
  }
}

std::string SyslogThread::computerName(const std::string& address) {
  for (const SystemCacheEntry& entry : addressCache_) {
    if (strcasecmp(entry.ipAddress.c_str(), address.c_str()) == 0) return entry.systemName;
  }
  return names_.name(address);
}

int SyslogThread::processMsg(const std::string& senderAddress, char* text, std::size_t length) {
  if (text == nullptr) return kStatusUnavailable;
  // From here length excludes a terminating zero that the caller counted in.
  length = strnlen(text, length);
  std::replace(text, text + length, '\'', ' ');
  try {
    std::string message(text, length);
    snmp::SnmpIpAddress sender;
    try {
      snmp::ParseIpv4Text(senderAddress, sender);
    } catch (...) {
      // A sender that is no IPv4 address keeps 0.0.0.0 as the trap's agent address.
    }
    WinEventRecord record = MakeSyslogEvent(message, computerName(senderAddress), clock_.now());
    auto item = std::make_unique<ActionItem>();
    item->kind = kItemWinEvent;
    item->pdu = MakeSyslogTrap(record, sender);
    item->record = std::move(record);
    // A refusal is counted here, and its own status tells run() not to log it again.
    if (!queue_.put(item)) {
      dropped_.add();
      return kStatusSyslogDropped;
    }
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  return kStatusSuccess;
}

int SyslogThread::run() {
  int opened = openPort();
  if (opened != kStatusSuccess) {
    closePort();
    return opened;
  }
  loadAddressCache();
  log_.write(LogWhen::Info, kTagSysLogEvt, 180,
             "SysLogEvt Thread Started. Listening for syslog messages.\n");
  // One byte more than a message may hold, so that a longer datagram shows by its length.
  char buffer[kMaxSyslogMessage + 2];
  while (running()) {
    // No timeout is needed, because wake() ends the wait through the second descriptor.
    pollfd waits[2] = {{socket_, POLLIN, 0}, {wakeEvent_, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents != 0 || !running()) break;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the call return the datagram's real length although at most 512 bytes are
    // copied. MSG_DONTWAIT keeps the thread from blocking, out of reach of wake(), when poll
    // reported a datagram that the kernel then discarded.
    ssize_t received = recvfrom(socket_, buffer, kMaxSyslogMessage + 1, MSG_TRUNC | MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Skips empty datagrams as well as errors.
    if (received <= 0) continue;
    const std::size_t length = static_cast<std::size_t>(received);
    // A trap another receiver forwarded to this port is no syslog message.
    if (IsForwardedTrap({reinterpret_cast<const std::uint8_t*>(buffer),
                         std::min(length, kMaxSyslogMessage + 1)})) {
      forwarded_.add();
      continue;
    }
    if (length > kMaxSyslogMessage) {
      tooLong_.add();
      continue;
    }
    // At most 511 here, so the index lies inside the buffer of 513 bytes.
    buffer[received] = '\0';
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, dotted, sizeof dotted);
    int result = processMsg(dotted, buffer, static_cast<std::size_t>(received));
    // Refused messages are counted above, so a storm does not write a line per message.
    if (result != kStatusSuccess && result != kStatusSyslogDropped) {
      log_.write(LogWhen::Always, kTagSysLogEvt, 200,
                 StringPrintf("QwsylProcessMsg failed(). Status: %d\nMsg: %s\n", result, buffer));
    }
  }
  closePort();
  return kStatusSuccess;
}

std::unique_ptr<WorkerThread> MakeSyslogThread(const QwrxConfig& config, const ReceiverLog& log,
                                               ActionQueue& queue, const PacingClock& clock) {
  return std::make_unique<SyslogThread>(config, log, queue, clock);
}

}  // namespace cvd::receiver
