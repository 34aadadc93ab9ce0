// The radio programs' shared start: settings and log beside the program, and how an exception
// ends it.
#include "radio/common/radio_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testsupport/temp_dir.h"

namespace {

using cvd::radio::MessageLogger;
using cvd::radio::PropertiesError;
using cvd::radio::PropertiesFile;
using cvd::radio::RadioProgram;
using cvd::radio::RunRadioProgram;

// The failure codes 1 and 3 differ between the two programs, which shows that the returned code
// comes from the description and is not a fixed value.
constexpr RadioProgram kOneRun = {.name = "ZarnTool",
                                  .settingsPrefix = "Tool",
                                  .log = RadioProgram::Log::kOneRun,
                                  .textExceptions = RadioProgram::TextExceptions::kProperties,
                                  .failureCode = 1};
constexpr RadioProgram kRolling = {.name = "ZarnTool",
                                   .settingsPrefix = "Tool",
                                   .log = RadioProgram::Log::kRolling,
                                   .textExceptions = RadioProgram::TextExceptions::kStandard,
                                   .failureCode = 3};

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program "ZarnTool" in a folder of the test's own, its error stream a file read back.
class RadioProgramTest : public ::testing::Test {
 protected:
  ~RadioProgramTest() override { std::fclose(errors_); }

  // ZarnTool itself is never created: only its path is passed, which places the settings and the
  // log in dir_.
  int Run(const RadioProgram& program, const cvd::radio::RadioProgramRun& run) {
    return RunRadioProgram(program, programPath().c_str(), errors_, run);
  }
  // Reads from the start each time, so the text covers every run of the test so far.
  std::string Errors() {
    std::rewind(errors_);
    std::string text;
    for (int c; (c = std::fgetc(errors_)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  std::string programPath() const { return (dir_ / "ZarnTool").string(); }
  std::filesystem::path logPath() const { return dir_ / "ZarnToolLog.txt"; }
  void WriteSettings(const std::string& text) const {
    std::ofstream(dir_ / "zarnserver.properties") << text;
  }

  cvd::testing::TempDir dir_;
  std::FILE* errors_ = std::tmpfile();
};

TEST_F(RadioProgramTest, WithoutTheSettingsFileTheRunNeverStarts) {
  for (const RadioProgram& program : {kOneRun, kRolling}) {
    bool ran = false;
    // The comma expression sets ran and then returns 0, so a run that did start would show in the
    // code as well as in ran.
    EXPECT_EQ(Run(program, [&](const PropertiesFile&, MessageLogger&) { return ran = true, 0; }),
              program.failureCode);
    EXPECT_FALSE(ran);
    // The settings are read before the log is touched, so a failed load leaves no log behind.
    EXPECT_FALSE(std::filesystem::exists(logPath()));
  }
  // Both programs write the same line, hence it is expected twice.
  const std::string line = "ERROR: Could not open '" + dir_.path().string() +
                           "/zarnserver.properties' for reading properties.\n";
  EXPECT_EQ(Errors(), line + line);
}

TEST_F(RadioProgramTest, TheLogLiesBesideTheProgramAndFollowsItsSettings) {
  // The settings prefix "Tool" leads to the keys ToolLogLevel and ToolLogSize.
  WriteSettings("ToolLogLevel=3\nToolLogSize=7\nOther=1\n");
  struct Case {
    const RadioProgram& program;
    int maxLines;
    std::string logAtStart;  // what the run finds of an earlier run's log
  } cases[] = {
      {kOneRun, 500, ""},  // one run's lines only; the size setting is not this kind's
      {kRolling, 7, "earlier lines\n"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because the one-run program empties it.
    std::ofstream(logPath()) << "earlier lines\n";
    // The checks sit inside the run because the logger is handed over only there. They see the log
    // before the run's first message: emptied for kOneRun, kept for kRolling.
    const int code = Run(c.program, [&](const PropertiesFile& properties, MessageLogger& log) {
      EXPECT_EQ(properties.Get("Other", 0), "1");
      EXPECT_EQ(log.path(), logPath().string());
      EXPECT_EQ(log.level(), 3);
      EXPECT_EQ(log.maxLines(), c.maxLines);
      EXPECT_EQ(Read(logPath()), c.logAtStart);
      // 42 differs from 0 and from both failure codes, so it can only have come from the run.
      return 42;
    });
    EXPECT_EQ(code, 42) << "the run's own code is the program's";
  }
  EXPECT_EQ(Errors(), "");
}

TEST_F(RadioProgramTest, AnExceptionEndsTheProgramWithOneLine) {
  // The file has to exist for the run to start, but it needs no entries.
  WriteSettings("");
  const std::string unknown = "ERROR: Unknown exception. Terminating...\n";
  // A PropertiesError shows its text in both programs. The text of another std::exception is shown
  // only with kStandard, so "Malloc Failed" becomes the unknown line for kOneRun. A thrown int
  // carries no text and is unknown to both.
  struct Case {
    const RadioProgram& program;
    void (*raise)();
    std::string line;
  } cases[] = {
      {kOneRun, [] { throw PropertiesError("Could not open 'x'."); },
       "ERROR: Could not open 'x'.\n"},
      {kOneRun, [] { throw std::runtime_error("Malloc Failed"); }, unknown},
      {kOneRun, [] { throw 7; }, unknown},
      {kRolling, [] { throw PropertiesError("Could not open 'x'."); },
       "ERROR: Could not open 'x'.\n"},
      {kRolling, [] { throw std::runtime_error("Malloc Failed"); }, "ERROR: Malloc Failed\n"},
      {kRolling, [] { throw 7; }, unknown},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.program,
                  [&](const PropertiesFile&, MessageLogger&) -> int {
                    c.raise();
                    return 0;
                  }),
              c.program.failureCode);
    // The error stream collects the lines of all the cases, so they are compared once, in order.
    expected += c.line;
  }
  EXPECT_EQ(Errors(), expected);
}

}  // namespace
