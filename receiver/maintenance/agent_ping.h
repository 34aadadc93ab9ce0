// The agent ping: one ICMP echo exchange with each agent computer, and an event-log entry
// when an agent stops answering (2008, error) or answers again (2009, information).
#pragma once

#include <chrono>

#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/maintenance/agents.h"

namespace cvd::receiver {

inline constexpr std::uint32_t kEventAgentSilent = 2008;
inline constexpr std::uint32_t kEventAgentAnswers = 2009;

struct AgentPingOptions {
  int tries = 2;
  std::chrono::milliseconds wait{1000};  // for the reply to each try
};

// Pings every agent with an address, except this computer (hostName, ignoring case), and
// stores whether it answered. A reply counts only when it comes from the agent with the
// identifier and sequence number of one of our requests. Always 2000; without an ICMP socket
// the pass is skipped and nothing changes.
int PingAgents(const QwrxConfig& config, const ReceiverLog& log, AgentList& agents,
               const AgentPingOptions& options = {});

}  // namespace cvd::receiver
