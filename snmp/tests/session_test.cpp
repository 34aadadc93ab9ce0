// The session against sockets and a fixture agent of the test's own: port choice, the codes
// of misuse, retransmission, replies that are late, foreign, long or broken, parallel
// requests, the datagram queue, the stop of the receive thread, and destruction while it
// waits.
#include <linux/sockios.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "snmp/datagram_queue.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_session.h"
#include "snmp/tests/fixture_agent.h"
#include "snmp/tests/test_support.h"
#include "testsupport/wait_for.h"

namespace cvd::snmp {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Answer;
using testing::Binding;
using testing::CodeOf;
using testing::FixtureAgent;
using testing::FixtureAnswer;
using testing::FixtureSocket;
using testing::Ip;
using testing::ResponseTo;

// Runs check in a child process inside a network namespace of its own, where no other test
// holds a port; true when the check passed there.
bool InPrivateNetwork(const std::function<bool()>& check) {
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int IntegerCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (int code) {
    return code;
  }
  return -1;
}

SnmpPdu GetRequest(const char* oid = "1.3.6.1.2.1.1.5.0") {
  SnmpPdu request;
  request.version = kSnmpVersion2c;
  request.community = "public";
  request.pduType = kPduGetRequest;
  request.AddVarbind(Binding(oid, kSyntaxNull));
  return request;
}

SnmpVarbind Text(const char* oid, const char* text) {
  SnmpVarbind v = Binding(oid, kSyntaxOctetString);
  v.SetValue(std::string_view(text));
  return v;
}

// A session with a request socket and its thread running.
std::unique_ptr<SnmpSession> RequestSession(std::int32_t timeoutMs, std::int32_t retries) {
  // A port of the kernel's choosing rather than the search from 29900, so that a late reply
  // meant for another test process's session never lands here.
  auto session = std::make_unique<SnmpSession>();
  session->OpenSessionPort(testing::FreeLoopbackPort(), timeoutMs, retries);
  session->StartReceiveThread();
  return session;
}

// A storm the owner cannot keep up with: datagrams beyond the bound are dropped, the waiting
// ones keep their order, and room made by fetching takes new ones again.
TEST(SnmpDatagramQueue, DropsBeyondItsBoundAndKeepsTheOrder) {
  DatagramQueue queue(3);
  auto datagram = [](std::uint16_t port) {
    SnmpDatagram d;
    d.sourcePort = port;
    d.data = {1};
    d.length = 1;
    return d;
  };
  for (std::uint16_t port = 1; port <= 3; ++port) EXPECT_TRUE(queue.Push(datagram(port)));
  EXPECT_FALSE(queue.Push(datagram(4)));
  EXPECT_EQ(queue.Pop()->sourcePort, 1);
  EXPECT_TRUE(queue.Push(datagram(5)));
  std::vector<std::uint16_t> order;
  while (auto d = queue.Wait(0)) order.push_back(d->sourcePort);
  EXPECT_EQ(order, (std::vector<std::uint16_t>{2, 3, 5}));

  // A batch from the receive thread: taken in order up to the bound, the rest dropped.
  std::vector<SnmpDatagram> batch;
  for (std::uint16_t port = 6; port <= 10; ++port) batch.push_back(datagram(port));
  EXPECT_EQ(queue.PushAll(batch), 2u);
  EXPECT_TRUE(batch.empty());
  order.clear();
  while (auto d = queue.Wait(0)) order.push_back(d->sourcePort);
  EXPECT_EQ(order, (std::vector<std::uint16_t>{6, 7, 8}));
}

// Taking the waiting datagrams at once: in order, after what the caller already holds, never
// more than asked for, and never past an Abort while the queue is empty.
TEST(SnmpDatagramQueue, WaitAllTakesTheWaitingDatagramsInOrder) {
  auto datagram = [](std::uint16_t port) {
    SnmpDatagram d;
    d.sourcePort = port;
    d.data = {static_cast<std::uint8_t>(port)};
    d.length = 1;
    return d;
  };
  auto ports = [](const std::deque<SnmpDatagram>& taken) {
    std::vector<std::uint16_t> result;
    for (const SnmpDatagram& d : taken) result.push_back(d.sourcePort);
    return result;
  };
  struct Case {
    const char* what;
    std::vector<std::uint16_t> held;    // already in the caller's hands
    std::vector<std::uint16_t> queued;  // pushed before the call
    std::size_t most;
    std::size_t taken;
    std::vector<std::uint16_t> after;  // the caller's hands after the call
    std::vector<std::uint16_t> left;   // still queued after the call
  };
  const Case cases[] = {
      {"nothing waits", {}, {}, 5, 0, {}, {}},
      {"a run into empty hands", {}, {1, 2, 3}, 5, 3, {1, 2, 3}, {}},
      {"a run of exactly most", {}, {1, 2, 3}, 3, 3, {1, 2, 3}, {}},
      {"more than most waits", {}, {1, 2, 3, 4}, 2, 2, {1, 2}, {3, 4}},
      {"a run after what is held", {7, 8}, {1, 2}, 5, 2, {7, 8, 1, 2}, {}},
      {"more than most after what is held", {7}, {1, 2, 3}, 1, 1, {7, 1}, {2, 3}},
      {"nothing waits, something held", {7}, {}, 5, 0, {7}, {}},
      {"none asked for", {}, {1}, 0, 0, {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatagramQueue queue(10);
    for (std::uint16_t port : c.queued) ASSERT_TRUE(queue.Push(datagram(port)));
    std::deque<SnmpDatagram> hands;
    for (std::uint16_t port : c.held) hands.push_back(datagram(port));
    EXPECT_EQ(queue.WaitAll(hands, c.most, 0), c.taken);
    EXPECT_EQ(ports(hands), c.after);
    std::deque<SnmpDatagram> rest;
    queue.WaitAll(rest, 100, 0);
    EXPECT_EQ(ports(rest), c.left);
    // The queue takes new datagrams after the hand-over (its list was swapped, not lost).
    ASSERT_TRUE(queue.Push(datagram(9)));
    EXPECT_EQ(queue.Pop()->sourcePort, 9);
  }

  // Abort ends a wait on an empty queue at once, but what waited before is still handed out.
  DatagramQueue queue(10);
  ASSERT_TRUE(queue.Push(datagram(1)));
  queue.Abort();
  std::deque<SnmpDatagram> hands;
  EXPECT_EQ(queue.WaitAll(hands, 10, -1), 1u);
  EXPECT_EQ(queue.WaitAll(hands, 10, -1), 0u);
  EXPECT_EQ(ports(hands), (std::vector<std::uint16_t>{1}));
}

// Buffers handed back serve later datagrams: only ordinary sizes are kept, and no more than
// the stock holds.
TEST(SnmpDatagramQueue, KeepsOrdinaryBuffersHandedBackUpToItsStock) {
  DatagramQueue queue(10);
  auto withBuffer = [](std::size_t bytes) {
    SnmpDatagram d;
    d.data.resize(bytes);
    return d;
  };
  std::deque<SnmpDatagram> done;
  done.push_back(withBuffer(65507));              // a rare large one: freed
  done.push_back(withBuffer(0));                  // no buffer at all
  done.push_back(withBuffer(kSpareBufferBytes));  // the largest kept
  done.push_back(withBuffer(80));
  const std::uint8_t* kept[] = {done[2].data.data(), done[3].data.data()};
  queue.GiveBack(done);
  EXPECT_TRUE(done.empty());
  std::vector<std::vector<std::uint8_t>> buffers;
  queue.TakeBuffers(buffers, 10);
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0].data(), kept[0]);
  EXPECT_EQ(buffers[1].data(), kept[1]);
  buffers.clear();
  queue.TakeBuffers(buffers, 10);
  EXPECT_TRUE(buffers.empty());

  for (std::size_t i = 0; i < kSpareBuffers + 5; ++i) done.push_back(withBuffer(80));
  queue.GiveBack(done);
  queue.TakeBuffers(buffers, 2);
  EXPECT_EQ(buffers.size(), 2u);
  queue.TakeBuffers(buffers, kSpareBuffers * 2);
  EXPECT_EQ(buffers.size(), kSpareBuffers);
}

// A buffer handed back and used again holds the next datagram's bytes only: a short datagram
// after a long one arrives at its own length, with nothing of the long one's tail.
TEST(SnmpSessionQueue, DatagramsInBuffersHandedBackCarryOnlyTheirOwnBytes) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  session.StartReceiveThread();
  FixtureSocket sender("127.0.0.1");
  std::deque<SnmpDatagram> taken;
  sender.SendTo(port, std::vector<std::uint8_t>(1500, 0xAA));
  ASSERT_EQ(session.ReceiveDatagrams(taken, 10, 2000), 1u);
  const std::uint8_t* buffer = taken[0].data.data();
  session.GiveBackDatagrams(taken);
  EXPECT_TRUE(taken.empty());

