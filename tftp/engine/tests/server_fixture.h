// A TFTP server on port 69 of a private network namespace, with its folders, its log lines,
// and a raw UDP client that sends hand-made datagrams.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/netns.h"
#include "testsupport/temp_dir.h"
#include "tftp/engine/server.h"

namespace cvd::tftp::testing {

using Bytes = std::string;

inline Bytes Packet(uint16_t opcode, std::initializer_list<std::string> texts) {
  Bytes out{static_cast<char>(opcode >> 8), static_cast<char>(opcode)};
  for (const auto& text : texts) {
    out += text;
    out.push_back('\0');
  }
  return out;
}

inline Bytes Ack(int block) {
  return Bytes{0, 4, static_cast<char>(block >> 8), static_cast<char>(block)};
}

inline Bytes Data(int block, const std::string& data) {
  return Bytes{0, 3, static_cast<char>(block >> 8), static_cast<char>(block)} + data;
}

inline Bytes ErrorPacket(int code, const std::string& text) {
  return Bytes{0, 5, static_cast<char>(code >> 8), static_cast<char>(code)} + text + '\0';
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of the size that takes no room on disk.
inline void WriteSparseFile(const std::filesystem::path& path, std::uintmax_t size) {
  WriteFile(path, "");
  std::filesystem::resize_file(path, size);
}

// What a folder holds, by name: the content of each file, "<other>" for anything else
// (a FIFO is never opened).
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadFile(entry.path()) : "<other>";
  }
  return contents;
}

// A UDP socket on 127.0.0.1 that talks to the server's port and then to a session's port.
class RawClient {
 public:
  RawClient() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void SendTo(uint16_t port, const Bytes& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void SendRequest(const Bytes& bytes) { SendTo(69, bytes); }
  // Sends to the port of the session that answered last.
  void SendToSession(const Bytes& bytes) { SendTo(sessionPort_, bytes); }

  // The next datagram within the time, if any; remembers the port it came from.
  std::optional<Bytes> Receive(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    pollfd fds{fd_, POLLIN, 0};
    if (poll(&fds, 1, static_cast<int>(within.count())) != 1) return std::nullopt;
    char buffer[70000];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return std::nullopt;
    sessionPort_ = ntohs(from.sin_port);
    return Bytes(buffer, static_cast<std::size_t>(n));
  }
  uint16_t sessionPort() const { return sessionPort_; }

 private:
  int fd_ = -1;
  uint16_t sessionPort_ = 0;
};

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = cvd::testing::EnterPrivateNetworkNamespace();
    if (!why.empty()) GTEST_SKIP() << why;
    std::filesystem::create_directories(incoming());
    std::filesystem::create_directories(outgoing());
  }
  void TearDown() override { server_.reset(); }

  std::filesystem::path incoming() const { return dir_ / "in"; }
  std::filesystem::path outgoing() const { return dir_ / "out"; }

  void StartServer(int overwrite = 1) {
    ServerEvents events;
    auto record = [this](std::string text) {
      std::lock_guard lock(mutex_);
      log_.push_back(std::move(text));
      changed_.notify_all();
    };
    events.log = record;
    // What a window would show, recorded as lines of their own.
    events.sessionStarted = [record](int row, const SessionSlot& slot, int image) {
      record("#started row " + std::to_string(row) + " image " + std::to_string(image) + " " +
             slot.fileName + " size " + std::to_string(slot.transferSize) + " blksize " +
             std::to_string(slot.blockSize));
    };
    events.advanceProgress = [record](int row, int64_t count) {
      record("#advance row " + std::to_string(row) + " by " + std::to_string(count));
    };
    events.statusText = [record](int row, const std::string& text) {
      record("#status row " + std::to_string(row) + " " + text);
    };
    events.sessionEnded = [record](int row) { record("#ended row " + std::to_string(row)); };
    server_ = std::make_unique<TftpServer>(
        ServerSettings{incoming().string(), outgoing().string(), overwrite}, events);
    ASSERT_TRUE(server_->StartServer());
  }

  // Waits for a log line (or as many) that contains the text; true when it came.
  bool WaitForLog(const std::string& text,
                  std::chrono::milliseconds within = std::chrono::seconds(30), int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] {
      int found = 0;
      for (const auto& line : log_) found += line.find(text) != std::string::npos;
      return found >= count;
    });
  }
  // The log lines, without the recorded window events.
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& line : log_)
      if (line.front() != '#') lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> events;
    for (const auto& line : log_)
      if (line.front() == '#') events.push_back(line);
    return events;
  }

  cvd::testing::TempDir dir_;
  std::unique_ptr<TftpServer> server_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> log_;
};

}  // namespace cvd::tftp::testing
