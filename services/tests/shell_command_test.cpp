// The command lines of the two shells: which words make a verb, an option, the service name
// and the target, and which command lines end with the usage exit code.
#include <gtest/gtest.h>

#include "services/shell/shell_command.h"

namespace cvd::services {
namespace {

// Feeds a table of argument lists, given without the program's own name, to ParseShellCommand and
// compares the verb, service name, target and both option flags with each row. Rows with X go to
// the Extended shell and rows with P to the Plain one, because the same words may mean different
// things: "-install", a name and one more word are an install with a target for X, but a usage
// error for P.
struct Case {
  ShellKind kind;
  std::vector<std::string> args;
  ShellVerb verb;
  std::string name;
  std::string target;
  bool autoStart;
  bool power;
};

TEST(ShellCommandTest, ReadsVerbsOptionsAndTargets) {
  using enum ShellVerb;
  const ShellKind X = ShellKind::Extended, P = ShellKind::Plain;
  // Rows that end in Usage pin the other fields too. Extended keeps the name and options it had
  // read ("-install Svc t -auto" gives "Svc" and autoStart), while Plain leaves the name empty
  // when the number of words is wrong.
  const Case cases[] = {
      {X, {}, RunService, "", "", false, false},
      {X, {"-install"}, Usage, "", "", false, false},
      {X, {"svc", "Svc"}, RunService, "Svc", "", false, false},
      {X, {"-INSTALL", "Svc", "/opt/t"}, Install, "Svc", "/opt/t", false, false},
      {X, {"/install", "Svc", "-auto", "-power", "/opt/t"}, Install, "Svc", "/opt/t", true, true},
      {X, {"-install", "Svc", "-Power", "/opt/t"}, Install, "Svc", "/opt/t", false, true},
      {X, {"-install", "Svc", "-other", "t"}, Install, "Svc", "t", false, false},
      // Options come before the target: one after it pushes the target past the end.
      {X, {"-install", "Svc", "t", "-auto"}, Usage, "Svc", "", true, false},
      {X, {"-install", "Svc", "-auto", "-power"}, Usage, "Svc", "", true, true},
      {X, {"-install", "Svc"}, Usage, "Svc", "", false, false},
      {X, {"-Remove", "Svc"}, Remove, "Svc", "", false, false},
      {X, {"/debug", "Svc", "extra"}, Debug, "Svc", "", false, false},
      {X, {"-start", "Svc"}, Unknown, "Svc", "", false, false},
      {P, {}, RunService, "", "", false, false},
      {P, {"-install"}, Usage, "", "", false, false},
      {P, {"-install", "KxReceiver", "extra"}, Usage, "", "", false, false},
      {P, {"/INSTALL", "KxReceiver"}, Install, "KxReceiver", "", false, false},
      {P, {"-remove", "KxReceiver"}, Remove, "KxReceiver", "", false, false},
      {P, {"-debug", "KxReceiver"}, Debug, "KxReceiver", "", false, false},
      {P, {"-stop", "KxReceiver"}, Unknown, "KxReceiver", "", false, false},
      {P, {"service", "KxReceiver"}, RunService, "KxReceiver", "", false, false},
  };
  for (const Case& c : cases) {
    // The trace spells out the row's command line, so that a failed expectation names its row,
    // such as "procwarden -stop KxReceiver".
    std::string shown = c.kind == X ? "bqvshell" : "procwarden";
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    ShellCommand command = ParseShellCommand(c.kind, c.args);
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.serviceName, c.name);
    EXPECT_EQ(command.target, c.target);
    EXPECT_EQ(command.autoStart, c.autoStart);
    EXPECT_EQ(command.power, c.power);
  }
}

}  // namespace
}  // namespace cvd::services