  sender.SendTo(port, std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_EQ(session.ReceiveDatagrams(taken, 10, 2000), 1u);
  EXPECT_EQ(taken[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(taken[0].length, 3);
  EXPECT_EQ(taken[0].data.data(), buffer);  // the long one's buffer, used again
}

TEST(SnmpSessionPorts, SearchesUpwardFromTheFirstPortAndGivesUpAfter514) {
  EXPECT_TRUE(InPrivateNetwork([] {
    SnmpSession first;
    SnmpSession second;
    if (first.OpenSessionPort(0, 100, 1) != 29900) return false;
    if (second.OpenSessionPort(0, 100, 1) != 29901) return false;
    if (first.OpenPort(0, true) != 23100 || first.OpenPort(0, true) != 23101) return false;
    // A port in use without search gives 0; the request port itself is refused.
    if (second.OpenPort(23100, false) != 0) return false;
    if (CodeOf([&] { second.OpenPort(29901, true); }) != 1) return false;
    if (CodeOf([&] { second.OpenPort(0, false); }) != 1) return false;
    return true;
  }));
  EXPECT_TRUE(InPrivateNetwork([] {
    std::vector<std::unique_ptr<SnmpSession>> holders;
    for (int port = 29900; port <= 30413; ++port) {
      holders.push_back(std::make_unique<SnmpSession>());
      holders.back()->OpenSessionPort(static_cast<std::uint16_t>(port), 100, 1);
    }
    SnmpSession last;
    return IntegerCodeOf([&] { last.OpenSessionPort(0, 100, 1); }) == kSessionPortUnavailable;
  }));
}

TEST(SnmpSessionPorts, MisuseIsRefusedWithItsCode) {
  SnmpSession session;
  EXPECT_EQ(CodeOf([&] {
              SnmpPdu request = GetRequest();
              session.SendRequest(request, Ip("127.0.0.1"), 161);
            }),
            23);
  FixtureSocket taken("127.0.0.1");
  EXPECT_EQ(IntegerCodeOf([&] { session.OpenSessionPort(taken.port(), 100, 1); }),
            kSessionPortUnavailable);
  std::uint16_t requestPort = session.OpenSessionPort(0, 100, 1);
  SnmpPdu request = GetRequest();
  EXPECT_EQ(CodeOf([&] { session.SendRequest(request, Ip("127.0.0.1"), 161); }), 34);
  SnmpDatagram datagram;
  EXPECT_EQ(CodeOf([&] { session.ReceiveDatagram(datagram, 0); }), 34);
  EXPECT_EQ(CodeOf([&] { session.SendBytes(requestPort, Ip("127.0.0.1"), 9, {}); }), 34);
  session.StartReceiveThread();
  EXPECT_EQ(CodeOf([&] { session.OpenPort(0, true); }), 23);
  const std::vector<std::uint8_t> one{1};
  EXPECT_EQ(CodeOf([&] { session.SendBytes(requestPort, Ip("127.0.0.1"), 9, {}); }), 1);
  EXPECT_EQ(CodeOf([&] {
              session.SendBytes(static_cast<std::uint16_t>(requestPort + 1), Ip("127.0.0.1"), 9,
                                one);
            }),
            1);
}

TEST(SnmpSessionPorts, LocalHostAddressIsAnAddressOfThisHostsName) {
  SnmpIpAddress address = SnmpSession::LocalHostAddress();
  EXPECT_NE(address, SnmpIpAddress{});
}

TEST(SnmpSessionRequests, RetransmitsTheSameBytesAndGivesUpAfterTheTries) {
  FixtureAgent agent([](const SnmpPdu&, int) { return std::vector<FixtureAnswer>{}; });
  auto session = RequestSession(300, 2);
  SnmpPdu request = GetRequest();
  auto start = Clock::now();
  EXPECT_EQ(session->SendRequest(request, Ip("127.0.0.1"), agent.port()), nullptr);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(590));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto raw = agent.rawRequests();
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0], raw[1]);
}

