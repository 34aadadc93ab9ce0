/*
 * Connects stored records to the actions of the rules they match. The hooks load the rules, check
 * for a reload and pass each stored item to perform(), which sends it to the trap or the event
 * path. Each path prepares its upper-cased search text once, then walks all rules and hands each
 * match to the runner with freshly built texts. The rule list has no lock, so loading and matching
 * must stay on one thread.
 */
#include "receiver/alerts/alert_engine.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "receiver/alerts/rule_matching.h"

namespace cvd::receiver {

void AlertEngine::load(db::Connection& db) {
  rules_.clear();
  LoadEventRules(db, rules_, log_);
  LoadTrapRules(db, rules_, log_);
  // Both flags are derived from the finished list, so they must be set after the two loaders; a
  // stale false would make perform() skip items that have rules.
  anyTrapRule_ = std::any_of(rules_.begin(), rules_.end(),
                             [](const AlertRule& rule) { return rule.trapCriteria.has_value(); });
  anyEventRule_ = std::any_of(rules_.begin(), rules_.end(),
                              [](const AlertRule& rule) { return rule.eventCriteria.has_value(); });
}

void AlertEngine::checkReload(db::Connection& db) {
  if (flags_.take()) load(db);
}

void AlertEngine::perform(const ActionItem& item) {
  // The record's type and the item's kind must agree; an item where they differ, or of another
  // kind, is ignored.
  if (const auto* trap = std::get_if<TrapRecord>(&item.record);
      trap && item.kind == kItemGenericTrap) {
    if (anyTrapRule_) performTrap(*trap);
  } else if (const auto* event = std::get_if<WinEventRecord>(&item.record);
             event && item.kind == kItemWinEvent) {
    if (anyEventRule_) performEvent(*event);
  }
}

void AlertEngine::performTrap(const TrapRecord& received) {
  log_.write(LogWhen::Trace, kTagEvtAction, 800, "Enter QwacPerformGenTrapAction().\n");
  const _MIB_LIST* store = store_ ? store_() : nullptr;
  const std::string upperBindings = UpperText(received.varbindsText);
  // Every trap of a storm passes here: the record is copied only when its enterprise ends in
  // the ".0" the rules compare without, and for each rule that matches.
  const TrapRecord* trap = &received;
  std::optional<TrapRecord> stripped;
  if (EndsWithZeroArc(received.enterpriseOid)) {
    stripped = received;
    StripTrailingZeroArc(stripped->enterpriseOid);
    // From here the rules and the log see the shortened form, for example 1.3.6.1.4.1.9 for
    // 1.3.6.1.4.1.9.0. The pointer refers into the local copy, which therefore has to outlive the
    // loop.
    trap = &*stripped;
  }
  for (const AlertRule& rule : rules_) {
    if (!rule.trapCriteria || !MatchesTrap(*rule.trapCriteria, *trap, upperBindings)) continue;
    log_.write(LogWhen::Info, kTagEvtAction, 810,
               StringPrintf("Action on event from %s, EntOid: %s, Generic: %d, Specific: %d\n",
                            trap->source.c_str(), trap->enterpriseOid.c_str(), trap->genericTrap,
                            trap->specificTrap));
    // Names are filled in on a copy made for this match, so the next rule is still compared with
    // the record as it was received, apart from the stripped arc.
    TrapRecord named = *trap;
    NameTrapFromStore(named, store);
    runner_.run(rule, TrapAlertTexts(named, named.varbindsText, std::time(nullptr)));
  }
  log_.write(LogWhen::Trace, kTagEvtAction, 820, "Exit QwacPerformGenTrapAction().\n");
}

void AlertEngine::performEvent(const WinEventRecord& event) {
  log_.write(LogWhen::Trace, kTagEvtAction, 830, "Enter QwacPerformHcyAction().\n");
  // Both descriptions are joined with nothing between them, a missing one counting as empty. Upper
  // case matches the keywords, which the rules hold upper-cased.
  const std::string upperText =
      UpperText(event.description.value_or("") + event.extDescription.value_or(""));
  for (const AlertRule& rule : rules_) {
    if (!rule.eventCriteria || !MatchesEvent(*rule.eventCriteria, event, upperText)) continue;
    log_.write(LogWhen::Info, kTagEvtAction, 840,
               StringPrintf("Action on event from %s, Evt: %s, Log: %s, Source %s\n",
                            event.computer.c_str(), EventTypeName(event.eventType),
                            LogTypeName(event.logType), event.source.c_str()));
    runner_.run(rule, EventAlertTexts(event, std::time(nullptr)));
  }
  log_.write(LogWhen::Trace, kTagEvtAction, 850, "Exit QwacPerformHcyAction().\n");
}

// The hooks capture this engine by pointer, so it must outlive whoever holds them.
DbActionHooks AlertEngine::hooks() {
  DbActionHooks hooks;
  hooks.loadRules = [this](db::Connection& db) { load(db); };
  hooks.checkRules = [this](db::Connection& db) { checkReload(db); };
  hooks.afterInsert = [this](const ActionItem& item) {
    // The item is stored already: nothing here may make the thread store it again.
    try {
      perform(item);
    } catch (const std::exception& error) {
      log_.write(LogWhen::Warning, kTagEvtAction, 860, StringPrintf("%s\n", error.what()));
    }
  };
  // At the stop, the beeps and mails still waiting are counted, not left behind unsaid.
  hooks.stopped = [this] { runner_.stop(); };
  return hooks;
}

}  // namespace cvd::receiver
