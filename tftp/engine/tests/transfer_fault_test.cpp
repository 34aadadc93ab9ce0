// Transfers that cannot go on as the client wants, driven packet by packet by raw clients:
// duplicate acknowledgements, files past the 16-bit block numbers, failed and concurrent
// uploads, replies that do not fit the exchange, FIFOs in the folders, a full disk and a
// server that shuts down. Each ends with what the folder of uploads holds.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "testsupport/run_program.h"
#include "tftp/engine/tests/server_fixture.h"

namespace cvd::tftp::testing {
namespace {

using namespace std::chrono_literals;

// Sizes around the last block number at the default block size.
constexpr std::uintmax_t kBlocksFull = 65535ull * 512;  // needs block 65536, empty

// One step of a script: a client sends, a client expects a datagram, a file is checked, or
// the log is awaited.
struct Step {
  // The kind decides which other fields count: kRequest, kSend and kExpect use client and bytes,
  // kFileIs uses text and bytes, kLog uses text alone, and kBlocks uses client and count. The
  // client is an index into the three clients of one Play call, so it must be 0, 1 or 2.
  enum Kind { kRequest, kSend, kExpect, kFileIs, kLog, kBlocks } kind;
  int client = 0;
  Bytes bytes;
  std::string text;  // kFileIs: the file in the uploads folder; kLog: the line
  int count = 0;     // kBlocks: DATA blocks 1..count of 512 bytes, each acknowledged
};

// Play hands a Request to SendRequest and a Send to SendToSession, so an exchange opens with a
// Request and goes on with Sends from the same client.
Step Request(int client, Bytes bytes) { return {Step::kRequest, client, std::move(bytes), {}}; }
Step Send(int client, Bytes bytes) { return {Step::kSend, client, std::move(bytes), {}}; }
Step Expect(int client, Bytes bytes) { return {Step::kExpect, client, std::move(bytes), {}}; }
// The content lands in bytes and the name in text, the reverse of the argument order.
Step FileIs(std::string name, Bytes content) {
  return {Step::kFileIs, 0, std::move(content), std::move(name)};
}
Step LogLine(std::string line) { return {Step::kLog, 0, {}, std::move(line)}; }
// Stands for count pairs of Send and Expect, so an upload of 65,534 blocks stays one entry in a
// script.
Step Blocks(int client, int count) { return {Step::kBlocks, client, {}, {}, count}; }

// One script with the server setting it runs under. The folder is compared as a whole with
// uploadsAfter, so a leftover temporary file fails a case just as a wrong target does.
struct FaultCase {
  const char* label;
  int overwrite;
  std::vector<Step> steps;
  std::map<std::string, std::string> uploadsAfter;  // the whole uploads folder at the end
};

// SetUp fills the folder that is read from once per test, while ResetUploads rebuilds the folder
// of uploads before each script, since only that one is changed by the transfers.
class TransferFaultTest : public ServerFixture {
 protected:
  // The sizes sit on both sides of the block limit. At 512 bytes a block, limit.bin fills 65,535
  // blocks exactly and needs an empty block 65,536 to mark its end; under.bin is one byte shorter,
  // so its block 65,535 holds 511 bytes and ends the transfer by itself.
  void SetUp() override {
    ServerFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be looked up here
    // before the folders are used.
    if (IsSkipped()) return;
    // Two full blocks exactly, so a reader must also get an empty block 3 before the transfer is
    // over.
    WriteFile(outgoing() / "two.bin", std::string(512, 'a') + std::string(512, 'b'));
    WriteSparseFile(outgoing() / "limit.bin", kBlocksFull);
    WriteSparseFile(outgoing() / "under.bin", kBlocksFull - 1);
    ASSERT_EQ(mkfifo((outgoing() / "pipe").c_str(), 0644), 0);
  }

