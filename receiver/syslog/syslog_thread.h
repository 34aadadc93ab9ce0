// RxSysLog: takes syslog messages on a UDP port (514 by default) and puts each on the action
// queue as an event-log record inside an agent trap, so that it is stored in Events_Table,
// seen by the event alert rules and forwarded to the viewers like an agent's event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "receiver/core/action_queue.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"
#include "receiver/syslog/sender_names.h"

namespace cvd::receiver {

// The longest datagram taken; a longer one is dropped whole.
inline constexpr std::size_t kMaxSyslogMessage = 511;

class SyslogThread : public WorkerThread {
 public:
  // `resolver` names senders that System_Table does not know (tests put a slow one there).
  SyslogThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
               const PacingClock& clock, SenderNames::Resolver resolver = ReverseLookup);
  ~SyslogThread() override;

  // Turns one message from `senderAddress` (dotted) into a queued item: 2000, 2001 (no text),
  // 2003 (no memory) or 2010 (the queue refused it). The text ends at `length` or at its
  // first zero byte; its apostrophes are blanked in place.
  int processMsg(const std::string& senderAddress, char* text, std::size_t length);

  // Loads the computers known by address from System_Table; the thread does this once when
  // it starts (public for the tests of the naming).
  void loadAddressCache();

  // The messages the queue refused so far.
  std::uint64_t droppedMessages() const { return dropped_.total(); }

 protected:
  int run() override;
  void wake() override;

 private:
  struct SystemCacheEntry {
    std::string systemName;
    std::string ipAddress;
  };

  // The socket bound to the syslog port: 2000, 2001 or 2006.
  int openPort();
  void closePort();
  // The name of the address in System_Table, else the one its lookup found, else the address
  // itself.
  std::string computerName(const std::string& address);

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  ActionQueue& queue_;
  const PacingClock& clock_;
  std::vector<SystemCacheEntry> addressCache_;
  SenderNames names_;
  DropReport dropped_;
  DropReport forwarded_;
  DropReport tooLong_;
  DropReport kernelDrops_;  // reads the socket: the socket outlives it (see closePort)
  int socket_ = -1;
  int wakeEvent_ = -1;
};

// The syslog thread, as the receiver's run makes it for each run (RunHooks::makeSyslogThread).
std::unique_ptr<WorkerThread> MakeSyslogThread(const QwrxConfig& config, const ReceiverLog& log,
                                               ActionQueue& queue, const PacingClock& clock);

}  // namespace cvd::receiver