TEST(SnmpSessionRequests, EveryRequestGetsAFreshIdAndItsOwnReply) {
  // Each request is answered at once and again 150 ms later; the late duplicate must not
  // be taken for the answer of the next request.
  FixtureAgent agent([](const SnmpPdu& request, int number) {
    SnmpPdu reply = ResponseTo(request, {Text("1.3.6.1.2.1.1.5.0", number == 0 ? "a" : "b")});
    return std::vector<FixtureAnswer>{Answer(reply), Answer(reply, 150)};
  });
  auto session = RequestSession(1000, 1);
  SnmpPdu request = GetRequest();
  auto first = session->SendRequest(request, Ip("127.0.0.1"), agent.port());
  const std::int32_t firstId = request.requestId;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto second = session->SendRequest(request, Ip("127.0.0.1"), agent.port());
  ASSERT_TRUE(first && second);
  EXPECT_NE(request.requestId, firstId);
  EXPECT_EQ(first->varbinds.at(0).GetText(), "a");
  EXPECT_EQ(second->varbinds.at(0).GetText(), "b");
  EXPECT_EQ(second->requestId, request.requestId);
  EXPECT_EQ(second->status, kPduStatusNormal);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last late duplicate
}

TEST(SnmpSessionRequests, AReplyFromAnotherAddressIsUsedOnlyWhenNoProperOneComes) {
  auto foreignThenProper = [](const SnmpPdu& request, int) {
    SnmpPdu reply = ResponseTo(request, {Text("1.3.6.1.2.1.1.5.0", "x")});
    return std::vector<FixtureAnswer>{Answer(reply, 0, true), Answer(reply, 50)};
  };
  auto onlyForeign = [](const SnmpPdu& request, int) {
    SnmpPdu reply = ResponseTo(request, {Text("1.3.6.1.2.1.1.5.0", "x")});
    return std::vector<FixtureAnswer>{Answer(reply, 0, true), Answer(reply, 0, true)};
  };
  {
    FixtureAgent agent(foreignThenProper);
    auto session = RequestSession(500, 1);
    SnmpPdu request = GetRequest();
    auto reply = session->SendRequest(request, Ip("127.0.0.1"), agent.port());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, kPduStatusNormal);
    ASSERT_EQ(reply->VarbindCount(), 1u);
    EXPECT_EQ(reply->varbinds[0].GetText(), "x");
  }
  {
    FixtureAgent agent(onlyForeign);
    auto session = RequestSession(300, 1);
    SnmpPdu request = GetRequest();
    auto reply = session->SendRequest(request, Ip("127.0.0.1"), agent.port());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, kPduStatusOtherSender);
    ASSERT_EQ(reply->VarbindCount(), 1u);  // the responder, listed once
    EXPECT_EQ(reply->varbinds[0].oid(), "0.0");
    EXPECT_EQ(reply->varbinds[0].GetIpAddress(), Ip("127.0.0.2"));
  }
}

