// The alert rules as the receiver holds them: one rule per row of Events_Action_Group or
// Trap_Action_Group with its criteria and its actions, and the loaders that read them from
// the event database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "receiver/core/receiver_log.h"

namespace cvd::receiver {

// Trap_Detail: empty texts match any value, generic -1 and specific 0 any code; the keyword is
// upper-cased.
struct TrapRuleCriteria {
  std::int32_t id = 0;
  std::string sourceAgent{};
  std::string community{};
  std::string enterpriseOid{};
  std::int32_t genericTrap = -1;
  std::int32_t specificTrap = 0;
  std::int32_t severity = 0;
  std::string keyword{};
};

// Event_Detail: numbers 0 and empty texts match any value; the keyword is upper-cased.
struct EventRuleCriteria {
  std::int32_t id = 0;
  std::int32_t eventType = 0;
  std::int32_t logType = 0;
  std::string source{};
  std::string computer{};
  std::string keyword{};
  std::int32_t category = 0;
  std::int32_t eventId = 0;
  std::string user{};
};

struct BeepAction {
  std::int32_t id = 0;
  std::int32_t count = 0;
  std::int32_t durationSeconds = 0;
  std::int32_t delaySeconds = 0;
  std::int32_t frequencyHz = 0;
};

struct MailAction {
  std::int32_t id = 0;
  std::string to{};
  std::string from{};
  std::string server{};
  std::string subject{};
  std::string message{};  // read but never sent: the mail body is the receiver's report
};

struct NetSendAction {
  std::int32_t id = 0;
  std::string destination{};
};

struct CustomAction {
  std::int32_t id = 0;
  std::string program{};
};

// A rule without criteria never matches; an action left empty is not run.
struct AlertRule {
  std::string description{};
  std::optional<BeepAction> beep;
  std::optional<MailAction> mail;
  std::optional<NetSendAction> netSend;
  std::optional<CustomAction> custom;
  std::optional<EventRuleCriteria> eventCriteria;
  std::optional<TrapRuleCriteria> trapCriteria;
};

// Appends the trap rules (QwacLoadGenTrapActions) or the event rules (QwacLoadHcyActions) in
// key order: 2000, or 2008 when a statement failed, the rules read before it staying.
int LoadTrapRules(db::Connection& db, std::vector<AlertRule>& rules, const ReceiverLog& log);
int LoadEventRules(db::Connection& db, std::vector<AlertRule>& rules, const ReceiverLog& log);

}  // namespace cvd::receiver
