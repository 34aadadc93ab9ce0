// Real TFTP clients (curl, atftp, tftp-hpa) against the server on port 69: files of several
// sizes read and written at several block sizes, netascii both ways, and the headless
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>

#include "testsupport/background_program.h"
#include "testsupport/run_program.h"
#include "testsupport/wait_for.h"
#include "tftp/engine/tests/server_fixture.h"

namespace cvd::tftp::testing {
namespace {

using cvd::testing::RunProgram;
using namespace std::chrono_literals;

const std::string kUrl = "tftp://127.0.0.1/";

std::string RandomContent(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string content(size, '\0');
  for (char& c : content) c = static_cast<char>(random());
  return content;
}

class RealClientTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    StartServer();
    download_ = dir_ / "download";
    std::filesystem::create_directories(download_);
  }

  // Every file is read back and written up under each block size; the content must match.
  void CheckRoundTrips(const std::string& client, int blockSize) {
    // curl takes a "tsize" of 0 in an OACK for an error (with tftpd-hpa too), so it gets
    // a one-byte file where the others get an empty one.
    const std::size_t smallest = client == "curl" ? 1 : 0;
    const std::size_t sizes[] = {smallest, 1000, static_cast<std::size_t>(blockSize) * 3, 300000};
    for (std::size_t size : sizes) {
      SCOPED_TRACE(client + " blksize " + std::to_string(blockSize) + " size " +
                   std::to_string(size));
      const std::string name =
          client + "-" + std::to_string(blockSize) + "-" + std::to_string(size) + ".bin";
      const std::string content = RandomContent(size, static_cast<unsigned>(size + blockSize));
      WriteFile(outgoing() / name, content);
      const auto local = download_ / name;
      auto got = Get(client, blockSize, name, local);
      EXPECT_EQ(got.exitCode, 0) << got.err;
      EXPECT_EQ(ReadFile(local), content);
      EXPECT_TRUE(WaitForLog("Send '" + name + "' (" + std::to_string(size) +
                             " bytes) to 127.0.0.1 successful"));
      if (blockSize != 512 || client == "curl") ExpectNegotiated(client, got, blockSize);

      auto put = Put(client, blockSize, local, name);
      EXPECT_EQ(put.exitCode, 0) << put.err;
      EXPECT_TRUE(WaitForLog("Receive '" + name + "'"));
      EXPECT_EQ(ReadFile(incoming() / name), content);
    }
  }

  cvd::testing::ProgramResult Get(const std::string& client, int blockSize, const std::string& name,
                                  const std::filesystem::path& local) {
    const std::string size = std::to_string(blockSize);
    if (client == "curl")
      return RunProgram("/usr/bin/curl",
                        {"-sS", "-v", "--tftp-blksize", size, kUrl + name, "-o", local});
    if (client == "atftp")
      return RunProgram("/usr/bin/atftp", {"--trace", "--option", "blksize " + size, "-g", "-r",
                                           name, "-l", local, "127.0.0.1"});
    return RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "get", name, local});
  }

  cvd::testing::ProgramResult Put(const std::string& client, int blockSize,
                                  const std::filesystem::path& local, const std::string& name) {
    const std::string size = std::to_string(blockSize);
    if (client == "curl")
      return RunProgram("/usr/bin/curl", {"-sS", "--tftp-blksize", size, "-T", local, kUrl + name});
    if (client == "atftp")
      return RunProgram("/usr/bin/atftp", {"--option", "blksize " + size, "-p", "-r", name, "-l",
                                           local, "127.0.0.1"});
    return RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "put", local, name});
  }

  static void ExpectNegotiated(const std::string& client, const cvd::testing::ProgramResult& got,
                               int blockSize) {
    const std::string size = std::to_string(blockSize);
    if (client == "curl") {
      EXPECT_NE(got.err.find("blksize parsed from OACK (" + size + ")"), std::string::npos)
          << got.err;
    } else if (client == "atftp") {
      EXPECT_NE((got.out + got.err).find("received OACK <blksize: " + size), std::string::npos)
          << got.out;
    }
  }

  std::filesystem::path download_;
};

TEST_F(RealClientTest, Curl) {
  for (int blockSize : {512, 1468, 8192}) CheckRoundTrips("curl", blockSize);
}

TEST_F(RealClientTest, Atftp) {
  for (int blockSize : {512, 1468, 8192}) CheckRoundTrips("atftp", blockSize);
}

// tftp-hpa's client asks for no options: it always moves 512-byte blocks.
TEST_F(RealClientTest, TftpHpa) { CheckRoundTrips("tftp-hpa", 512); }

TEST_F(RealClientTest, CurlSeesTheFileSize) {
  WriteFile(outgoing() / "sized.bin", std::string(4321, 's'));
  auto got =
      RunProgram("/usr/bin/curl", {"-sS", "-v", kUrl + "sized.bin", "-o", download_ / "sized.bin"});
  EXPECT_NE(got.err.find("tsize parsed from OACK (4321)"), std::string::npos) << got.err;
}

