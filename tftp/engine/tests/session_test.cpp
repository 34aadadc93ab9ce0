// The lock-step exchange of a session, driven packet by packet by a raw client: resends and
// time-outs, acknowledgements out of turn, the end of a transfer, netascii on the wire.
#include <gtest/gtest.h>

#include <algorithm>

#include "tftp/engine/tests/server_fixture.h"

namespace cvd::tftp::testing {
namespace {

using namespace std::chrono_literals;

class SessionTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    WriteFile(outgoing() / "empty.bin", "");
    WriteFile(outgoing() / "two.bin", std::string(512, 'a') + std::string(512, 'b'));
    WriteFile(outgoing() / "text.txt", "a\r\nb\nc");
    StartServer();
  }

  // Reads all datagrams until none comes for the quiet time.
  std::vector<Bytes> Drain(RawClient& client, std::chrono::milliseconds quiet) {
    std::vector<Bytes> got;
    while (auto packet = client.Receive(quiet)) got.push_back(*packet);
    return got;
  }
};

TEST_F(SessionTest, SilentClientGetsFourResendsThenTheSessionFails) {
  // A read session and a write session wait out their time-outs side by side; each has sent
  // everything it ever will once its failure is logged.
  RawClient client;
  client.SendRequest(Packet(1, {"two.bin", "octet", "timeout", "1"}));
  // A write session repeats its last ACK the same way.
  RawClient plain;
  plain.SendRequest(Packet(2, {"upload.bin", "octet", "timeout", "1"}));
  ASSERT_TRUE(plain.Receive());  // the OACK
  plain.SendToSession(Data(1, std::string(512, 'u')));

  EXPECT_TRUE(WaitForLog("Send 'two.bin' (1024 bytes) to 127.0.0.1 failed"));
  EXPECT_TRUE(WaitForLog("Receive 'upload.bin' (0 bytes) from 127.0.0.1 failed"));
  auto sent = Drain(client, 300ms);
  ASSERT_EQ(sent.size(), 5u);
  for (const auto& packet : sent) EXPECT_EQ(packet, Packet(6, {"timeout", "1"}));
  auto acks = Drain(plain, 300ms);
  ASSERT_EQ(acks.size(), 5u);
  for (const auto& packet : acks) EXPECT_EQ(packet, Ack(1));
  EXPECT_TRUE(std::filesystem::is_empty(incoming()));
}

TEST_F(SessionTest, ReadOfExactBlocksAwaitsTheAckOfTheEmptyBlock) {
  RawClient client;
  client.SendRequest(Packet(1, {"two.bin", "octet"}));
  EXPECT_EQ(client.Receive(), Data(1, std::string(512, 'a')));
  client.SendToSession(Ack(1));
  EXPECT_EQ(client.Receive(), Data(2, std::string(512, 'b')));
  client.SendToSession(Ack(2));
  EXPECT_EQ(client.Receive(), Data(3, ""));
  EXPECT_FALSE(WaitForLog("Send 'two.bin'", 300ms));
  client.SendToSession(Ack(3));
  EXPECT_TRUE(WaitForLog("Send 'two.bin' (1024 bytes) to 127.0.0.1 successful"));

  RawClient empty;
  empty.SendRequest(Packet(1, {"empty.bin", "octet"}));
  EXPECT_EQ(empty.Receive(), Data(1, ""));
  empty.SendToSession(Ack(1));
  EXPECT_TRUE(WaitForLog("Send 'empty.bin' (0 bytes) to 127.0.0.1 successful"));
}

TEST_F(SessionTest, AnAckTwoBlocksBehindOrFromAnotherPortEndsNothingButTheFirst) {
  RawClient client, stranger;
  client.SendRequest(Packet(1, {"two.bin", "octet"}));
  ASSERT_TRUE(client.Receive());
  client.SendToSession(Ack(1));
  ASSERT_TRUE(client.Receive());
  // Another port of the same address is no part of the session.
  stranger.SendTo(client.sessionPort(), Ack(2));
  EXPECT_FALSE(stranger.Receive(300ms));
  EXPECT_FALSE(WaitForLog("Send 'two.bin'", 300ms));
  client.SendToSession(Ack(0));
  EXPECT_TRUE(WaitForLog("Send 'two.bin' (1024 bytes) to 127.0.0.1 failed"));
}

TEST_F(SessionTest, WriteAnswersAnUnexpectedBlockWithTheLastAck) {
  RawClient client;
  client.SendRequest(Packet(2, {"up.bin", "octet", "blksize", "512"}));
  EXPECT_EQ(client.Receive(), Packet(6, {"blksize", "512"}));
  client.SendToSession(Data(2, "early"));
  EXPECT_EQ(client.Receive(), Ack(0));
  client.SendToSession(Data(1, std::string(512, '1')));
  EXPECT_EQ(client.Receive(), Ack(1));
  client.SendToSession(Data(1, std::string(512, '1')));  // a resend: acknowledged, not written
  EXPECT_EQ(client.Receive(), Ack(1));
  client.SendToSession(Data(2, ""));
  EXPECT_EQ(client.Receive(), Ack(2));
  EXPECT_TRUE(WaitForLog("Receive 'up.bin' (0 bytes) from 127.0.0.1 successful"));
  EXPECT_EQ(ReadFile(incoming() / "up.bin"), std::string(512, '1'));
}

