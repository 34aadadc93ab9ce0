/*
 * Runs the real netsend program, first directly and then through SendNetMessage, and reads back
 * the message file it writes. The fixture points the registry root variable at a temporary folder,
 * so the messages land there.
 */
#include "platform/netsend/net_send.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::netsend {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NetSendTest : public ::testing::Test {
 protected:
  // Must stay ahead of env_, whose initialiser uses its path: members are built in the order they
  // are declared.
  testing::TempDir root_;
  testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
};

TEST_F(NetSendTest, ProgramRecordsTheMessage) {
  auto r = testing::RunProgram(NETSEND, {"HOST1", "Marlowen Manager service has stopped."},
                               {{reg::Registry::kRootVariable, root_.path().string()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = ReadFile(MessageFile(root_.path()));
  EXPECT_NE(text.find("]\nMessage from "), std::string::npos) << text;
  EXPECT_NE(text.find(" to HOST1\nMarlowen Manager service has stopped.\n"), std::string::npos)
      << text;

  // Too few arguments, an empty destination and too many arguments all end in the usage text.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"HOST1"}, {"", "text"}, {"a", "b", "c"}}) {
    r = testing::RunProgram(NETSEND, args, {{reg::Registry::kRootVariable, root_.path().string()}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Usage: netsend <destination> <message>\n");
  }
}

TEST_F(NetSendTest, SendStartsTheConfiguredProgramWithTwoWholeArguments) {
  testing::ScopedEnv program(kProgramVariable, NETSEND);
  EXPECT_EQ(NetSendProgram(), NETSEND);
  // The quotes, semicolon and $(...) must arrive as plain text. If a shell saw them, touch would
  // create the file "pwned" that is looked for below.
  std::string text = "Rxed Trap from Agent: a b, Community: \"x\" $(touch pwned); next";
  ASSERT_EQ(SendNetMessage("HOST 1", text), win32::kErrorSuccess);
  std::string expected = " to HOST 1\n" + text + "\n";
  std::string got;
  // SendNetMessage returns without waiting for the program, so the file is polled until the whole
  // message is in it.
  testing::WaitUntil(
      [&] {
        got = ReadFile(MessageFile(root_.path()));
        return got.find(expected) != std::string::npos;
      },
      10s);
  EXPECT_NE(got.find(expected), std::string::npos) << got;
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  // Overrides the variable set above; a program that cannot be started must show in the returned
  // error.
  testing::ScopedEnv missing(kProgramVariable, (root_ / "no-netsend").string());
  EXPECT_EQ(SendNetMessage("HOST1", "x"), win32::kErrorFileNotFound);
}

}  // namespace
}  // namespace cvd::netsend