TEST(SnmpSessionRequests, BrokenRepliesAreDroppedOrFlagged) {
  FixtureAgent agent([](const SnmpPdu& request, int number) {
    SnmpPdu reply = ResponseTo(request, {Text("1.3.6.1.2.1.1.5.0", "x")});
    std::vector<std::uint8_t> bytes = reply.EncodePdu();
    if (number == 0) {
      // The proper reply with bytes behind it, 5000 in all: received whole, the message does
      // not end where the datagram ends, and without a request id it answers nothing.
      bytes.resize(5000, 0);
      return std::vector<FixtureAnswer>{{bytes, 0, false}};
    }
    // Intact up to the request id, then an error status that breaks off (all lengths here
    // are in the short form).
    std::size_t pdu = 2 + 3 + 2 + request.community.size();
    std::size_t idEnd = pdu + 2 + 2 + bytes[pdu + 3];
    bytes.resize(idEnd);
    bytes.push_back(0x02);
    bytes.push_back(0x01);
    bytes[pdu + 1] = static_cast<std::uint8_t>(bytes.size() - pdu - 2);
    bytes[1] = static_cast<std::uint8_t>(bytes.size() - 2);
    return std::vector<FixtureAnswer>{{bytes, 0, false}};
  });
  auto session = RequestSession(300, 1);
  SnmpPdu request = GetRequest();
  EXPECT_EQ(session->SendRequest(request, Ip("127.0.0.1"), agent.port()), nullptr);
  auto flagged = session->SendRequest(request, Ip("127.0.0.1"), agent.port());
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flagged->status, kPduStatusUndecodable);
  EXPECT_EQ(flagged->requestId, request.requestId);
}