TEST_F(RealClientTest, MissingFileGivesTheClientNothing) {
  // tftp-hpa exits 0 and leaves an empty file here: its message tells what happened.
  auto got = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "get", "absent.bin",
                                          download_ / "absent.bin"});
  EXPECT_NE((got.out + got.err).find("File not found"), std::string::npos);
  EXPECT_TRUE(WaitForLog("Read request from 127.0.0.1 refused, File not found"));
  auto curl =
      RunProgram("/usr/bin/curl", {"-sS", kUrl + "absent.bin", "-o", download_ / "absent2.bin"});
  EXPECT_NE(curl.exitCode, 0);
}

TEST_F(RealClientTest, NetasciiArrivesAsTheClientHadIt) {
  const std::string text = "first line\nsecond\r\nlone\rcarriage\n\nlast without end";
  std::string big;
  for (int i = 0; i < 400; ++i) big += "line " + std::to_string(i) + " \r of text\n";
  for (const auto& [label, content] : {std::pair{"short", text}, std::pair{"long", big}}) {
    SCOPED_TRACE(label);
    const std::string name = std::string(label) + ".txt";
    WriteFile(outgoing() / name, content);
    WriteFile(download_ / name, content);

    auto hpaGet = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "netascii", "-c", "get", name,
                                               download_ / ("hpa-" + name)});
    EXPECT_EQ(ReadFile(download_ / ("hpa-" + name)), content) << hpaGet.out << hpaGet.err;
    auto atftpGet =
        RunProgram("/usr/bin/atftp", {"--option", "mode netascii", "-g", "-r", name, "-l",
                                      download_ / ("atftp-" + name), "127.0.0.1"});
    EXPECT_EQ(ReadFile(download_ / ("atftp-" + name)), content) << atftpGet.err;

    RunProgram("/usr/bin/tftp",
               {"127.0.0.1", "-m", "netascii", "-c", "put", download_ / name, "hpa-" + name});
    EXPECT_TRUE(WaitForLog("Receive 'hpa-" + name + "'"));
    EXPECT_EQ(ReadFile(incoming() / ("hpa-" + name)), content);
    RunProgram("/usr/bin/atftp", {"--option", "mode netascii", "-p", "-r", "atftp-" + name, "-l",
                                  download_ / name, "127.0.0.1"});
    EXPECT_TRUE(WaitForLog("Receive 'atftp-" + name + "'"));
    EXPECT_EQ(ReadFile(incoming() / ("atftp-" + name)), content);
  }
}

// What each client says when the server ends a transfer with an ERROR.
TEST_F(RealClientTest, TransfersPastTheLastBlockNumberEndAtOnce) {
  const std::uintmax_t size = 65535ull * 512;  // one block more than the numbers can count
  WriteSparseFile(outgoing() / "limit.bin", size);
  WriteSparseFile(download_ / "limit.bin", size);
  auto curl = RunProgram("/usr/bin/curl", {"-sS", kUrl + "limit.bin", "-o", download_ / "c.bin"});
  // curl's exit code for an ERROR 0 (it does not show the server's text); it used to wait
  // for minutes.
  EXPECT_EQ(curl.exitCode, 71) << curl.err;
  auto atftp = RunProgram("/usr/bin/atftp",
                          {"-g", "-r", "limit.bin", "-l", download_ / "a.bin", "127.0.0.1"});
  EXPECT_NE((atftp.out + atftp.err).find("File too large"), std::string::npos)
      << atftp.out << atftp.err;
  auto hpaGet = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "get", "limit.bin",
                                             download_ / "h.bin"});
  EXPECT_NE((hpaGet.out + hpaGet.err).find("Error code 0: File too large"), std::string::npos)
      << hpaGet.out << hpaGet.err;
  EXPECT_TRUE(WaitForLog("Read request from 127.0.0.1 refused, File too large", 5s, 3));

  // curl announces the size and is refused at once; tftp-hpa does not and is stopped after
  // block 65,535.
  auto curlPut =
      RunProgram("/usr/bin/curl", {"-sS", "-T", download_ / "limit.bin", kUrl + "up.bin"});
  EXPECT_EQ(curlPut.exitCode, 71) << curlPut.err;
  EXPECT_TRUE(WaitForLog("Write request from 127.0.0.1 refused, File too large"));
  auto hpaPut = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "put",
                                             download_ / "limit.bin", "up.bin"});
  EXPECT_NE((hpaPut.out + hpaPut.err).find("Error code 0: File too large"), std::string::npos)
      << hpaPut.out << hpaPut.err;
  EXPECT_TRUE(WaitForLog("Receive 'up.bin' (0 bytes) from 127.0.0.1 failed"));
  EXPECT_TRUE(std::filesystem::is_empty(incoming()));

  // In netascii each carriage return doubles on the wire (CR NUL): 17 million of them fit the
  // block numbers on disk but not on the wire, so the session stops after block 65,535. (Line
  // feeds double the same way, but tftp-hpa writes each one it receives with a seek of its
  // own: 17 million of those cost it a minute.)
  WriteFile(outgoing() / "lines.txt", std::string(17'000'000, '\r'));
  auto lines = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "netascii", "-c", "get", "lines.txt",
                                            download_ / "lines.txt"});
  EXPECT_NE((lines.out + lines.err).find("Error code 0: File too large"), std::string::npos)
      << lines.out << lines.err;
  EXPECT_TRUE(WaitForLog("Send 'lines.txt' (17000000 bytes) to 127.0.0.1 failed"));
}

