// Zarncmd: the radio programs' maintenance command.
//
//   Zarncmd PURGE AVAIL|PERF|KXW|ALL    deletes NetAvail, PerfStats or EventTrap rows (ALL: the
//                                       three, in that order) older than the days to keep
//   Zarncmd KXWALERT BRVTDBFULL         the alert command: does nothing and succeeds
//
// Words compare ignoring case. The days come from ZarncmdAvailHist, ZarncmdPerfHist and
// ZarncmdKXWHist of zarnserver.properties beside the program (30 each); the radio tables lose
// their rows dated before the local midnight that starts the cutoff day, EventTrap its rows
// older than exactly that many days. ZarncmdLog.txt beside the program holds one run's lines.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "radio/common/message_logger.h"
#include "radio/common/properties_file.h"

namespace cvd::radio {

// Exit codes.
inline constexpr int kZarncmdSuccess = 0;
inline constexpr int kZarncmdFailed = 1;  // start failure, exception, failed purge
inline constexpr int kZarncmdBadArguments = 2;

using ZarncmdClock = std::function<std::time_t()>;

// Purges one table ("NetAvail", "PerfStats" or "EventTrap") as of `now`: 0, 1 when the days
// setting is not a whole number of 0 or more or the database refused, 2 for another name.
int PurgeTable(const std::string& table, const PropertiesFile& properties, MessageLogger& log,
               std::time_t now);

// The command: argv[0] names the program's folder, then the command words. `clock` gives the
// time the cutoffs count from (none: the system clock).
int RunZarncmd(int argc, char** argv, const ZarncmdClock& clock = {}, std::FILE* errors = stderr);

}  // namespace cvd::radio
