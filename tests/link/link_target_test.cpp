// The outbound link: target texts, each kind over loopback or a pseudo-terminal, open
// failures in one line, and pacing at absolute deadlines.
#include "link/link_target.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link_test_support.h"

namespace ondrel {
namespace {

using test::LoopbackSocket;
using test::PtyPair;

TEST(LinkTarget, ParsesEveryKindAndRejectsBadTexts) {
  struct Row {
    std::string text;
    bool ok;
    LinkTarget expected;    // when ok
    std::string errorPart;  // when not ok
  };
  const auto net = [](LinkTarget::Kind kind, uint32_t ip, uint16_t port) {
    LinkTarget target;
    target.kind = kind;
    target.endpoint = {ip, port};
    return target;
  };
  const auto serial = [](std::string device, int bps) {
    LinkTarget target;
    target.kind = LinkTarget::Kind::Serial;
    target.device = std::move(device);
    target.bitsPerSecond = bps;
    return target;
  };
  const std::vector<Row> rows = {
      {"udp:127.0.0.1:55535", true, net(LinkTarget::Kind::Udp, 0x7f000001, 55535), ""},
      {"udp:localhost:9", true, net(LinkTarget::Kind::Udp, 0x7f000001, 9), ""},
      {"tcp:192.168.1.20:4000", true, net(LinkTarget::Kind::Tcp, 0xc0a80114, 4000), ""},
      {"tcp-listen:0.0.0.0:0", true, net(LinkTarget::Kind::TcpListen, 0, 0), ""},
      {"serial:/dev/ttyUSB0", true, serial("/dev/ttyUSB0", 38400), ""},
      {"serial:/dev/ttyUSB0:115200", true, serial("/dev/ttyUSB0", 115200), ""},
      // A device name with colons of its own keeps them; only a trailing number is a speed.
      {"serial:/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.0-port0", true,
       serial("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.0-port0", 38400), ""},
      {"", false, {}, "expected udp:HOST:PORT"},
      {"udp", false, {}, "expected udp:HOST:PORT"},
      {"http:1.2.3.4:80", false, {}, "unknown kind \"http\""},
      {"udp:127.0.0.1", false, {}, "expected HOST:PORT after the kind"},
      {"udp:127.0.0.1:", false, {}, "the port must be 1 to 65535"},
      {"udp:127.0.0.1:0", false, {}, "the port must be 1 to 65535"},
      {"tcp:127.0.0.1:65536", false, {}, "the port must be 1 to 65535"},
      {"tcp:127.0.0.1:12ab", false, {}, "the port must be 1 to 65535"},
      {"tcp:127.0.0.1:99999999999999", false, {}, "the port must be 1 to 65535"},
      {"tcp-listen:127.0.0.1:70000", false, {}, "the port must be 0 to 65535"},
      {"udp:300.1.1.1:5", false, {}, "the host is not an IPv4 address"},
      {"udp:camera.local:5", false, {}, "the host is not an IPv4 address"},
      {"serial:", false, {}, "no serial device named"},
      {"serial::9600", false, {}, "no serial device named"},
      {"serial:/dev/ttyS0:12345", false, {}, "speed 12345 is not one of the standard serial speeds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Result<LinkTarget> target = ParseLinkTarget(row.text);
    const std::string& error = target.message();
    ASSERT_EQ(target.ok(), row.ok) << error;
    if (row.ok) {
      EXPECT_EQ(target.value(), row.expected);
      const Result<LinkTarget> again = ParseLinkTarget(LinkTargetText(target.value()));
      ASSERT_TRUE(again.ok()) << again.message();
      EXPECT_EQ(again.value(), target.value());
    } else {
      EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      EXPECT_NE(error.find("\"" + row.text + "\""), std::string::npos) << error;
    }
  }
}

LinkTarget Parse(const std::string& text) {
  const Result<LinkTarget> target = ParseLinkTarget(text);
  if (!target.ok()) ADD_FAILURE() << target.message();
  return target.value();
}

// The open link, or null with the failure added to the test.
std::unique_ptr<OutboundLink> Open(const std::string& text) {
  Result<std::unique_ptr<OutboundLink>> opened = OutboundLink::Open(Parse(text));
  if (!opened.ok()) ADD_FAILURE() << opened.message();
  return std::move(opened).value();
}

TEST(OutboundLink, UdpSendsOneDatagramPerSendAndHearsTheReply) {
  LoopbackSocket receiver(SOCK_DGRAM);
  auto link = Open("udp:127.0.0.1:" + std::to_string(receiver.Port()));
  ASSERT_TRUE(link);
  for (const std::string payload : {"first", "second datagram"}) {
    const ByteCount sent = link->Send(payload.data(), payload.size());
    EXPECT_TRUE(sent.ok());
    EXPECT_EQ(sent.value(), payload.size());
    std::string got;
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, payload);
  }
  // The reply goes back to the link's own port.
  sockaddr_in from{};
  socklen_t size = sizeof from;
  char byte;
  ASSERT_TRUE(link->Send("?", 1).ok());
  ASSERT_EQ(::recvfrom(receiver.Fd(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&from), &size), 1);
  ::sendto(receiver.Fd(), "ok", 2, 0, reinterpret_cast<sockaddr*>(&from), size);
  char reply[16];
  const ByteCount got = link->Receive(reply, sizeof reply, 3000);
  ASSERT_EQ(got.value(), 2u);
  EXPECT_EQ(std::string(reply, 2), "ok");
  // Nothing more: an empty receive within the wait, not an error.
  const ByteCount quiet = link->Receive(reply, sizeof reply, 20);
  EXPECT_EQ(quiet.value(), 0u);
  EXPECT_TRUE(quiet.ok());
}

TEST(OutboundLink, TcpClientSendsTheWholeRunAndSeesThePeerClose) {
  LoopbackSocket server(SOCK_STREAM);
  ASSERT_EQ(::listen(server.Fd(), 1), 0);
  auto link = Open("tcp:127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_TRUE(link);
  const int peer = ::accept(server.Fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  // Larger than a socket buffer takes at once: Send waits for room until all is gone.
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string got;
  std::thread reader([&] {
    char buffer[65536];
    while (got.size() < big.size()) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
  });
  const ByteCount sent = link->Send(big.data(), big.size());
  reader.join();
  EXPECT_TRUE(sent.ok()) << sent.message();
  EXPECT_EQ(sent.value(), big.size());
  EXPECT_EQ(got, big);

  ::send(peer, "reply", 5, 0);
  char buffer[16];
  const ByteCount reply = link->Receive(buffer, sizeof buffer, 3000);
  ASSERT_EQ(reply.value(), 5u);
  ::close(peer);
  const ByteCount closed = link->Receive(buffer, sizeof buffer, 3000);
  EXPECT_EQ(closed.error(), ECONNRESET);
}

TEST(OutboundLink, ListenerServesTheClientThatConnects) {
  auto link = Open("tcp-listen:127.0.0.1:0");
  ASSERT_TRUE(link);
  ASSERT_NE(link->LocalPort(), 0);
  EXPECT_FALSE(link->HasPeer());
  // Before a client comes, a send goes nowhere and says so.
  EXPECT_EQ(link->Send("a", 1).error(), ENOTCONN);
  EXPECT_FALSE(link->WaitForPeer(10));

  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = test::Loopback(link->LocalPort());
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(link->WaitForPeer(3000));
  const ByteCount sent = link->Send("hello", 5);
  EXPECT_TRUE(sent.ok());
  std::string got;
  ASSERT_TRUE(test::ReceiveWithin(client, got, 3000));
  EXPECT_EQ(got, "hello");
  ::send(client, "back", 4, 0);
  char buffer[8];
  EXPECT_EQ(link->Receive(buffer, sizeof buffer, 3000).value(), 4u);
  ::close(client);
}

TEST(OutboundLink, SerialWritesAndReadsThePseudoTerminal) {
  PtyPair pty;
  auto link = Open("serial:" + pty.SlavePath() + ":115200");
  ASSERT_TRUE(link);
  const std::string bytes("\x01\x02\x00\xff\r\n", 6);  // raw: no byte is translated
  EXPECT_TRUE(link->Send(bytes.data(), bytes.size()).ok());
  EXPECT_EQ(pty.ReadMaster(), bytes);
  ASSERT_EQ(::write(pty.Master(), "\x10\x0d", 2), 2);
  char buffer[8];
  const ByteCount got = link->Receive(buffer, sizeof buffer, 3000);
  ASSERT_EQ(got.value(), 2u);
  EXPECT_EQ(std::string(buffer, 2), "\x10\x0d");
}

TEST(OutboundLink, OpenFailuresGiveOneLineNamingTheTarget) {
  LoopbackSocket busy(SOCK_STREAM);
  ASSERT_EQ(::listen(busy.Fd(), 1), 0);
  LoopbackSocket closedPort(SOCK_STREAM);  // bound, never listening: a connect is refused
  struct Row {
    std::string text;
    std::string errorPart;
  };
  const std::vector<Row> rows = {
      {"tcp:127.0.0.1:" + std::to_string(closedPort.Port()), "connect: Connection refused"},
      {"tcp-listen:127.0.0.1:" + std::to_string(busy.Port()), "bind: Address already in use"},
      {"serial:/nonexistent/ttyNothing", "open: No such file or directory"},
      {"serial:/dev/null", "not a serial device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Result<std::unique_ptr<OutboundLink>> opened = OutboundLink::Open(Parse(row.text));
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.value(), nullptr);
    const std::string& error = opened.message();
    EXPECT_NE(error.find("cannot open " + LinkTargetText(Parse(row.text))), std::string::npos) << error;
    EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(Pacer, DeadlinesAreAbsoluteFromTheStart) {
  const Pacer::Clock::time_point start{std::chrono::seconds(100)};
  const Pacer pacer(start);
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  EXPECT_EQ(pacer.AtRate(0, 50), start);
  EXPECT_EQ(pacer.AtRate(1, 50), start + milliseconds(20));
  EXPECT_EQ(pacer.AtRate(3000, 50), start + std::chrono::seconds(60));  // no drift after many
  EXPECT_EQ(pacer.AtRate(1, 3), start + std::chrono::nanoseconds(333333333));
  EXPECT_EQ(pacer.AtRate(7, 0), start);  // as fast as possible
  EXPECT_EQ(pacer.AtRate(7, -5), start);
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 1), start + microseconds(1500));
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 3), start + microseconds(500));
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 0), start);
  EXPECT_EQ(pacer.AtRecorded(microseconds(-5), 1), start);
}

TEST(Pacer, SendsTheCountAskedForAtTheRateWithinBoundedTime) {
  LoopbackSocket receiver(SOCK_DGRAM);
  auto link = Open("udp:127.0.0.1:" + std::to_string(receiver.Port()));
  ASSERT_TRUE(link);
  constexpr int kCount = 20;
  constexpr double kHz = 200;
  const Pacer pacer;
  for (uint64_t n = 0; n < kCount; ++n) {
    Pacer::WaitUntil(pacer.AtRate(n, kHz));
    // Never early: the n-th send is not before its deadline.
    EXPECT_GE(Pacer::Clock::now(), pacer.AtRate(n, kHz));
    const std::string payload = std::to_string(n);
    ASSERT_TRUE(link->Send(payload.data(), payload.size()).ok());
  }
  for (int n = 0; n < kCount; ++n) {
    std::string got;
    ASSERT_TRUE(receiver.Receive(got, 3000)) << n;
    EXPECT_EQ(got, std::to_string(n));
  }
  std::string extra;
  EXPECT_FALSE(receiver.Receive(extra, 20));
}

}  // namespace
}  // namespace ondrel