TEST(SnmpSessionRequests, ParallelRequestsResendOnlyTheUnanswered) {
  // Every tenth request is ignored the first time it arrives.
  std::mutex seenMutex;
  std::map<std::int32_t, int> seen;
  FixtureAgent agent([&](const SnmpPdu& request, int) {
    std::lock_guard lock(seenMutex);
    int times = ++seen[request.requestId];
    std::string oid(request.varbinds.at(0).oid());
    bool ignore = times == 1 && std::stoi(oid.substr(oid.rfind('.') + 1)) % 10 == 0;
    if (ignore) return std::vector<FixtureAnswer>{};
    return std::vector<FixtureAnswer>{Answer(ResponseTo(request, request.varbinds))};
  });
  // A second before a resend: a loaded machine may take a few hundred milliseconds to answer a
  // hundred requests, and a resend of an answered one is not what this case looks for.
  auto session = RequestSession(1000, 3);
  std::vector<SnmpPdu> messages;
  for (int i = 0; i < 100; ++i) {
    messages.push_back(GetRequest(("1.3.6.1.4.1.32473.9." + std::to_string(i)).c_str()));
  }
  std::vector<SnmpIpAddress> addresses(100, Ip("127.0.0.1"));
  std::vector<std::uint16_t> ports(100, agent.port());
  auto replies = session->SendRequests(messages, addresses, ports);
  ASSERT_EQ(replies.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(replies[i]) << i;
    EXPECT_EQ(replies[i]->requestId, messages[i].requestId);
    EXPECT_EQ(replies[i]->varbinds.at(0).oid(), messages[i].varbinds[0].oid());
  }
  EXPECT_EQ(agent.requests().size(), 110u);
  std::vector<std::uint16_t> shortPorts(99, agent.port());
  EXPECT_EQ(CodeOf([&] { session->SendRequests(messages, addresses, shortPorts); }), 1);
}

TEST(SnmpSessionQueue, QueuesOtherDatagramsWithTheirAddressesAndDropsBadOnes) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  session.StartReceiveThread();
  SnmpDatagram datagram;
  auto start = Clock::now();
  EXPECT_EQ(session.ReceiveDatagram(datagram, 0), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));

  FixtureSocket sender("127.0.0.1");
  // The largest UDP datagram arrives whole; an empty one is not queued.
  sender.SendTo(port, std::vector<std::uint8_t>(65507, 7));
  sender.SendTo(port, {});
  sender.SendTo(port, {1, 2, 3});
  ASSERT_EQ(session.ReceiveDatagram(datagram, 2000), 65507);
  EXPECT_EQ(datagram.data, std::vector<std::uint8_t>(65507, 7));
  ASSERT_EQ(session.ReceiveDatagram(datagram, 2000), 3);
  EXPECT_EQ(datagram.data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(session.EmptyDatagrams(), 1u);  // counted before what came after it is queued
  EXPECT_EQ(datagram.localPort, port);
  EXPECT_EQ(datagram.sourcePort, sender.port());
  EXPECT_EQ(datagram.sourceAddress, Ip("127.0.0.1"));

  // A message decodes on the way out, and a trap sent through the session arrives here.
  SnmpPdu trap = testing::TrapV1("public", 3, 99);
  EXPECT_TRUE(session.send(port, Ip("127.0.0.1"), port, trap));
  SnmpPdu received;
  std::uint16_t localPort = 0, sourcePort = 0;
  SnmpIpAddress source;
  ASSERT_TRUE(session.Receive(received, localPort, source, sourcePort, 2000));
  EXPECT_EQ(received.pduType, kPduTrapV1);
  EXPECT_EQ(received.errorIndex, 3);
  EXPECT_EQ(sourcePort, port);
  EXPECT_EQ(session.ReceiveDatagram(datagram, 0), 0);
}

