/*
 * Pings the listed agents one after another over a single ICMP socket and reports only changes of
 * state. PingAgents() hands an entry's address to Answers(), which runs the echo exchange with the
 * data built by EchoData(). The result stays in the entry's answering flag, where the next pass
 * compares against it.
 */
#include "receiver/maintenance/agent_ping.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/eventlog/event_log.h"
#include "platform/icmp/icmp_echo.h"
#include "receiver/core/receiver.h"

namespace cvd::receiver {

namespace {

// The 40 bytes after the echo header: four zero bytes, the tick count in milliseconds at
// sending (in this computer's byte order), and the bytes 0x20 to 0x3F.
std::array<std::uint8_t, 40> EchoData() {
  std::array<std::uint8_t, 40> data{};
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
  auto ticks = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
  std::memcpy(data.data() + 4, &ticks, sizeof ticks);
  std::span<const std::uint8_t> pattern = icmp::DefaultEchoData();
  std::copy(pattern.begin(), pattern.end(), data.begin() + 8);
  return data;
}

bool Answers(icmp::EchoSocket& socket, const std::string& address,
             const AgentPingOptions& options) {
  in_addr target{};
  // Only dotted IPv4 text parses; anything else, such as a host name, counts as no answer.
  if (inet_pton(AF_INET, address.c_str(), &target) != 1) return false;
  std::array<std::uint8_t, 40> data = EchoData();
  icmp::PingOptions ping;
  ping.timeout = options.wait;
  ping.attempts = options.tries;
  ping.data = data;
  return icmp::Ping(socket, target, ping).status == icmp::PingStatus::Answered;
}

}  // namespace

int PingAgents(const QwrxConfig& config, const ReceiverLog& log, AgentList& agents,
               const AgentPingOptions& options) {
  icmp::EchoSocket socket;
  if (socket.open() != 0) {
    log.write(LogWhen::Always, kTagTrapSink, 3300, "Socket could not be created.\n");
    return kStatusSuccess;
  }
  for (AgentEntry& agent : agents) {
    if (agent.ipAddress.empty()) continue;
    if (strcasecmp(agent.systemName.c_str(), config.hostName) == 0) continue;
    bool answered = Answers(socket, agent.ipAddress, options);
    // An agent added by ReadAgents() starts as answering, so one that is silent on its first pass
    // is reported at once; further silent passes add nothing until it has answered again.
    if (answered && !agent.answering) {
      ReportReceiverEvent(eventlog::kInformation, kEventAgentAnswers, agent.systemName);
    } else if (!answered && agent.answering) {
      ReportReceiverEvent(eventlog::kError, kEventAgentSilent, agent.systemName);
    }
    agent.answering = answered;
  }
  return kStatusSuccess;
}

}  // namespace cvd::receiver
