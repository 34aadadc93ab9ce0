// The fixture of the cvddb-create tests: a folder for odbc.ini and odbcinst.ini that the tool
// and unixODBC's isql are pointed at, and ways to run both as an administrator would.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::db::testing {

// A program's result and its process id, for files that the program leaves named after it.
struct TracedRun {
  cvd::testing::ProgramResult result;
  pid_t pid = 0;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteDriverList(dir.path()); }

  // What the programs see: the folder's odbc.ini files, and the test's own variables.
  std::map<std::string, std::string> Env() const {
    std::map<std::string, std::string> env = {{"ODBCSYSINI", dir.path().string()},
                                              {"ODBCINI", (dir / "user-odbc.ini").string()}};
    env.insert(moreEnv.begin(), moreEnv.end());
    return env;
  }

  // Runs `program` (a path, or a name looked up in PATH) with its input from `input`, through
  // a shell that prints its process id and then becomes the program, which keeps that id.
  TracedRun Traced(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& input = "/dev/null") {
    std::vector<std::string> shellArgs = {"-c", "in=$1; shift; echo $$; exec \"$@\" < \"$in\"",
                                          "sh", input.string(), program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    TracedRun run;
    run.result = cvd::testing::RunProgram("/bin/sh", shellArgs, Env());
    std::size_t end = run.result.out.find('\n');
    if (end != std::string::npos) {
      run.pid = static_cast<pid_t>(std::stol(run.result.out.substr(0, end)));
      run.result.out.erase(0, end + 1);
    }
    return run;
  }

  TracedRun TracedTool(const std::vector<std::string>& args) {
    return Traced(CVDDB_CREATE_PATH, args);
  }
  cvd::testing::ProgramResult Tool(const std::vector<std::string>& args) {
    return cvd::testing::RunProgram(CVDDB_CREATE_PATH, args, Env());
  }

  // Runs SQL through isql on the data source, as an administrator would.
  TracedRun TracedIsql(const std::string& dsn, const std::string& sql) {
    std::ofstream(dir / "query.sql", std::ios::trunc) << sql << "\n";
    return Traced("isql", {"-b", "-d|", dsn}, dir / "query.sql");
  }
  cvd::testing::ProgramResult Isql(const std::string& dsn, const std::string& sql) {
    return TracedIsql(dsn, sql).result;
  }

  std::string ReadFile(const std::filesystem::path& file) const {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  cvd::testing::TempDir dir;
  std::map<std::string, std::string> moreEnv;
};

}  // namespace cvd::db::testing
