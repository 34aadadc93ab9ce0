// The alert rules of the receiver at work on the database action thread: loaded when the
// thread has its connection, reloaded before an item when the consoles raised the reload
// flags, and matched against every stored generic trap and event, whose matching rules run
// their actions.
#pragma once

#include <functional>
#include <vector>

#include "mib/store/mib_records.h"
#include "receiver/alerts/action_runner.h"
#include "receiver/alerts/alert_rules.h"
#include "receiver/alerts/reload_flags.h"
#include "receiver/core/db_action_thread.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_records.h"

namespace cvd::receiver {

class AlertEngine {
 public:
  // `store` gives the MIB store the receiver loaded, or null.
  AlertEngine(const ReceiverLog& log, ActionRunner& runner, ReloadFlags flags,
              std::function<const _MIB_LIST*()> store)
      : log_(log), runner_(runner), flags_(std::move(flags)), store_(std::move(store)) {}

  // Drops the rules held and reads the event rules, then the trap rules.
  void load(db::Connection& db);
  // Reloads the rules when the reload flags were raised.
  void checkReload(db::Connection& db);
  // Runs every matching rule's actions for a stored generic trap (kind 0) or event (kind 2).
  void perform(const ActionItem& item);

  const std::vector<AlertRule>& rules() const { return rules_; }

  // The database action thread's hooks for loading, reloading and matching.
  DbActionHooks hooks();

 private:
  void performTrap(const TrapRecord& received);
  void performEvent(const WinEventRecord& event);

  const ReceiverLog& log_;
  ActionRunner& runner_;
  ReloadFlags flags_;
  std::function<const _MIB_LIST*()> store_;
  std::vector<AlertRule> rules_;
  // Whether any rule looks at traps, at events: without one, a stored item costs no texts.
  bool anyTrapRule_ = false;
  bool anyEventRule_ = false;
};

}  // namespace cvd::receiver