// Senders that go on while an owner reads what waits before it closes: what they send once the
// sockets refuse new datagrams is refused as by a closed port, so the read ends with what had
// reached the sockets before, every datagram of it.
TEST(SnmpSessionQueue, WhatWaitsIsReadToItsEndWhileSendersGoOn) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  FixtureSocket sender("127.0.0.1");
  constexpr int kBefore = 20;
  for (int i = 0; i < kBefore; ++i) sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xAB});
  session.RefuseNewDatagrams();
  std::deque<SnmpDatagram> taken;
  std::size_t read = 0;
  for (int round = 0; round < 100; ++round) {
    sender.SendTo(port, {0xEE, 0xEE});  // a sender that goes on
    const std::size_t got = session.TakeWaiting(taken);
    if (got == 0) break;
    read += got;
  }
  EXPECT_EQ(read, static_cast<std::size_t>(kBefore));
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kBefore));
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i].data, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i), 0xAB}));
}

// An owner that closes its sockets without the receive thread (never started, or stopped)
// reads what waits in their buffers first: every datagram, the empty ones counted.
TEST(SnmpSessionQueue, WhatWaitsOnTheSocketsIsTakenWithoutTheThread) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  FixtureSocket sender("127.0.0.1");
  constexpr int kRun = 150;  // more than one batch
  auto sendRun = [&] {
    for (int i = 0; i < kRun; ++i) sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xAB});
    sender.SendTo(port, {});
  };
  auto takeAll = [&] {
    std::deque<SnmpDatagram> taken;
    std::size_t read = 0;
    while (std::size_t got = session.TakeWaiting(taken)) read += got;
    EXPECT_EQ(read, kRun + 1u);
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(kRun));
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].data, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i), 0xAB}));
      EXPECT_EQ(taken[i].localPort, port);
    }
  };
  sendRun();
  takeAll();  // before the thread starts
  EXPECT_EQ(session.EmptyDatagrams(), 1u);
  session.StartReceiveThread();
  std::deque<SnmpDatagram> none;
  EXPECT_EQ(CodeOf([&] { session.TakeWaiting(none); }), 23);
  session.StopReceiving();
  sendRun();
  takeAll();  // once the thread has ended
  EXPECT_EQ(session.EmptyDatagrams(), 2u);
}

// The receive thread takes datagrams in batches; a run longer than a batch (but within the
// socket buffer) arrives whole and in the order sent.
TEST(SnmpSessionQueue, ARunOfDatagramsSentAtOnceArrivesWholeAndInOrder) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  session.StartReceiveThread();
  FixtureSocket sender("127.0.0.1");
  constexpr int kRun = 150;
  for (int i = 0; i < kRun; ++i) sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xAB});
  SnmpDatagram datagram;
  for (int i = 0; i < kRun; ++i) {
    ASSERT_EQ(session.ReceiveDatagram(datagram, 2000), 2) << "datagram " << i;
    EXPECT_EQ(datagram.data[0], static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(session.ReceiveDatagram(datagram, 0), 0);
}

// Datagrams beyond the queue's bound while nobody reads are dropped and counted, each one
// exactly once; the waiting ones are the first sent, and reading frees room for more.
TEST(SnmpSessionQueue, DatagramsBeyondTheBoundAreCountedAsDropped) {
  constexpr std::size_t kBound = 5;
  SnmpSession session(kBound);
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  session.StartReceiveThread();
  FixtureSocket sender("127.0.0.1");
  constexpr std::uint64_t kSent = 20;
  for (std::uint64_t i = 0; i < kSent; ++i) {
    sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xCD});
    // One at a time, so that the socket buffer drops none: only the queue's drops are counted.
    if (i >= kBound) {
      ASSERT_TRUE(cvd::testing::WaitUntil(
          [&] { return session.DroppedDatagrams() == i + 1 - kBound; }, std::chrono::seconds(30)));
    }
  }
  SnmpDatagram datagram;
  for (std::size_t i = 0; i < kBound; ++i) {
    ASSERT_EQ(session.ReceiveDatagram(datagram, 2000), 2);
    EXPECT_EQ(datagram.data[0], static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(session.ReceiveDatagram(datagram, 0), 0);
  sender.SendTo(port, {0xEE});
  ASSERT_EQ(session.ReceiveDatagram(datagram, 2000), 1);
  EXPECT_EQ(session.DroppedDatagrams(), kSent - kBound);
}

// An owner that stops: once StopReceiving returns, everything the thread read waits in the
// queue, and what comes afterwards stays in the socket, unread.
TEST(SnmpSessionQueue, AfterStopReceivingWhatWasReadWaitsAndNothingMoreIsRead) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  session.StartReceiveThread();
  const int fd = session.SocketFd(port);
  auto unread = [fd] {
    int bytes = 0;
    ioctl(fd, SIOCINQ, &bytes);  // the first datagram waiting in the socket, 0 when none
    return bytes;
  };
  FixtureSocket sender("127.0.0.1");
  constexpr int kRead = 50;
  for (int i = 0; i < kRead; ++i) sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xAB});
  ASSERT_TRUE(cvd::testing::WaitUntil([&] { return unread() == 0; }, std::chrono::seconds(30)));
  session.StopReceiving();
  for (int i = 0; i < 20; ++i) sender.SendTo(port, {0xEE, 0xEE, 0xEE});
  std::deque<SnmpDatagram> taken;
  EXPECT_EQ(session.ReceiveDatagrams(taken, 1000, 0), static_cast<std::size_t>(kRead));
  for (int i = 0; i < kRead && i < static_cast<int>(taken.size()); ++i)
    EXPECT_EQ(taken[i].data[0], static_cast<std::uint8_t>(i));
  EXPECT_EQ(session.ReceiveDatagrams(taken, 1000, 0), 0u);
  EXPECT_EQ(unread(), 3);
}

