// The server's answers to requests on port 69, sent by a raw client: refusals with their
// ERROR packets and log lines, option acknowledgements, hostile datagrams, the session table.
#include <gtest/gtest.h>

#include <filesystem>

#include "tftp/engine/tests/server_fixture.h"

namespace cvd::tftp::testing {
namespace {

using namespace std::chrono_literals;

struct RefusalCase {
  const char* label;
  Bytes request;
  Bytes error;
  std::string logLine;
  int overwrite = 1;
};

class RequestTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    WriteFile(outgoing() / "thousand.bin", std::string(1000, 'x'));
    WriteFile(incoming() / "exists.txt", "keep me");
    std::filesystem::create_directories(outgoing() / "folder");
    WriteFile(dir_ / "secret.txt", "outside");
    std::filesystem::create_symlink(dir_ / "secret.txt", outgoing() / "leak.txt");
    std::filesystem::create_directory_symlink(dir_.path(), incoming() / "up");
  }
};

TEST_F(RequestTest, RefusalsAnswerWithTheirErrorPacketAndLogLine) {
  const std::string from = " request from 127.0.0.1 refused, ";
  const RefusalCase cases[] = {
      {"empty name", Packet(1, {"", "octet"}), ErrorPacket(0, "Filename too long"),
       "Read" + from + "filename too long"},
      {"256 characters", Packet(2, {std::string(256, 'n'), "octet"}),
       ErrorPacket(0, "Filename too long"), "Write" + from + "filename too long"},
      {"no mode", Packet(1, {"thousand.bin"}), ErrorPacket(4, "Illegal Operation"),
       "Read" + from + "invalid packet format"},
      {"mode mail", Packet(1, {"thousand.bin", "mail"}), ErrorPacket(4, "Illegal Operation"),
       "Read" + from + "'mail' mode not supported"},
      {"mode binary", Packet(2, {"new.bin", "binary"}), ErrorPacket(4, "Illegal Operation"),
       "Write" + from + "'mail' mode not supported"},
      {"dot dot", Packet(1, {"../secret.txt", "octet"}), ErrorPacket(2, "Access violation"),
       "Read" + from + "Access violation"},
      {"dot dot inside", Packet(1, {"folder/../../secret.txt", "octet"}),
       ErrorPacket(2, "Access violation"), "Read" + from + "Access violation"},
      {"backslash dot dot", Packet(2, {"..\\evil.txt", "octet"}),
       ErrorPacket(2, "Access violation"), "Write" + from + "Access violation"},
      {"absolute", Packet(1, {"/etc/passwd", "octet"}), ErrorPacket(2, "Access violation"),
       "Read" + from + "Access violation"},
      {"drive", Packet(1, {"C:boot.ini", "octet"}), ErrorPacket(2, "Access violation"),
       "Read" + from + "Access violation"},
      {"link leading out", Packet(1, {"leak.txt", "octet"}), ErrorPacket(2, "Access violation"),
       "Read" + from + "Access violation"},
      {"write through link leading out", Packet(2, {"up/evil.txt", "octet"}),
       ErrorPacket(2, "Access violation"), "Write" + from + "Access violation"},
      {"missing file", Packet(1, {"missing.bin", "octet"}), ErrorPacket(1, "File not found"),
       "Read" + from + "File not found"},
      {"missing folder", Packet(1, {"nofolder/x.bin", "octet"}),
       ErrorPacket(0, "File could not be opened"), "Read" + from + "File could not be opened"},
      {"a folder", Packet(1, {"folder", "octet"}), ErrorPacket(0, "File could not be opened"),
       "Read" + from + "File could not be opened"},
      {"write existing", Packet(2, {"exists.txt", "octet"}), ErrorPacket(6, "File Exists"),
       "Write" + from + "File Exists", 0},
      {"write into missing folder", Packet(2, {"nofolder/x.bin", "octet"}),
       ErrorPacket(0, "File could not be opened"), "Write" + from + "File could not be opened"},
      {"opcode 5", Bytes{0, 5, 0, 0, 'x', 0}, ErrorPacket(4, "Illegal Operation"),
       "Invalid packet received from 127.0.0.1, opcode 5"},
      {"opcode 133", Bytes{0, char(0x85), 'a', 0, 'b', 0}, ErrorPacket(4, "Illegal Operation"),
       "Invalid packet received from 127.0.0.1, opcode 133"},
  };
  for (int overwrite : {0, 1}) {
    server_.reset();
    StartServer(overwrite);
    for (const auto& c : cases) {
      if (c.overwrite != overwrite) continue;
      SCOPED_TRACE(c.label);
      RawClient client;
      client.SendRequest(c.request);
      auto reply = client.Receive();
      ASSERT_TRUE(reply);
      EXPECT_EQ(*reply, c.error);
      EXPECT_EQ(client.sessionPort(), 69);
      EXPECT_TRUE(WaitForLog(c.logLine, 5s));
    }
  }
  EXPECT_EQ(ReadFile(incoming() / "exists.txt"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "evil.txt"));
  for (const auto& slot : server_->Slots()) EXPECT_EQ(slot.state, kSlotFree);
}

