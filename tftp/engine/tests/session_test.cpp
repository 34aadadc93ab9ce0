// The lock-step exchange of a session, driven packet by packet by a raw client: resends and
// time-outs, acknowledgements out of turn, the end of a transfer, netascii on the wire.
#include <gtest/gtest.h>

#include "server_fixture.h"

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
  RawClient client;
  client.SendRequest(Packet(1, {"two.bin", "octet", "timeout", "1"}));
  auto sent = Drain(client, 2500ms);
  ASSERT_EQ(sent.size(), 5u);
  for (const auto& packet : sent) EXPECT_EQ(packet, Packet(6, {"timeout", "1"}));
  EXPECT_TRUE(WaitForLog("Send 'two.bin' (1024 bytes) to 127.0.0.1 failed"));

  // A write session repeats its last ACK the same way.
  RawClient plain;
  plain.SendRequest(Packet(2, {"upload.bin", "octet", "timeout", "1"}));
  ASSERT_TRUE(plain.Receive());  // the OACK
  plain.SendToSession(Data(1, std::string(512, 'u')));
  auto acks = Drain(plain, 2500ms);
  ASSERT_EQ(acks.size(), 5u);
  for (const auto& packet : acks) EXPECT_EQ(packet, Ack(1));
  EXPECT_TRUE(WaitForLog("Receive 'upload.bin' (0 bytes) from 127.0.0.1 failed"));
  EXPECT_EQ(ReadFile(incoming() / "upload.bin"), std::string(512, 'u'));
}

TEST_F(SessionTest, ReadOfExactBlocksAwaitsTheAckOfTheEmptyBlock) {
  RawClient client;
  client.SendRequest(Packet(1, {"two.bin", "octet"}));
  EXPECT_EQ(client.Receive(), Data(1, std::string(512, 'a')));
  client.SendToSession(Ack(1));
  EXPECT_EQ(client.Receive(), Data(2, std::string(512, 'b')));
  client.SendToSession(Ack(1));  // a duplicate of the previous block's ACK: block 2 again
  EXPECT_EQ(client.Receive(), Data(2, std::string(512, 'b')));
  client.SendToSession(Ack(2));
  EXPECT_EQ(client.Receive(), Data(3, ""));
  EXPECT_FALSE(WaitForLog("two.bin", 300ms));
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
  EXPECT_FALSE(WaitForLog("two.bin", 300ms));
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

TEST_F(SessionTest, WriteReplacesAnExistingFileAtTheRequest) {
  WriteFile(incoming() / "old.txt", "old content");
  RawClient client;
  client.SendRequest(Packet(2, {"old.txt", "octet"}));
  EXPECT_EQ(client.Receive(), Ack(0));
  EXPECT_EQ(ReadFile(incoming() / "old.txt"), "");
  client.SendToSession(Data(1, "new"));
  EXPECT_EQ(client.Receive(), Ack(1));
  EXPECT_TRUE(WaitForLog("Receive 'old.txt' (0 bytes) from 127.0.0.1 successful"));
  EXPECT_EQ(ReadFile(incoming() / "old.txt"), "new");
}

}  // namespace
}  // namespace cvd::tftp::testing