TEST_F(RealClientTest, SecondWriterOfAFileIsRefused) {
  RawClient first;
  first.SendRequest(Packet(2, {"shared.bin", "octet"}));
  ASSERT_EQ(first.Receive(), Ack(0));
  WriteFile(download_ / "other.bin", "the other client's content");
  auto hpa = RunProgram("/usr/bin/tftp", {"127.0.0.1", "-m", "binary", "-c", "put",
                                          download_ / "other.bin", "shared.bin"});
  EXPECT_NE((hpa.out + hpa.err).find("Error code 0: File could not be opened"), std::string::npos)
      << hpa.out << hpa.err;
  auto curl =
      RunProgram("/usr/bin/curl", {"-sS", "-T", download_ / "other.bin", kUrl + "shared.bin"});
  EXPECT_EQ(curl.exitCode, 71) << curl.err;
  EXPECT_TRUE(WaitForLog("Write request from 127.0.0.1 refused, File could not be opened", 5s, 2));
  first.SendToSession(Data(1, "the first client's content"));
  EXPECT_EQ(first.Receive(), Ack(1));
  EXPECT_TRUE(WaitForLog("Receive 'shared.bin' (0 bytes) from 127.0.0.1 successful"));
  EXPECT_EQ(ReadFile(incoming() / "shared.bin"), "the first client's content");
}

TEST_F(RealClientTest, FifoInTheFolderDoesNotStopServing) {
  ASSERT_EQ(mkfifo((outgoing() / "pipe").c_str(), 0644), 0);
  WriteFile(outgoing() / "after.txt", "served");
  auto hpa = RunProgram("/usr/bin/tftp",
                        {"127.0.0.1", "-m", "binary", "-c", "get", "pipe", download_ / "pipe"});
  EXPECT_NE((hpa.out + hpa.err).find("Error code 0: File could not be opened"), std::string::npos)
      << hpa.out << hpa.err;
  auto curl =
      RunProgram("/usr/bin/curl", {"-sS", kUrl + "after.txt", "-o", download_ / "after.txt"});
  EXPECT_EQ(curl.exitCode, 0) << curl.err;
  EXPECT_EQ(ReadFile(download_ / "after.txt"), "served");
}

TEST(HeadlessProgram, ServesAFolderAndPrintsStampedLogLines) {
  std::string why = cvd::testing::EnterPrivateNetworkNamespace();
  if (!why.empty()) GTEST_SKIP() << why;
  cvd::testing::TempDir dir;
  WriteFile(dir / "out" / "hello.txt", "hello");
  std::filesystem::create_directories(dir / "in");
  const std::string logPath = dir / "log.txt";
  cvd::testing::BackgroundProgram server(
      {CVD_ZARNTFTPD, "--in", dir / "in", "--out", dir / "out", "--over", "0"}, logPath);

  // The server is up once it answers.
  std::string content;
  for (int attempt = 0; attempt < 50 && content.empty(); ++attempt) {
    RunProgram("/usr/bin/curl", {"-sS", kUrl + "hello.txt", "-o", dir / "got.txt"});
    content = ReadFile(dir / "got.txt");
    if (content.empty()) usleep(100000);
  }
  EXPECT_EQ(content, "hello");
  // The session logs its end once the client's last ACK has come, which may be after curl
  // has already exited.
  const std::string sent = "] Send 'hello.txt' (5 bytes) to 127.0.0.1 successful\n";
  EXPECT_TRUE(cvd::testing::WaitUntil(
      [&] { return ReadFile(logPath).find(sent) != std::string::npos; }, std::chrono::seconds(30)))
      << ReadFile(logPath);
  const int status = server.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = ReadFile(logPath);
  // Standard error shares the log: the start notice, then the stamped lines.
  EXPECT_EQ(log.rfind("zarntftpd: serving on UDP port 69\n[", 0), 0u) << log;
}

}  // namespace
}  // namespace cvd::tftp::testing
