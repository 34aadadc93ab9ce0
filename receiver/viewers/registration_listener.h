// The registration listener beside the viewer thread: answers the viewers' Connect and
// Disconnect requests on UDP port 32001 (32000 when the event side is off), fills the viewer
// table and writes event-log entries 2003 and 2004.
#pragma once

#include <cstdint>

#include "receiver/core/drop_report.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"
#include "receiver/viewers/viewer_access.h"
#include "receiver/viewers/viewer_table.h"
#include "snmp/snmp_session.h"

namespace cvd::receiver {

inline constexpr char kTagEvtView[] = "[EVTVIEW]";
inline constexpr std::uint16_t kEventSideListenerPort = 32001;
inline constexpr std::uint16_t kTrapSideListenerPort = 32000;
inline constexpr std::uint32_t kEventViewerRegistered = 2003;
inline constexpr std::uint32_t kEventViewerClosed = 2004;

// The listener's port for the configuration: 32001 when the event side is on, else 32000.
std::uint16_t ListenerPort(const QwrxConfig& config);

// The host name of an address, else its dotted form.
std::string ViewerHostName(const snmp::SnmpIpAddress& address);

class RegistrationListener : public WorkerThread {
 public:
  // Requests from senders `access` does not allow are refused before they cost a log entry
  // or a name lookup; they are counted in a rate-limited log line instead.
  RegistrationListener(const ReceiverLog& log, PacingClock& clock, ViewerTable& table,
                       ViewerAccess access, std::uint16_t port)
      : WorkerThread("Registration"),
        log_(log),
        clock_(clock),
        table_(table),
        access_(std::move(access)),
        port_(port),
        refused_(log, kTagEvtView, 125,
                 "Refused %llu view requests from addresses not allowed to register.\n"),
        kernelDrops_(log, kTagEvtView, 126,
                     "Dropped %llu view requests: the system's receive buffer of the "
                     "registration port was full.\n") {}
  ~RegistrationListener() override { stopAndJoin(); }

  // Binds the port. Called before start(), a request sent once the owner says it runs is
  // answered; false when the port cannot be bound (run() then ends at once, as below).
  bool open();

 protected:
  // 2001 when the port cannot be bound (nothing is logged: the receiver goes on without
  // registrations), 2000 when stopped.
  int run() override;
  void wake() override { session_.AbortReceive(); }

 private:
  void handle(const snmp::SnmpDatagram& request);
  void reply(const snmp::SnmpDatagram& request, const char* text);

  const ReceiverLog& log_;
  PacingClock& clock_;
  ViewerTable& table_;
  const ViewerAccess access_;
  const std::uint16_t port_;
  DropReport refused_;
  snmp::SnmpSession session_;
  // After the session, whose socket it reads: it goes first.
  DropReport kernelDrops_;
  bool opened_ = false;
};

}  // namespace cvd::receiver
