// Throughput of our TFTP server against tftpd-hpa: the same files downloaded and uploaded
// with the same curl commands, both servers on port 69 of one private network namespace,
// one after the other. Prints MB/s of each and the ratio ours / tftpd-hpa per block size.
//
//   tftp_throughput <zarntftpd> <in.tftpd>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/machine_load.h"
#include "testsupport/background_program.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvd::testing::RunProgram;

constexpr std::size_t kFileSize = 8 * 1024 * 1024;  // 16384 blocks of 512 bytes
constexpr int kRounds = 6;
const int kBlockSizes[] = {512, 1468, 8192};
const char kCurl[] = "/usr/bin/curl";
const std::string kUrl = "tftp://127.0.0.1/";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (at most five seconds) until the server hands out the probe file.
bool AwaitServer(const fs::path& scratch) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    fs::remove(scratch / "probe.got");
    RunProgram(kCurl, {"-s", kUrl + "probe.txt", "-o", scratch / "probe.got"});
    if (ReadAll(scratch / "probe.got") == "probe") return true;
    usleep(100000);
  }
  return false;
}

struct Figures {
  double downloadSeconds = 0;
  double uploadSeconds = 0;
  bool ok = true;
};

// Runs one round of the same curl downloads and uploads against whichever server is up.
// Uploads land in uploadFolder under names of their own.
void Measure(const fs::path& served, const fs::path& uploadFolder, const fs::path& scratch,
             const std::string& content, int round, std::map<int, Figures>& figures) {
  {
    for (int blockSize : kBlockSizes) {
      Figures& f = figures[blockSize];
      const std::string size = std::to_string(blockSize);
      const fs::path local = scratch / ("got-" + size);
      fs::remove(local);
      auto start = std::chrono::steady_clock::now();
      auto got =
          RunProgram(kCurl, {"-sS", "--tftp-blksize", size, kUrl + "payload.bin", "-o", local});
      f.downloadSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (got.exitCode != 0 || ReadAll(local) != content) f.ok = false;

      const std::string upName = "up-" + size + "-" + std::to_string(round) + ".bin";
      start = std::chrono::steady_clock::now();
      auto put = RunProgram(
          kCurl, {"-sS", "--tftp-blksize", size, "-T", served / "payload.bin", kUrl + upName});
      f.uploadSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (put.exitCode != 0 || ReadAll(uploadFolder / upName) != content) f.ok = false;
      fs::remove(uploadFolder / upName);
    }
  }
}

double MegabytesPerSecond(double seconds) {
  return kRounds * double(kFileSize) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tftp_throughput <zarntftpd> <in.tftpd>\n");
    return 2;
  }
  if (!fs::exists(argv[2])) {
    std::printf("tftp_throughput: skipped, %s is not installed (package tftpd-hpa)\n", argv[2]);
    return 0;
  }
  std::string why = cvd::testing::EnterPrivateNetworkNamespace();
  if (!why.empty()) {
    std::printf("tftp_throughput: skipped, %s\n", why.c_str());
    return 0;
  }
  cvd::testing::TempDir dir;
  const fs::path served = dir / "served", incoming = dir / "incoming", scratch = dir / "scratch";
  for (const auto& folder : {served, incoming, scratch}) fs::create_directories(folder);
  std::string content(kFileSize, '\0');
  std::mt19937 random(23);
  for (char& c : content) c = static_cast<char>(random());
  std::ofstream(served / "payload.bin", std::ios::binary) << content;
  std::ofstream(served / "probe.txt", std::ios::binary) << "probe";

  // The servers take turns round by round, so that a busy moment of the machine weighs on
  // both alike.
  std::map<int, Figures> ours, peer;
  for (int round = 0; round < kRounds; ++round) {
    {
      cvd::testing::BackgroundProgram server({argv[1], "--in", incoming, "--out", served});
      if (!AwaitServer(scratch)) {
        std::fprintf(stderr, "tftp_throughput: zarntftpd did not come up\n");
        return 1;
      }
      Measure(served, incoming, scratch, content, round, ours);
    }
    {
      // Foreground, IPv4, creating files, as root so the uploads may land in the folder.
      cvd::testing::BackgroundProgram server(
          {argv[2], "-L", "-4", "-c", "-u", "root", "-s", served});
      if (!AwaitServer(scratch)) {
        std::fprintf(stderr, "tftp_throughput: in.tftpd did not come up\n");
        return 1;
      }
      Measure(served, served, scratch, content, round, peer);
    }
  }

  std::printf("TFTP throughput, %d rounds of %zu bytes each way, curl as the client; %s\n",
              kRounds, kFileSize, cvd::bench::MachineLoad().c_str());
  std::printf("%-8s %-9s %12s %14s %8s\n", "blksize", "direction", "ours MB/s", "tftpd-hpa MB/s",
              "ratio");
  bool allOk = true;
  for (int blockSize : kBlockSizes) {
    const Figures& o = ours[blockSize];
    const Figures& p = peer[blockSize];
    allOk = allOk && o.ok && p.ok;
    std::printf("%-8d %-9s %12.2f %14.2f %8.2f\n", blockSize, "download",
                MegabytesPerSecond(o.downloadSeconds), MegabytesPerSecond(p.downloadSeconds),
                p.downloadSeconds / o.downloadSeconds);
    std::printf("%-8d %-9s %12.2f %14.2f %8.2f\n", blockSize, "upload",
                MegabytesPerSecond(o.uploadSeconds), MegabytesPerSecond(p.uploadSeconds),
                p.uploadSeconds / o.uploadSeconds);
  }
  if (!allOk) {
    std::fprintf(stderr, "tftp_throughput: a transfer failed or its content differs\n");
    return 1;
  }
  return 0;
}
