#include "radio/zarncmd/zarncmd.h"

#include <strings.h>

#include <exception>
#include <optional>
#include <vector>

#include "radio/common/c_numbers.h"
#include "radio/common/program_folder.h"

namespace cvd::radio {

namespace {

enum class Command { kPurgeAvail, kPurgePerf, kPurgeKxw, kPurgeAll, kAlert };

bool Is(const char* word, const char* expected) { return strcasecmp(word, expected) == 0; }

// The command of the words, or nothing when they name none.
std::optional<Command> ParseCommand(const char* first, const char* second) {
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

int Run(const char* programPath, Command command, std::time_t now) {
  const std::string folder = ProgramFolder(programPath ? programPath : "");
  PropertiesFile properties;
  properties.Load(folder + kPropertiesFileName);

  MessageLogger log;
  log.SetFile(folder + "ZarncmdLog.txt");
  log.SetLevel(AtoiText(properties.Get("ZarncmdLogLevel", 2)));
  log.EmptyFile();
  log.Log(kLogProgress, "Zarncmd starting...");

  // Every table is purged even after one failed; the command fails when any purge did.
  int result = kZarncmdSuccess;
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
  const std::optional<Command> command = ParseCommand(argv[1], argc > 2 ? argv[2] : nullptr);
  if (!command) {
    std::fprintf(errors, "Insufficient or bad parameters.\n");
    return kZarncmdBadArguments;
  }
  try {
    return Run(argv[0], *command, clock ? clock() : std::time(nullptr));
  } catch (const PropertiesError& failure) {
    std::fprintf(errors, "ERROR: %s\n", failure.what());
  } catch (...) {
    std::fprintf(errors, "ERROR: Unknown exception. Terminating...\n");
  }
  return kZarncmdFailed;
}

}  // namespace cvd::radio