TEST_F(RequestTest, OptionsAreAcknowledgedWithinBounds) {
  StartServer();
  struct OptionCase {
    const char* label;
    Bytes request;
    Bytes firstReply;
  };
  const Bytes noOack = Data(1, std::string(512, 'x'));
  const OptionCase cases[] = {
      {"tsize 0 gives the length", Packet(1, {"thousand.bin", "octet", "tsize", "0"}),
       Packet(6, {"tsize", "1000"})},
      {"blksize 8192 echoed", Packet(1, {"thousand.bin", "octet", "blksize", "8192"}),
       Packet(6, {"blksize", "8192"})},
      {"blksize 8193 ignored", Packet(1, {"thousand.bin", "octet", "blksize", "8193"}), noOack},
      {"blksize 511 ignored", Packet(1, {"thousand.bin", "octet", "blksize", "511"}), noOack},
      {"timeout 255 echoed", Packet(1, {"thousand.bin", "octet", "timeout", "255"}),
       Packet(6, {"timeout", "255"})},
      {"timeout 0 ignored", Packet(1, {"thousand.bin", "octet", "timeout", "0"}), noOack},
      {"timeout 256 ignored", Packet(1, {"thousand.bin", "octet", "timeout", "256"}), noOack},
      {"names in any case", Packet(1, {"thousand.bin", "OCTET", "BLKSIZE", "1024", "TSize", "0"}),
       Packet(6, {"blksize", "1024", "tsize", "1000"})},
      {"write names in any case", Packet(2, {"up3.bin", "octet", "TimeOut", "3"}),
       Packet(6, {"timeout", "3"})},
      {"a name ending in tsize", Packet(1, {"thousand.bin", "NetASCII", "xtsize", "0"}),
       Packet(6, {"tsize", "1000"})},
      {"write tsize echoed", Packet(2, {"up.bin", "octet", "tsize", "2048"}),
       Packet(6, {"tsize", "2048"})},
      {"write without options", Packet(2, {"up2.bin", "octet"}), Ack(0)},
      {"several options in order",
       Packet(1, {"thousand.bin", "octet", "timeout", "3", "blksize", "600", "tsize", "0"}),
       Packet(6, {"timeout", "3", "blksize", "600", "tsize", "1000"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RawClient client;
    client.SendRequest(c.request);
    auto reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, c.firstReply);
    EXPECT_NE(client.sessionPort(), 69);
    client.SendToSession(Bytes{0, 5, 0, 0, 0});  // the client gives up; the session fails
  }
}

TEST_F(RequestTest, RepeatedOptionIsAcknowledgedOnce) {
  StartServer();
  Bytes request = Packet(1, {"thousand.bin", "octet", "blksize", "600"});
  for (int i = 0; i < 50; ++i)
    request += Bytes(
        "tsize\0"
        "7\0",
        8);
  for (int i = 0; i < 4; ++i)
    request += Bytes(
        "blksize\0"
        "700\0",
        12);
  ASSERT_LE(request.size(), 516u);
  RawClient client;
  client.SendRequest(request);
  auto reply = client.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Packet(6, {"blksize", "600", "tsize", "1000"}));
  client.SendToSession(Ack(0));
  reply = client.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Data(1, std::string(600, 'x')));
}

