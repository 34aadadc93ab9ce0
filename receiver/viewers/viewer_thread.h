// Viewer: takes the items the database action thread stored from the viewer queue and sends
// each one's message, as an SNMPv1 trap, to every registered viewer, from one UDP port
// found from 23100 up. The registration listener runs beside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "receiver/core/action_queue.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_records.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"
#include "receiver/viewers/registration_listener.h"
#include "receiver/viewers/viewer_table.h"
#include "snmp/snmp_session.h"

namespace cvd::receiver {

// QwvwForward: sends the item's message from localPort of the session to every slot, marked
// as forwarded (so that a receiver of the suite registered as a viewer does not take it as a
// trap of its own). A send that fails is counted in `failedSends`, whose line names the slot;
// the next slot still gets the message.
void ForwardToViewers(snmp::SnmpSession& session, std::uint16_t localPort, const ActionItem& item,
                      const std::vector<ViewerSlot>& slots, const ReceiverLog& log,
                      DropReport& failedSends);

class ViewerThread : public WorkerThread {
 public:
  // `listenerPort` 0: the port the configuration gives (ListenerPort). `isLocal` tells the
  // addresses of this computer (tests name some as strangers).
  ViewerThread(const QwrxConfig& config, const ReceiverLog& log, PacingClock& clock,
               std::uint16_t listenerPort = 0, ViewerAccess::LocalCheck isLocal = IsThisComputer)
      : WorkerThread("Viewer"),
        config_(config),
        log_(log),
        clock_(clock),
        listenerPort_(listenerPort),
        isLocal_(std::move(isLocal)),
        queue_(SIZE_MAX),
        dropped_(log, kTagEvtView, 215,
                 "Dropped %llu items for the viewers: the viewer queue is full.\n"),
        droppedAtStop_(log, kTagEvtView, 216,
                       "Dropped %llu items for the viewers at the stop: not sent.\n"),
        failedSends_(log, kTagEvtView, 211, "Could not send %llu traps to viewers.\n") {}
  ~ViewerThread() override { stopAndJoin(); }

  // QwvwPutItem: false (the item stays with the caller) when the thread does not run.
  bool putItem(std::unique_ptr<ActionItem>& item);
  // The slots registered now (for tests and diagnostics).
  std::vector<ViewerSlot> viewers() const;
  // True when a viewer is registered now: otherwise the stored items need not come at all.
  bool hasViewers() const { return !viewers().empty(); }
  // The port traps are forwarded from, 0 until the thread runs.
  std::uint16_t forwardingPort() const { return forwardingPort_.load(); }
  // Forwarding, and answering registrations when its port could be bound.
  bool ready() const override { return forwardingPort() != 0; }

 protected:
  int run() override;
  void wake() override { queue_.wake(); }

 private:
  bool wanted(const ActionItem& item) const;

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  PacingClock& clock_;
  const std::uint16_t listenerPort_;
  const ViewerAccess::LocalCheck isLocal_;
  std::atomic<std::uint16_t> forwardingPort_{0};
  ActionQueue queue_;
  DropReport dropped_;
  DropReport droppedAtStop_;
  DropReport failedSends_;
  std::unique_ptr<ViewerTable> table_;
  mutable std::mutex tableMutex_;
};

}  // namespace cvd::receiver
