/*
 * Turns the values of an alert's action into the ID of a table row, and the text of a beep field
 * into a number. Each save hands the row look-up a table, its ID column, the columns that identify
 * a row and any columns filled only on insertion. kNoAction goes along as the ID that marks "no
 * action". Nothing is kept between calls.
 */
#include "console/store/action_store.h"

#include <charconv>

#include "console/store/row_lookup.h"

namespace cvd::alerts {

using console::FindOrInsertRowKey;

// Two beeps with equal numbers but different descriptions share one row, which keeps the
// description it was first given.
std::int32_t SaveBeepAction(db::Connection& db, const BeepAction& beep) {
  return FindOrInsertRowKey(db, "Beep_Detail", "Beep_ID",
                            {{"Beep_Count", beep.beepCount},
                             {"Duration", beep.duration},
                             {"Delay", beep.delay},
                             {"Frequency", beep.frequency}},
                            {{"Description", beep.description}}, kNoAction);
}

std::int32_t SaveEmailAction(db::Connection& db, const EmailAction& mail) {
  return FindOrInsertRowKey(db, "Email_Detail", "Email_ID",
                            {{"Smtp_Server", mail.smtpServer},
                             {"Email_To", mail.emailTo},
                             {"Email_From", mail.emailFrom},
                             {"Subject", mail.subject}},
                            {}, kNoAction);
}

std::int32_t SaveMessageAction(db::Connection& db, std::string_view destination) {
  return FindOrInsertRowKey(db, "Message_Detail", "Message_ID", {{"Destination", destination}}, {},
                            kNoAction);
}

std::int32_t SaveCustomAction(db::Connection& db, std::string_view programFile) {
  return FindOrInsertRowKey(db, "Custom_Action_Detail", "Custom_Action_ID",
                            {{"Custom_Action_File", programFile}}, {{"Description", " "}},
                            kNoAction);
}

std::optional<std::int32_t> ParseActionNumber(std::string_view text) {
  if (text.empty()) return 0;
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading minus, so "-5" and "-0" need the separate test; "12s" stops
  // before the s, and 2147483648 sets the error.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace cvd::alerts