// A burst that fits the session's receive buffer as bytes of traps waits in the kernel while
// nobody reads, and arrives whole once the receive thread runs.
TEST(SnmpSessionQueue, ABurstWithinTheReceiveBufferIsKeptWhileNobodyReads) {
  constexpr int kTrapSize = 80, kBurst = 131072 / kTrapSize;
  long rmemMax = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
  if (rmemMax < 8 * 131072) GTEST_SKIP() << "net.core.rmem_max " << rmemMax << " caps the buffer";
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  FixtureSocket sender("127.0.0.1");
  for (int i = 0; i < kBurst; ++i) sender.SendTo(port, std::vector<std::uint8_t>(kTrapSize, 1));
  session.StartReceiveThread();
  SnmpDatagram datagram;
  int received = 0;
  while (session.ReceiveDatagram(datagram, 1000) == kTrapSize) ++received;
  EXPECT_EQ(received, kBurst);
}

// Datagrams that wait in the socket together are taken by one receive call: the largest one
// and the empty one among them are handled like any other (kept whole, and not queued), the
// rest keep their order, and the owner takes the run in one piece.
TEST(SnmpSessionQueue, ARunTakenInOneReceiveKeepsItsOrderAroundLongAndEmptyDatagrams) {
  SnmpSession session;
  std::uint16_t port = session.OpenPort(0, true);
  ASSERT_NE(port, 0);
  FixtureSocket sender("127.0.0.1");
  // What is sent, and the length each arrives with (0: not queued).
  const std::vector<std::size_t> sent = {2, 65507, 0, 3, 0, 2, 1, 65507, 4};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    std::vector<std::uint8_t> bytes(sent[i], static_cast<std::uint8_t>(i));
    sender.SendTo(port, bytes);
  }
  // Sent before the thread runs, so they wait in the socket and come in one batch.
  session.StartReceiveThread();
  std::deque<SnmpDatagram> taken;
  std::vector<std::size_t> expected;
  for (std::size_t length : sent)
    if (length > 0) expected.push_back(length);
  while (taken.size() < expected.size()) ASSERT_GT(session.ReceiveDatagrams(taken, 100, 2000), 0u);
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    lengths.push_back(taken[i].data.size());
    EXPECT_EQ(taken[i].length, static_cast<std::int32_t>(taken[i].data.size()));
    EXPECT_EQ(taken[i].sourcePort, sender.port());
    EXPECT_EQ(taken[i].localPort, port);
  }
  EXPECT_EQ(lengths, expected);
  // Each carries its own bytes: the marker is the position it was sent at.
  std::vector<std::uint8_t> markers;
  for (const SnmpDatagram& d : taken) markers.push_back(d.data.front());
  EXPECT_EQ(markers, (std::vector<std::uint8_t>{0, 1, 3, 5, 6, 7, 8}));
  EXPECT_EQ(taken[1].data, std::vector<std::uint8_t>(65507, 1));
  EXPECT_EQ(session.ReceiveDatagrams(taken, 100, 0), 0u);
}

