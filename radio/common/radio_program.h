// The start every radio program shares: it finds the folder it was started from (argv[0]),
// reads zarnserver.properties there, opens its log "<name>Log.txt" beside it and hands both to
// its own run. An exception ends the program with one line on the error stream:
//
//   ERROR: <the exception's text>
//   ERROR: Unknown exception. Terminating...
//
// and the program's failure code.
//
//   return RunRadioProgram(kZarncmdProgram, argv[0], errors,
//                          [&](const PropertiesFile& properties, MessageLogger& log) { ... });
#pragma once

#include <cstdio>
#include <functional>

#include "radio/common/message_logger.h"
#include "radio/common/properties_file.h"

namespace cvd::radio {

struct RadioProgram {
  // How the program keeps its log.
  enum class Log {
    kOneRun,   // emptied at the start: it holds this run's lines only
    kRolling,  // moved aside after "<prefix>LogSize" lines (500 when not set)
  };
  // Which exceptions end the program with their own text.
  enum class TextExceptions {
    kProperties,  // the unreadable properties file only
    kStandard,    // every standard exception
  };

  const char* name;            // "ZarnNetMon": the log is "ZarnNetMonLog.txt"
  const char* settingsPrefix;  // "NetMon": the level is "NetMonLogLevel" (2 when not set)
  Log log;
  TextExceptions textExceptions;
  int failureCode;  // the exit code after an exception
};

// The program's own work, with its settings and its log; returns the exit code.
using RadioProgramRun = std::function<int(const PropertiesFile& properties, MessageLogger& log)>;

// Starts the program and runs it. `programPath` is argv[0] (none: the current folder).
int RunRadioProgram(const RadioProgram& program, const char* programPath, std::FILE* errors,
                    const RadioProgramRun& run);

}  // namespace cvd::radio