  // remove_all takes the folder itself away as well, and mkfifo creates no parent, so the file has
  // to be written before the FIFO is made.
  void ResetUploads() {
    std::filesystem::remove_all(incoming());
    WriteFile(incoming() / "exists.txt", "keep me");
    ASSERT_EQ(mkfifo((incoming() / "pipe").c_str(), 0644), 0);
  }

  // Runs the steps strictly in order, with three fresh clients per call. A failed ASSERT returns
  // from this function only, so the caller must check for a fatal failure before it trusts the
  // state the script should have reached.
  void Play(const std::vector<Step>& steps) {
    RawClient clients[3];
    for (const auto& step : steps) {
      RawClient& client = clients[step.client];
      switch (step.kind) {
        case Step::kRequest:
          client.SendRequest(step.bytes);
          break;
        case Step::kSend:
          client.SendToSession(step.bytes);
          break;
        case Step::kExpect: {
          // An empty result means that no datagram came; it is checked first because the next line
          // dereferences it.
          auto got = client.Receive();
          ASSERT_TRUE(got) << "nothing came, expected " << ::testing::PrintToString(step.bytes);
          ASSERT_EQ(*got, step.bytes);
          break;
        }
        // A wrong file does not break the packet exchange, so this check lets the script go on,
        // unlike the others.
        case Step::kFileIs:
          EXPECT_EQ(ReadFile(incoming() / step.text), step.bytes) << step.text;
          break;
        case Step::kLog:
          ASSERT_TRUE(WaitForLog(step.text)) << step.text;
          break;
        // Works in lockstep: block n+1 is sent only after the ACK of block n, so at most one
        // datagram is under way and a lost or wrong reply is reported with its block number.
        case Step::kBlocks:
          for (int block = 1; block <= step.count; ++block) {
            client.SendToSession(Data(block, std::string(512, 'd')));
            auto got = client.Receive();
            ASSERT_TRUE(got) << "block " << block;
            ASSERT_EQ(*got, Ack(block));
          }
          break;
      }
    }
  }
};

// Plays each script against a server and an uploads folder of its own, then compares the folder.
// The scripts use the protocol's opcodes as numbers: 1 is a read request, 2 a write request and 6
// the server's option acknowledgement.
TEST_F(TransferFaultTest, EveryFaultEndsWithAnErrorOrIsAvoided) {
  const std::string keep = "keep me";
  // What FolderContents has to report for the FIFO, so each case also checks that the FIFO is
  // still there and was not replaced by a regular file.
  const std::string pipe = "<other>";
  const Bytes tooLarge = ErrorPacket(0, "File too large");
  const Bytes unexpected = ErrorPacket(0, "Unexpected packet");
  const Bytes couldNotOpen = ErrorPacket(0, "File could not be opened");
  const Bytes cancel = ErrorPacket(0, "cancelled");
  const std::string a512(512, 'a'), b512(512, 'b'), n512(512, 'n');
  // Some cases rest on arithmetic. A tsize of 33553920 is 65,535 full blocks of 512 bytes plus an
  // empty one, one too many, while blocks of 1024 bytes need only 32,768. In the upload without a
  // tsize, 65,534 blocks are acknowledged and the full block 65,535 is refused, because a full
  // block promises another. For reads, an ACK one behind the block in flight is ignored, but ACK 1
  // while block 3 is in flight is refused.
  const FaultCase cases[] = {
      {"a duplicate ACK is not answered: each block goes out once",
       1,
       {Request(0, Packet(1, {"two.bin", "octet"})), Expect(0, Data(1, a512)), Send(0, Ack(1)),
        Send(0, Ack(1)), Expect(0, Data(2, b512)), Send(0, Ack(2)), Expect(0, Data(3, "")),
        Send(0, Ack(3)), LogLine("Send 'two.bin' (1024 bytes) to 127.0.0.1 successful")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a block whose ACK does not come is resent on its time-out, duplicates or not",
       1,
       {Request(0, Packet(1, {"two.bin", "octet", "timeout", "1"})),
        Expect(0, Packet(6, {"timeout", "1"})), Send(0, Ack(0)), Expect(0, Data(1, a512)),
        Send(0, Ack(0)), Expect(0, Data(1, a512)), Send(0, Ack(1)), Expect(0, Data(2, b512)),
        Send(0, cancel), LogLine("Send 'two.bin' (1024 bytes) to 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a read of 65,536 blocks is refused at the request",
       1,
       {Request(0, Packet(1, {"limit.bin", "octet", "tsize", "0"})), Expect(0, tooLarge),
        LogLine("Read request from 127.0.0.1 refused, File too large")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"the same file in blocks of 1024 bytes is served",
       1,
       {Request(0, Packet(1, {"limit.bin", "octet", "BlkSize", "1024"})),
        Expect(0, Packet(6, {"blksize", "1024"})), Send(0, cancel),
        LogLine("Send 'limit.bin' (33553920 bytes) to 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a read of 65,535 blocks is served",
       1,
       {Request(0, Packet(1, {"under.bin", "octet"})), Expect(0, Data(1, std::string(512, '\0'))),
        Send(0, cancel), LogLine("Send 'under.bin' (33553919 bytes) to 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a write whose tsize needs 65,536 blocks is refused at the request",
       1,
       {Request(0, Packet(2, {"big.bin", "octet", "tsize", "33553920"})), Expect(0, tooLarge),
        LogLine("Write request from 127.0.0.1 refused, File too large")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a write that runs past block 65,535 ends with an ERROR and leaves nothing",
       1,
       {Request(0, Packet(2, {"endless.bin", "octet"})), Expect(0, Ack(0)), Blocks(0, 65534),
        Send(0, Data(65535, std::string(512, 'd'))), Expect(0, tooLarge),
        LogLine("Receive 'endless.bin' (0 bytes) from 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a failed upload leaves the old file whole and no fragment",
       1,
       {Request(0, Packet(2, {"exists.txt", "octet"})), Expect(0, Ack(0)),
        FileIs("exists.txt", keep), Send(0, Data(1, n512)), Expect(0, Ack(1)),
        FileIs("exists.txt", keep), Send(0, cancel),
        LogLine("Receive 'exists.txt' (0 bytes) from 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"an upload replaces the old file once it is whole",
       1,
       {Request(0, Packet(2, {"exists.txt", "octet"})), Expect(0, Ack(0)), Send(0, Data(1, n512)),
        Expect(0, Ack(1)), FileIs("exists.txt", keep), Send(0, Data(2, "new")), Expect(0, Ack(2)),
        LogLine("Receive 'exists.txt' (0 bytes) from 127.0.0.1 successful")},
       {{"exists.txt", n512 + "new"}, {"pipe", pipe}}},
      {"a second writer of one file is refused, however it spells the name",
       0,
       {Request(0, Packet(2, {"shared.bin", "octet"})), Expect(0, Ack(0)),
        Request(1, Packet(2, {"shared.bin", "octet"})), Expect(1, couldNotOpen),
        Request(2, Packet(2, {"./shared.bin", "octet"})), Expect(2, couldNotOpen),
        LogLine("Write request from 127.0.0.1 refused, File could not be opened"),
        Send(0, Data(1, "one")), Expect(0, Ack(1)),
        LogLine("Receive 'shared.bin' (0 bytes) from 127.0.0.1 successful"),
        // Written and named, the file now exists, and overwriting is off.
        Request(1, Packet(2, {"shared.bin", "octet"})), Expect(1, ErrorPacket(6, "File Exists"))},
       {{"exists.txt", keep}, {"pipe", pipe}, {"shared.bin", "one"}}},
      {"the writer after the first one ends is served",
       1,
       {Request(0, Packet(2, {"shared.bin", "octet"})), Expect(0, Ack(0)),
        Request(1, Packet(2, {"shared.bin", "octet"})), Expect(1, couldNotOpen),
        Send(0, Data(1, "one")), Expect(0, Ack(1)),
        LogLine("Receive 'shared.bin' (0 bytes) from 127.0.0.1 successful"),
        Request(1, Packet(2, {"shared.bin", "octet"})), Expect(1, Ack(0)), Send(1, Data(1, "two")),
        Expect(1, Ack(1))},
       {{"exists.txt", keep}, {"pipe", pipe}, {"shared.bin", "two"}}},
      {"replies that do not fit the exchange are answered with an ERROR",
       1,
       {Request(0, Packet(1, {"two.bin", "octet"})), Expect(0, Data(1, a512)),
        Send(0, Data(1, "x")), Expect(0, unexpected), Request(1, Packet(1, {"two.bin", "octet"})),
        Expect(1, Data(1, a512)), Send(1, Ack(1)), Expect(1, Data(2, b512)), Send(1, Ack(2)),
        Expect(1, Data(3, "")), Send(1, Ack(1)), Expect(1, unexpected),
        Request(2, Packet(2, {"new.bin", "octet"})), Expect(2, Ack(0)), Send(2, Ack(0)),
        Expect(2, unexpected), LogLine("Receive 'new.bin' (0 bytes) from 127.0.0.1 failed")},
       {{"exists.txt", keep}, {"pipe", pipe}}},
      {"a FIFO in either folder is refused without blocking the server",
       1,
       {Request(0, Packet(1, {"pipe", "octet"})), Expect(0, couldNotOpen),
        Request(1, Packet(2, {"pipe", "octet"})), Expect(1, couldNotOpen),
        Request(2, Packet(1, {"two.bin", "octet"})), Expect(2, Data(1, a512))},
       {{"exists.txt", keep}, {"pipe", pipe}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The old server goes before its folder is rebuilt and the log cleared, so its sessions can
    // neither touch the new files nor add lines to the next case's log.
    server_.reset();
    ResetUploads();
    {
      std::lock_guard lock(mutex_);
      log_.clear();  // each case waits for lines of its own
    }
    StartServer(c.overwrite);
    Play(c.steps);
    // After a broken-off script the folder is in no defined state, so comparing it would only add
    // noise to the first failure.
    if (::testing::Test::HasFatalFailure()) continue;
    EXPECT_EQ(FolderContents(incoming()), c.uploadsAfter);
  }
}

// Catches one session in each direction in mid-transfer: the reader has not acknowledged block 1,
// and the writer has been told to start but has sent no data.
TEST_F(TransferFaultTest, ServerThatShutsDownTellsItsSessions) {
  StartServer();
  RawClient reader, writer;
  reader.SendRequest(Packet(1, {"two.bin", "octet"}));
  ASSERT_EQ(reader.Receive(), Data(1, std::string(512, 'a')));
  writer.SendRequest(Packet(2, {"half.bin", "octet"}));
  ASSERT_EQ(writer.Receive(), Ack(0));
  // The clients own their sockets and outlive the server, so the errors sent during its
  // destruction can still be read afterwards.
  server_.reset();
  EXPECT_EQ(reader.Receive(), ErrorPacket(0, "Server shutting down"));
  EXPECT_EQ(writer.Receive(), ErrorPacket(0, "Server shutting down"));
  EXPECT_FALSE(std::filesystem::exists(incoming() / "half.bin"));
  // ResetUploads is not called in this test, so the folder must be quite empty; this also catches
  // a temporary file, which the check by name would miss.
  EXPECT_TRUE(std::filesystem::is_empty(incoming()));
}

// The folder of uploads is a 64 KiB tmpfs in a mount namespace of the test's own.
class FullDiskTest : public ServerFixture {
 protected:
  // The order matters: unshare affects the calling thread, and threads started later inherit its
  // namespace, so the tmpfs must be mounted before StartServer for the server to see it.
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    // Needs a privilege the test run may lack, so a refusal skips the test instead of failing it.
    if (unshare(CLONE_NEWNS) != 0)
      GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
    // Mounts can still propagate out of a new namespace when they are shared. Making the whole
    // tree private keeps the tmpfs below from appearing outside the test.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(mount("tmpfs", incoming().c_str(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    mounted_ = true;
    WriteFile(incoming() / "exists.txt", "keep me");
    StartServer();
  }
  // Also runs after a skipped or failed SetUp, hence the flag: without it, an unmount could be
  // tried on a folder that was never mounted. MNT_DETACH works even while the mount is still busy.
  void TearDown() override {
    ServerFixture::TearDown();
    if (mounted_) umount2(incoming().c_str(), MNT_DETACH);
  }
  bool mounted_ = false;
};

// Fills the small disk with a raw client, then with two real ones, and ends with an upload that
// fits, checking that each failure gave its space back.
TEST_F(FullDiskTest, UploadThatDoesNotFitGetsDiskFullAndLeavesTheOldFile) {
  RawClient client;
  client.SendRequest(Packet(2, {"exists.txt", "octet"}));
  ASSERT_EQ(client.Receive(), Ack(0));
  std::optional<Bytes> reply;
  int block = 1;
  // The server gathers 64 KiB before it writes, so blocks 1 to 127 are acknowledged from memory.
  // Block 128 brings 65,536 bytes, which do not fit beside exists.txt, and its reply is the error.
  // The bound of 200 only stops a server that never reports one.
  for (; block <= 200; ++block) {
    client.SendToSession(Data(block, std::string(512, 'f')));
    reply = client.Receive();
    ASSERT_TRUE(reply);
    if (*reply != Ack(block)) break;
  }
  EXPECT_EQ(*reply, ErrorPacket(3, "Disk full"));
  EXPECT_LT(block, 200);
  EXPECT_TRUE(WaitForLog("Receive 'exists.txt' (0 bytes) from 127.0.0.1 failed"));
  EXPECT_EQ(FolderContents(incoming()),
            (std::map<std::string, std::string>{{"exists.txt", "keep me"}}));

  // The room the failed upload took is free again; real clients are told the same.
  const auto file = dir_ / "upload.bin";
  // 100 KiB exceeds the whole tmpfs, so this upload fails however much space has been freed.
  WriteFile(file, std::string(100 * 1024, 'c'));
  auto curl =
      cvd::testing::RunProgram("/usr/bin/curl", {"-sS", "-T", file, "tftp://127.0.0.1/exists.txt"});
  // curl's exit code for a full disk; its message text misreports the cause here.
  EXPECT_EQ(curl.exitCode, 70) << curl.err;
  EXPECT_TRUE(WaitForLog("Receive 'exists.txt' (102400 bytes) from 127.0.0.1 failed"));
  auto hpa = cvd::testing::RunProgram(
      "/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "put", file, "exists.txt"});
  EXPECT_NE((hpa.out + hpa.err).find("Error code 3: Disk full"), std::string::npos)
      << hpa.out << hpa.err;
  // The raw client's failure has already logged this same line, so the wait asks for a second
  // occurrence.
  EXPECT_TRUE(WaitForLog("Receive 'exists.txt' (0 bytes) from 127.0.0.1 failed", 30s, 2));
  // 40 KiB fits beside the old file, but not if a failed upload had left its fragment on the 64
  // KiB disk.
  WriteFile(file, std::string(40 * 1024, 's'));
  auto fits =
      cvd::testing::RunProgram("/usr/bin/curl", {"-sS", "-T", file, "tftp://127.0.0.1/exists.txt"});
  EXPECT_EQ(fits.exitCode, 0) << fits.err;
  EXPECT_EQ(FolderContents(incoming()),
            (std::map<std::string, std::string>{{"exists.txt", std::string(40 * 1024, 's')}}));
}

}  // namespace
}  // namespace cvd::tftp::testing