TEST_F(SessionTest, NetasciiOnTheWire) {
  RawClient reader;
  reader.SendRequest(Packet(1, {"text.txt", "netascii", "tsize", "0"}));
  EXPECT_EQ(reader.Receive(), Packet(6, {"tsize", "6"}));  // the length on disk
  reader.SendToSession(Ack(0));
  EXPECT_EQ(reader.Receive(), Data(1, Bytes("a\r\0\r\nb\r\nc", 9)));
  reader.SendToSession(Ack(1));
  EXPECT_TRUE(WaitForLog("Send 'text.txt' (6 bytes) to 127.0.0.1 successful"));

  // A line end split across two blocks, and a lone CR at the very end.
  RawClient writer;
  writer.SendRequest(Packet(2, {"text.txt", "NETASCII"}));
  EXPECT_EQ(writer.Receive(), Ack(0));
  writer.SendToSession(Data(1, std::string(511, 'x') + "\r"));
  EXPECT_EQ(writer.Receive(), Ack(1));
  writer.SendToSession(Data(2, Bytes("\na\r\0b\r", 6)));
  EXPECT_EQ(writer.Receive(), Ack(2));
  EXPECT_TRUE(WaitForLog("Receive 'text.txt'"));
  EXPECT_EQ(ReadFile(incoming() / "text.txt"), std::string(511, 'x') + "\na\rb\r");
}

TEST_F(SessionTest, WriteReplacesAnExistingFileWhenTheNewOneIsWhole) {
  WriteFile(incoming() / "old.txt", "old content");
  RawClient client;
  client.SendRequest(Packet(2, {"old.txt", "octet"}));
  EXPECT_EQ(client.Receive(), Ack(0));
  EXPECT_EQ(ReadFile(incoming() / "old.txt"), "old content");
  client.SendToSession(Data(1, "new"));
  EXPECT_EQ(client.Receive(), Ack(1));
  EXPECT_TRUE(WaitForLog("Receive 'old.txt' (0 bytes) from 127.0.0.1 successful"));
  EXPECT_EQ(ReadFile(incoming() / "old.txt"), "new");
}

TEST_F(SessionTest, WindowSeesStartProgressAndOneEndPerSession) {
  const std::string content(300 * 512 + 7, 'p');
  WriteFile(outgoing() / "big.bin", content);
  RawClient reader;
  reader.SendRequest(Packet(1, {"big.bin", "octet", "tsize", "0"}));
  ASSERT_TRUE(reader.Receive());  // the OACK
  reader.SendToSession(Ack(0));
  std::string received;
  for (int block = 1;; ++block) {
    auto data = reader.Receive();
    ASSERT_TRUE(data);
    received += data->substr(4);
    reader.SendToSession(Ack(block));
    if (data->size() < 4 + 512) break;
  }
  EXPECT_EQ(received, content);
  ASSERT_TRUE(WaitForLog("Send 'big.bin' (153607 bytes) to 127.0.0.1 successful"));

  // A write without a size reports running totals as text.
  RawClient writer;
  writer.SendRequest(Packet(2, {"sizeless.bin", "octet"}));
  EXPECT_EQ(writer.Receive(), Ack(0));
  for (int block = 1; block <= 41; ++block) {
    writer.SendToSession(Data(block, std::string(block == 41 ? 100 : 512, 'w')));
    EXPECT_EQ(writer.Receive(), Ack(block));
  }
  ASSERT_TRUE(WaitForLog("Receive 'sizeless.bin' (0 bytes) from 127.0.0.1 successful"));
  ASSERT_TRUE(WaitForLog("#ended row 0", std::chrono::seconds(5), 2));

  const auto events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "#started row 0 image 1 big.bin size 153607 blksize 512");
  int64_t advanced = 0;
  int ends = 0;
  std::string lastStatus;
  for (const auto& event : events) {
    if (event.rfind("#advance row 0 by ", 0) == 0) advanced += std::stoll(event.substr(18));
    if (event.rfind("#status row 0 ", 0) == 0) lastStatus = event.substr(14);
    ends += event.rfind("#ended row 0", 0) == 0;
  }
  EXPECT_EQ(advanced, static_cast<int64_t>(content.size()));
  EXPECT_EQ(lastStatus, std::to_string(40 * 512 + 100) + " bytes");
  EXPECT_EQ(ends, 2);  // each session ended once, and the free row was used again
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "#started row 0 image 2 sizeless.bin size 0 blksize 512"),
            events.end());
  EXPECT_EQ(Log().size(), 2u);
}

}  // namespace
}  // namespace cvd::tftp::testing
