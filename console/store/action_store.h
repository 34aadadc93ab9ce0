// The action rows of alerts: a beep, an e-mail, a network message and a program. An action
// row is identified by its values, not by the alert that uses it, so each Save* returns the
// ID of the row with the given values, adding the row first when there is none. Rows are
// never changed or deleted here; editing an alert's action leads to another row.
//
// Row 1 of each table stands for "no action": no look-up ever returns it, and an insert that
// would hand out ID 1 or less is a DbError. Every ID these functions return is above 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/odbc/database.h"

namespace cvd::alerts {

// The ID that action columns hold when an alert has no action of that kind.
inline constexpr std::int32_t kNoAction = 1;

struct BeepAction {
  std::string description{};  // stored when the row is added; not part of its identity
  std::int32_t beepCount = 0;
  std::int32_t duration = 0;   // seconds each beep sounds
  std::int32_t delay = 0;      // seconds of silence after each beep
  std::int32_t frequency = 0;  // hertz
};

struct EmailAction {
  std::string smtpServer{};
  std::string emailTo{};
  std::string emailFrom{};
  std::string subject{};  // may be empty; a stored NULL subject is not the empty subject
};

// Beep_Detail, found by its four numbers.
std::int32_t SaveBeepAction(db::Connection& db, const BeepAction& beep);
// Email_Detail, found by server, recipient, sender and subject.
std::int32_t SaveEmailAction(db::Connection& db, const EmailAction& mail);
// Message_Detail, found by the destination computer.
std::int32_t SaveMessageAction(db::Connection& db, std::string_view destination);
// Custom_Action_Detail, found by the program (path and arguments); added with Description " ".
std::int32_t SaveCustomAction(db::Connection& db, std::string_view programFile);

// The number in one of the beep fields: 0 for an empty text, else its decimal digits as a
// 32-bit signed value; nothing for a text with other characters or a value beyond 2147483647.
std::optional<std::int32_t> ParseActionNumber(std::string_view text);

}  // namespace cvd::alerts
