/*
 * Loads the settings, prepares the log from them and calls the program's own run, turning any
 * exception into an error line and the failure code.
 */
#include "radio/common/radio_program.h"

#include <exception>
#include <string>

#include "radio/common/c_numbers.h"
#include "radio/common/program_folder.h"

namespace cvd::radio {

namespace {

constexpr const char* kTextFailure = "ERROR: %s\n";
constexpr const char* kUnknownFailure = "ERROR: Unknown exception. Terminating...\n";

int Start(const RadioProgram& program, const char* programPath, const RadioProgramRun& run) {
  const std::string folder = ProgramFolder(programPath ? programPath : "");
  PropertiesFile properties;
  // Loading comes before the log is set up, so an unreadable settings file ends the start with the
  // previous log still intact.
  properties.Load(folder + kPropertiesFileName);

  const std::string prefix = program.settingsPrefix;
  MessageLogger log;
  log.SetFile(folder + program.name + "Log.txt");
  if (program.log == RadioProgram::Log::kRolling)
    log.SetMaxLines(AtoiText(properties.Get(prefix + "LogSize", 500)));
  // A setting that does not start with a number reads as level 0, which silences the log.
  log.SetLevel(AtoiText(properties.Get(prefix + "LogLevel", 2)));
  // The path must already be set, as EmptyFile opens it.
  if (program.log == RadioProgram::Log::kOneRun) log.EmptyFile();
  return run(properties, log);
}

}  // namespace

int RunRadioProgram(const RadioProgram& program, const char* programPath, std::FILE* errors,
                    const RadioProgramRun& run) {
  // PropertiesError derives from std::exception, so its handler has to stand first to print its
  // text whatever textExceptions says.
  try {
    return Start(program, programPath, run);
  } catch (const PropertiesError& failure) {
    std::fprintf(errors, kTextFailure, failure.what());
  } catch (const std::exception& failure) {
    if (program.textExceptions == RadioProgram::TextExceptions::kStandard)
      std::fprintf(errors, kTextFailure, failure.what());
    else
      std::fprintf(errors, "%s", kUnknownFailure);
  } catch (...) {
    std::fprintf(errors, "%s", kUnknownFailure);
  }
  return program.failureCode;
}

}  // namespace cvd::radio
