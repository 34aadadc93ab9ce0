/*
 * Loads the alert rules for traps and for events from the database into AlertRule objects. Both
 * entry points run the same LoadRules, handing it a RuleFamily that supplies the queries and the
 * criteria reader. For each action group it takes the first notification row, follows that row's
 * ids to the action details, then reads the criteria through the group's detail id. Database
 * errors and lack of memory end the load and come back as a status code, not as an exception.
 */
#include "receiver/alerts/alert_rules.h"
#include "receiver/alerts/rule_matching.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

namespace {

// Texts of rule rows are read up to 255 characters, those of action rows up to 254.
constexpr std::size_t kRuleText = 255;
constexpr std::size_t kActionText = 254;
// Action ids up to 1 are the seed rows that stand for no action.
constexpr std::int64_t kNoAction = 1;

// Text shorter than `limit` comes back whole, because substr clamps the count to what is there.
std::string Cut(const db::Row& row, std::size_t column, std::size_t limit) {
  return row.text(column).substr(0, limit);
}

// What differs between the two rule families: their tables and their criteria.
struct RuleFamily {
  // Used only in the log lines, to tell which family was being loaded.
  const char* routine;
  // LoadRules reads the columns by position: 0 is the group id, 1 the description, 2 the id of the
  // criteria row. A changed column order here must be followed there, for both families.
  const char* groupQuery;
  // Takes the group id as its one parameter. ReadActions relies on the column order beep, email,
  // message, custom (0 to 3).
  const char* notificationQuery;
  // Fills the criteria member of its own family and leaves the other one alone, so one AlertRule
  // type serves both.
  void (*readCriteria)(db::Connection& db, std::int32_t detailId, AlertRule& rule);
};

void ReadTrapCriteria(db::Connection& db, std::int32_t detailId, AlertRule& rule) {
  auto row = db.queryOne(
      "SELECT Source_Agent, Community, EnterpriseOid, GenericTrap, SpecificTrap, Severity, "
      "EventDescription FROM Trap_Detail WHERE Trap_Table_ID = ?",
      {detailId});
  // A detail id without a row leaves the criteria as they were, which for the fresh rule made in
  // LoadRules is unset. The rule is still added to the list.
  if (!row) return;
  // The keyword is upper-cased once at load time, because KeywordMatches compares it byte for byte
  // with text that is already upper-cased. The other texts keep their case, since they are
  // compared ignoring case.
  rule.trapCriteria = TrapRuleCriteria{.id = detailId,
                                       .sourceAgent = Cut(*row, 0, kRuleText),
                                       .community = Cut(*row, 1, kRuleText),
                                       .enterpriseOid = Cut(*row, 2, kRuleText),
                                       .genericTrap = row->int32(3),
                                       .specificTrap = row->int32(4),
                                       .severity = row->int32(5),
                                       .keyword = UpperText(Cut(*row, 6, kRuleText))};
}

void ReadEventCriteria(db::Connection& db, std::int32_t detailId, AlertRule& rule) {
  auto row = db.queryOne(
      "SELECT Event_Type, Log_Type, Source, Computer, Description, Category, Id, Event_User "
      "FROM Event_Detail WHERE Event_Table_ID = ?",
      {detailId});
  // As for traps, a missing detail row leaves the criteria unset and is no error.
  if (!row) return;
  rule.eventCriteria = EventRuleCriteria{.id = detailId,
                                         .eventType = row->int32(0),
                                         .logType = row->int32(1),
                                         .source = Cut(*row, 2, kRuleText),
                                         .computer = Cut(*row, 3, kRuleText),
                                         .keyword = UpperText(Cut(*row, 4, kRuleText)),
                                         .category = row->int32(5),
                                         .eventId = row->int32(6),
                                         .user = Cut(*row, 7, kRuleText)};
}

// Sorting the notifications by Row_Seq is what gives "the first row" a fixed meaning, since
// LoadRules takes just one row from that query.
constexpr RuleFamily kTrapFamily = {
    "QwacLoadGenTrapActions",
    "SELECT Trap_Group_ID, Description, Trap_ID FROM Trap_Action_Group ORDER BY Trap_Group_ID",
    "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master "
    "WHERE Trap_Group_ID = ? ORDER BY Row_Seq",
    ReadTrapCriteria};

constexpr RuleFamily kEventFamily = {
    "QwacLoadHcyActions",
    "SELECT Event_Group_ID, Description, Event_ID FROM Events_Action_Group "
    "ORDER BY Event_Group_ID",
    "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Notification_Master "
    "WHERE Event_Group_ID = ? ORDER BY Row_Seq",
    ReadEventCriteria};

// The four ids are handled independently, so one rule can carry several actions at once. An id
// above kNoAction whose detail row is missing leaves that action unset without failing the load.
void ReadActions(db::Connection& db, const db::Row& ids, AlertRule& rule) {
  // An id of 1 stops here without a query, while an id of 2 is looked up in the detail table.
  if (std::int32_t id = ids.int32(0); id > kNoAction) {
    if (auto row = db.queryOne(
            "SELECT Beep_Count, Duration, Delay, Frequency FROM Beep_Detail WHERE Beep_ID = ?",
            {id})) {
      rule.beep = BeepAction{id, row->int32(0), row->int32(1), row->int32(2), row->int32(3)};
    }
  }
  // Index 2 is Message_ID and index 1, used further down, is Email_ID: the lookups do not run in
  // column order.
  if (std::int32_t id = ids.int32(2); id > kNoAction) {
    if (auto row = db.queryOne(
            "SELECT Message, Destination FROM Message_Detail WHERE Message_ID = ?", {id})) {
      rule.netSend = NetSendAction{id, Cut(*row, 1, kActionText)};
    }
  }
  if (std::int32_t id = ids.int32(1); id > kNoAction) {
    if (auto row = db.queryOne("SELECT Email_To, Email_From, Smtp_Server, Subject, Message "
                               "FROM Email_Detail WHERE Email_ID = ?",
                               {id})) {
      rule.mail = MailAction{id,
                             Cut(*row, 0, kActionText),
                             Cut(*row, 1, kActionText),
                             Cut(*row, 2, kActionText),
                             Cut(*row, 3, kActionText),
                             Cut(*row, 4, kActionText)};
    }
  }
  if (std::int32_t id = ids.int32(3); id > kNoAction) {
    if (auto row = db.queryOne(
            "SELECT Custom_Action_File FROM Custom_Action_Detail WHERE Custom_Action_ID = ?",
            {id})) {
      rule.custom = CustomAction{id, Cut(*row, 0, kActionText)};
    }
  }
}

// Appends to `rules` without clearing it. When a later group fails, the rules already read stay in
// the vector, so the returned status decides whether the list is complete. Each group costs at
// most six queries: one for the notification, four for actions and one for criteria. Ten groups
// therefore need up to 61, with the group query included.
int LoadRules(const RuleFamily& family, db::Connection& db, std::vector<AlertRule>& rules,
              const ReceiverLog& log) {
  log.write(LogWhen::Trace, kTagEvtAction, 600, StringPrintf("Enter %s().\n", family.routine));
  int result = kStatusSuccess;
  try {
    for (const db::Row& group : db.query(family.groupQuery)) {
      AlertRule rule;
      rule.description = Cut(group, 1, kRuleText);
      // Only the first notification row counts; without one the rule has neither actions
      // nor criteria, so it never matches.
      if (auto ids = db.queryOne(family.notificationQuery, {group.int32(0)})) {
        ReadActions(db, *ids, rule);
        family.readCriteria(db, group.int32(2), rule);
      }
      // Added even when the group has no notification row, so the list holds one rule per group,
      // in group id order.
      rules.push_back(std::move(rule));
    }
  } catch (const db::DbError& error) {
    log.write(LogWhen::Warning, kTagEvtAction, 610, StringPrintf("%s\n", error.what()));
    result = kStatusDbStatementFailed;
  } catch (const std::bad_alloc&) {
    result = kStatusNoMemory;
  }
  // Written for both kinds of failure; only a database error has its own text logged before it.
  if (result != kStatusSuccess) {
    log.write(LogWhen::Warning, kTagEvtAction, 614, StringPrintf("%s() failed.\n", family.routine));
  }
  log.write(LogWhen::Trace, kTagEvtAction, 616, StringPrintf("Exit %s().\n", family.routine));
  return result;
}

}  // namespace

int LoadTrapRules(db::Connection& db, std::vector<AlertRule>& rules, const ReceiverLog& log) {
  return LoadRules(kTrapFamily, db, rules, log);
}

int LoadEventRules(db::Connection& db, std::vector<AlertRule>& rules, const ReceiverLog& log) {
  return LoadRules(kEventFamily, db, rules, log);
}

}  // namespace cvd::receiver
