/*
 * Turns two command words, in any letter case, into a list of tables and hands each one to
 * PurgeTable. RunZarncmd checks the words before it calls RunRadioProgram, so bad arguments are
 * reported on the error stream alone, with no settings or log involved. The callback then receives
 * both and calls Run, whose result is the outcome of the purges.
 */
#include "radio/zarncmd/zarncmd.h"

#include <strings.h>

#include <optional>
#include <vector>

#include "radio/common/c_numbers.h"
#include "radio/common/radio_program.h"

namespace cvd::radio {

namespace {

enum class Command { kPurgeAvail, kPurgePerf, kPurgeKxw, kPurgeAll, kAlert };

bool Is(const char* word, const char* expected) { return strcasecmp(word, expected) == 0; }

// The command of the words, or nothing when they name none.
std::optional<Command> ParseCommand(const char* first, const char* second) {
  // strcasecmp needs two real strings, so a missing second word has to be caught before the
  // comparisons.
  if (second == nullptr) return std::nullopt;
  if (Is(first, "PURGE")) {
    if (Is(second, "AVAIL")) return Command::kPurgeAvail;
    if (Is(second, "PERF")) return Command::kPurgePerf;
    if (Is(second, "KXW")) return Command::kPurgeKxw;
    if (Is(second, "ALL")) return Command::kPurgeAll;
  } else if (Is(first, "KXWALERT") && Is(second, "BRVTDBFULL")) {
    return Command::kAlert;
  }
  return std::nullopt;
}

// Tables are purged in the order listed. kAlert yields an empty list, so its run just logs the
// start and completion lines.
std::vector<const char*> TablesOf(Command command) {
  switch (command) {
    case Command::kPurgeAvail:
      return {"NetAvail"};
    case Command::kPurgePerf:
      return {"PerfStats"};
    case Command::kPurgeKxw:
      return {"EventTrap"};
    case Command::kPurgeAll:
      return {"NetAvail", "PerfStats", "EventTrap"};
    case Command::kAlert:
      break;
  }
  return {};
}

constexpr RadioProgram kZarncmdProgram = {
    .name = "Zarncmd",
    .settingsPrefix = "Zarncmd",
    .log = RadioProgram::Log::kOneRun,
    .textExceptions = RadioProgram::TextExceptions::kProperties,
    .failureCode = kZarncmdFailed};

int Run(const PropertiesFile& properties, MessageLogger& log, Command command, std::time_t now) {
  log.Log(kLogProgress, "Zarncmd starting...");

  // Every table is purged even after one failed; the command fails when any purge did.
  int result = kZarncmdSuccess;
  // A later success does not clear an earlier failure; after several failures the last code is
  // returned.
  for (const char* table : TablesOf(command))
    if (int code = PurgeTable(table, properties, log, now); code != kZarncmdSuccess) result = code;
  if (result == kZarncmdSuccess) log.Log(kLogProgress, "Zarncmd completed successfully.");
  return result;
}

}  // namespace

int RunZarncmd(int argc, char** argv, const ZarncmdClock& clock, std::FILE* errors) {
  if (argc < 2) {
    std::fprintf(errors, "Insufficient parameter count.\n");
    return kZarncmdBadArguments;
  }
  // Words after the second are ignored, so "PURGE ALL extra" runs as "PURGE ALL".
  const std::optional<Command> command = ParseCommand(argv[1], argc > 2 ? argv[2] : nullptr);
  if (!command) {
    std::fprintf(errors, "Insufficient or bad parameters.\n");
    return kZarncmdBadArguments;
  }
  return RunRadioProgram(
      kZarncmdProgram, argv[0], errors, [&](const PropertiesFile& properties, MessageLogger& log) {
        // The time is read once per run, so all tables count their days back from the same moment;
        // an empty clock means the system time.
        return Run(properties, log, *command, clock ? clock() : std::time(nullptr));
      });
}

}  // namespace cvd::radio