TEST_F(RequestTest, HostileDatagramsAreDroppedAndServingGoesOn) {
  StartServer();
  RawClient client;
  // A hundred repeats of an option do not fit into a request: the datagram is too long.
  Bytes hundred = Packet(1, {"thousand.bin", "octet"});
  for (int i = 0; i < 100; ++i)
    hundred += Bytes(
        "tsize\0"
        "0\0",
        8);
  client.SendRequest(hundred);
  EXPECT_TRUE(
      WaitForLog("Packet of " + std::to_string(hundred.size()) + " bytes from 127.0.0.1 dropped"));
  client.SendRequest(Bytes(600, 'z'));
  EXPECT_TRUE(WaitForLog("Packet of 600 bytes from 127.0.0.1 dropped"));
  client.SendRequest(Bytes{0, 1, 'a'});  // 3 bytes: ignored without a word
  EXPECT_FALSE(client.Receive(300ms));
  EXPECT_TRUE(server_->IsRunning());

  client.SendRequest(Packet(1, {"thousand.bin", "octet"}));
  auto reply = client.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Data(1, std::string(512, 'x')));
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(RequestTest, ControlCharactersOfNamesAreEscapedInTheLog) {
  StartServer();
  RawClient client;
  client.SendRequest(Packet(2, {"line\nbreak.txt", "octet"}));
  auto reply = client.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Ack(0));
  client.SendToSession(Data(1, "hi"));
  EXPECT_TRUE(WaitForLog("Receive 'line\\x0Abreak.txt' (0 bytes) from 127.0.0.1 successful"));
  EXPECT_EQ(ReadFile(incoming() / "line\nbreak.txt"), "hi");
}

TEST_F(RequestTest, RepeatedRequestOfARunningSessionIsIgnored) {
  StartServer();
  RawClient client, other;
  const Bytes request = Packet(1, {"thousand.bin", "octet"});
  client.SendRequest(request);
  ASSERT_TRUE(client.Receive());
  const uint16_t firstSession = client.sessionPort();
  client.SendRequest(request);
  auto again = client.Receive(500ms);
  // Only a resend from the same session may come, never a second session.
  if (again) {
    EXPECT_EQ(client.sessionPort(), firstSession);
  }
  other.SendRequest(request);
  ASSERT_TRUE(other.Receive());
  EXPECT_NE(other.sessionPort(), firstSession);
  int active = 0;
  for (const auto& slot : server_->Slots()) active += slot.state == kSlotActive;
  EXPECT_EQ(active, 2);
}

TEST_F(RequestTest, TheHundredAndFirstSessionIsRefused) {
  StartServer();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kMaxSessions; ++i) {
    clients.push_back(std::make_unique<RawClient>());
    clients.back()->SendRequest(Packet(1, {"thousand.bin", "octet"}));
    ASSERT_TRUE(clients.back()->Receive()) << "session " << i;
  }
  RawClient late;
  late.SendRequest(Packet(2, {"late.bin", "octet"}));
  auto reply = late.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, ErrorPacket(0, "Max sessions reached"));
  EXPECT_TRUE(WaitForLog("Write request from 127.0.0.1 refused, max sessions reached"));
  EXPECT_FALSE(std::filesystem::exists(incoming() / "late.bin"));

  // One session ends; its slot takes the next request.
  clients[0]->SendToSession(ErrorPacket(0, "cancelled"));
  EXPECT_TRUE(WaitForLog("Send 'thousand.bin' (1000 bytes) to 127.0.0.1 failed"));
  late.SendRequest(Packet(2, {"late.bin", "octet"}));
  reply = late.Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, Ack(0));
}

}  // namespace
}  // namespace cvd::tftp::testing
