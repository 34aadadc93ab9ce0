// One purge of Zarncmd: a single DELETE of the rows older than the table's cutoff.
#include <algorithm>
#include <optional>
#include <string_view>

#include "radio/common/c_numbers.h"
#include "radio/common/local_time.h"
#include "radio/database/connect_rule.h"
#include "radio/database/db_zarncmd.h"
#include "radio/zarncmd/zarncmd.h"

namespace cvd::radio {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr const char* kEventDataSource = "cvddb";

struct PurgeTarget {
  const char* table;
  const char* daysKey;
  const char* timeColumn;
  bool radioDatabase;  // else the event database cvddb, whose EventTime counts seconds
};

constexpr PurgeTarget kTargets[] = {
    {"NetAvail", "ZarncmdAvailHist", "BeginTime", true},
    {"PerfStats", "ZarncmdPerfHist", "CollectionTime", true},
    {"EventTrap", "ZarncmdKXWHist", "EventTime", false},
};
constexpr int kDefaultDays = 30;

// A day count is a whole number of 0 or more: a negative count would delete rows of the
// future, and text that is not a number would (read as 0) delete everything before today.
std::optional<int> DaysToKeep(const std::string& text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return AtoiText(text);
}

}  // namespace

int PurgeTable(const std::string& table, const PropertiesFile& properties, MessageLogger& log,
               std::time_t now) {
  const auto target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                   [&](const PurgeTarget& t) { return table == t.table; });
  if (target == std::end(kTargets)) return kZarncmdBadArguments;

  const std::string daysText = properties.Get(target->daysKey, kDefaultDays);
  const std::optional<int> days = DaysToKeep(daysText);
  if (!days) {
    log.Log(kLogError, "%s is not a number of days: '%s'", target->daysKey, daysText.c_str());
    return kZarncmdFailed;
  }

  RadioDataSource source{kEventDataSource, std::nullopt, std::nullopt};
  if (target->radioDatabase) source = RadioDataSourceFrom(properties);
  CDbZarncmd database;
  std::string error;
  if (database.Connect(source.dsn, source.user, source.password, error) != kCmdDbSuccess) {
    log.Log(kLogError, "%s", error.c_str());
    return kZarncmdFailed;
  }

  const std::int64_t cutoff =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(now) - *days * kSecondsPerDay);
  const std::string statement =
      std::string("DELETE FROM ") + target->table + " WHERE " + target->timeColumn + " < ";
  db::Param cutoffValue = nullptr;
  std::string cutoffText;
  if (target->radioDatabase) {
    // Midnight at the start of the cutoff's local day, written as the Date/Time columns are.
    const std::string day = LocalTimeText(static_cast<std::time_t>(cutoff), "%Y-%m-%d");
    cutoffValue = day + " 00:00:00";
    cutoffText = "{d'" + day + "'}";
  } else {
    cutoffValue = static_cast<std::uint32_t>(cutoff);
    cutoffText = std::to_string(static_cast<std::uint32_t>(cutoff));
  }
  log.Log(kLogDetail, "SQL Statement: %s", (statement + cutoffText).c_str());
  if (database.ExecSQL(statement + "?", {cutoffValue}, error) != kCmdDbSuccess) {
    log.Log(kLogError, "%s", error.c_str());
    return kZarncmdFailed;
  }
  return kZarncmdSuccess;
}

}  // namespace cvd::radio