// Batches larger than the room left in the queue: the datagrams up to the bound are kept in
// order, every one beyond it is counted once (also where the bound falls inside a later
// batch), and the queue takes datagrams again once it is read.
TEST(SnmpSessionQueue, BatchesThatOverfillTheQueueKeepTheFirstAndCountTheRest) {
  struct Case {
    std::size_t bound, sent;
  };
  // The receive thread takes up to 64 datagrams per call.
  for (const Case& c : {Case{5, 20}, Case{1, 64}, Case{8, 200}, Case{70, 100}, Case{10, 10}}) {
    SCOPED_TRACE(::testing::Message() << "bound " << c.bound << ", sent " << c.sent);
    SnmpSession session(c.bound);
    std::uint16_t port = session.OpenPort(0, true);
    ASSERT_NE(port, 0);
    FixtureSocket sender("127.0.0.1");
    for (std::size_t i = 0; i < c.sent; ++i)
      sender.SendTo(port, {static_cast<std::uint8_t>(i), 0xCD});
    // Sent before the thread runs: they wait in the socket and come in full batches.
    session.StartReceiveThread();
    const std::size_t kept = std::min(c.sent, c.bound);
    ASSERT_TRUE(cvd::testing::WaitUntil([&] { return session.DroppedDatagrams() == c.sent - kept; },
                                        std::chrono::seconds(30)));
    std::deque<SnmpDatagram> taken;
    // Taken in runs of at most 3, so that a run also ends inside what a batch brought.
    while (taken.size() < kept) {
      std::size_t before = taken.size();
      ASSERT_GT(session.ReceiveDatagrams(taken, 3, 2000), 0u);
      EXPECT_LE(taken.size() - before, 3u);
    }
    EXPECT_EQ(taken.size(), kept);
    for (std::size_t i = 0; i < taken.size(); ++i)
      EXPECT_EQ(taken[i].data[0], static_cast<std::uint8_t>(i));
    sender.SendTo(port, {0xEE});
    taken.clear();
    ASSERT_EQ(session.ReceiveDatagrams(taken, 3, 2000), 1u);
    EXPECT_EQ(taken[0].data[0], 0xEE);
    EXPECT_EQ(session.DroppedDatagrams(), c.sent - kept);
  }
}

// An owner blocked on the batch receive is ended by AbortReceive, whether the abort comes
// while it waits or before it starts to; a session destroyed meanwhile joins cleanly.
TEST(SnmpSessionQueue, AbortEndsABatchWaitWithoutLimit) {
  for (bool abortFirst : {false, true}) {
    SCOPED_TRACE(abortFirst);
    SnmpSession session;
    session.OpenPort(0, true);
    session.StartReceiveThread();
    if (abortFirst) session.AbortReceive();
    std::atomic<int> result{-1};
    std::thread owner([&] {
      std::deque<SnmpDatagram> taken;
      result = static_cast<int>(session.ReceiveDatagrams(taken, 10, -1));
    });
    if (!abortFirst) session.AbortReceive();
    owner.join();
    EXPECT_EQ(result, 0);
  }
}

TEST(SnmpSessionQueue, AbortEndsAWaitWithoutLimit) {
  SnmpSession session;
  session.OpenPort(0, true);
  session.StartReceiveThread();
  std::int32_t length = -1;
  std::thread owner([&] {
    SnmpDatagram datagram;
    length = session.ReceiveDatagram(datagram, -1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session.AbortReceive();
  owner.join();
  EXPECT_EQ(length, 0);
}

TEST(SnmpSessionLifetime, DestroyingASessionWakesAndJoinsItsThread) {
  FixtureAgent agent([](const SnmpPdu&, int) { return std::vector<FixtureAnswer>{}; });
  for (int i = 0; i < 300; ++i) {
    SnmpSession session;
    session.OpenSessionPort(0, 50, 1);
    session.OpenPort(0, true);
    session.StartReceiveThread();
    if (i % 3 == 0) {
      SnmpPdu request = GetRequest();
      EXPECT_EQ(session.SendRequest(request, Ip("127.0.0.1"), agent.port()), nullptr);
    }
  }
}

}  // namespace
}  // namespace cvd::snmp
