// A small agent of the tests' own on 127.0.0.1 that answers each request as the test says:
// canned replies, late duplicates, replies from 127.0.0.2, over-long or broken datagrams, or
// nothing. TableModel answers Get, GetNext and GetBulk from a few rows, with the faults an
// agent can have. The agent's loop stops by itself after a minute at the latest.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "snmp/oid_text.h"
#include "snmp/snmp_pdu.h"
#include "testsupport/loopback_port.h"

namespace cvd::snmp::testing {

inline SnmpIpAddress Ip(const char* text) {
  SnmpIpAddress address;
  ParseIpv4Text(text, address);
  return address;
}

using cvd::testing::FreeLoopbackPort;

// A UDP socket bound to address on the port given, or on one the kernel picks (0).
class FixtureSocket {
 public:
  explicit FixtureSocket(const char* address, std::uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    local.sin_port = htons(port);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      throw std::runtime_error(std::string("cannot bind a socket on ") + address);
    }
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  ~FixtureSocket() { close(fd_); }
  FixtureSocket(const FixtureSocket&) = delete;
  FixtureSocket& operator=(const FixtureSocket&) = delete;

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }
  void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) const {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    SendTo(to, bytes);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// One datagram the agent sends in answer, after a pause, from 127.0.0.1 or from 127.0.0.2.
struct FixtureAnswer {
  std::vector<std::uint8_t> bytes;
  int delayMs = 0;
  bool fromOtherAddress = false;
};

inline FixtureAnswer Answer(const SnmpPdu& reply, int delayMs = 0, bool other = false) {
  return {reply.EncodePdu(), delayMs, other};
}

// The response to request carrying varbinds.
inline SnmpPdu ResponseTo(const SnmpPdu& request, std::vector<SnmpVarbind> varbinds,
                          std::int32_t errorStatus = 0, std::int32_t errorIndex = 0) {
  SnmpPdu reply;
  reply.version = request.version;
  reply.community = request.community;
  reply.pduType = kPduResponse;
  reply.requestId = request.requestId;
  reply.errorStatus = errorStatus;
  reply.errorIndex = errorIndex;
  reply.varbinds = std::move(varbinds);
  return reply;
}

class FixtureAgent {
 public:
  // Gets each decoded request and its number (from 0); returns what to send back.
  using Handler = std::function<std::vector<FixtureAnswer>(const SnmpPdu&, int)>;

  // port 0: one the kernel picks.
  explicit FixtureAgent(Handler handler, std::uint16_t port = 0)
      : handler_(std::move(handler)), main_("127.0.0.1", port), other_("127.0.0.2") {
    thread_ = std::thread([this] { Run(); });
  }
  ~FixtureAgent() {
    stop_ = true;
    thread_.join();
  }

  std::uint16_t port() const { return main_.port(); }
  std::vector<SnmpPdu> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::vector<std::uint8_t>> rawRequests() {
    std::lock_guard lock(mutex_);
    return raw_;
  }

 private:
  void Run() {
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{main_.fd(), POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      std::vector<std::uint8_t> bytes(65536);
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      ssize_t n = recvfrom(main_.fd(), bytes.data(), bytes.size(), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) continue;
      bytes.resize(static_cast<std::size_t>(n));
      SnmpPdu request;
      try {
        request.DecodeMessage(bytes.data(), bytes.size());
      } catch (...) {
        continue;
      }
      int number = 0;
      {
        std::lock_guard lock(mutex_);
        number = static_cast<int>(requests_.size());
        requests_.push_back(request);
        raw_.push_back(bytes);
      }
      for (const FixtureAnswer& answer : handler_(request, number)) {
        if (answer.delayMs > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        }
        (answer.fromOtherAddress ? other_ : main_).SendTo(from, answer.bytes);
      }
    }
  }

  Handler handler_;
  FixtureSocket main_;
  FixtureSocket other_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SnmpPdu> requests_;
  std::vector<std::vector<std::uint8_t>> raw_;
  std::thread thread_;
};

struct OidLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareOidText(a, b) < 0;
  }
};

// Objects an agent serves, in OID order, and how it answers.
struct TableModel {
  std::map<std::string, SnmpVarbind, OidLess> objects;
  std::size_t tooBigAbove = 1000;  // a response with more varbinds is answered tooBig
  std::int32_t endError = 2;       // SNMPv1 error status past the last object

  void Put(const std::string& oid, std::int32_t value) {
    SnmpVarbind v;
    v.SetOid(oid);
    v.SetSyntax(kSyntaxInteger);
    v.SetValue32(static_cast<std::uint32_t>(value));
    objects[oid] = v;
  }

  // The next object after oid, or an endOfMibView varbind naming oid.
  SnmpVarbind Next(std::string_view oid) const {
    auto next = objects.upper_bound(std::string(oid));
    if (next != objects.end()) return next->second;
    SnmpVarbind end;
    end.SetOid(oid);
    end.SetSyntax(kSyntaxEndOfMibView);
    return end;
  }

  SnmpPdu Respond(const SnmpPdu& request) const {
    std::vector<SnmpVarbind> out;
    if (request.pduType == kPduGetBulkRequest) {
      std::vector<std::string> cursors;
      for (const SnmpVarbind& v : request.varbinds) cursors.emplace_back(v.oid());
      for (std::int32_t r = 0; r < request.errorIndex; ++r) {
        for (std::string& cursor : cursors) {
          out.push_back(Next(cursor));
          cursor = std::string(out.back().oid());
        }
      }
    } else {
      for (std::size_t i = 0; i < request.varbinds.size(); ++i) {
        SnmpVarbind next = Next(request.varbinds[i].oid());
        if (next.syntax() == kSyntaxEndOfMibView && request.version == kSnmpVersion1) {
          return ResponseTo(request, request.varbinds, endError, static_cast<std::int32_t>(i + 1));
        }
        out.push_back(next);
      }
    }
    if (out.size() > tooBigAbove) return ResponseTo(request, {}, 1, 0);
    return ResponseTo(request, std::move(out));
  }
};

}  // namespace cvd::snmp::testing
