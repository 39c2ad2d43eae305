// The outbound link: target texts, each kind over loopback or a pseudo-terminal, open
// failures in one line, and pacing at absolute deadlines.
#include "link/link_target.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>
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
    LinkTarget expected;       // when ok
    std::string errorPart;     // when not ok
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
    std::string error;
    const std::optional<LinkTarget> target = ParseLinkTarget(row.text, error);
    ASSERT_EQ(target.has_value(), row.ok) << error;
    if (row.ok) {
      EXPECT_EQ(*target, row.expected);
      std::string again;
      EXPECT_EQ(ParseLinkTarget(LinkTargetText(*target), again), target) << again;
    } else {
      EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      EXPECT_NE(error.find("\"" + row.text + "\""), std::string::npos) << error;
    }
  }
}

LinkTarget Parse(const std::string& text) {
  std::string error;
  const std::optional<LinkTarget> target = ParseLinkTarget(text, error);
  if (!target) ADD_FAILURE() << error;
  return target.value_or(LinkTarget{});
}

TEST(OutboundLink, UdpSendsOneDatagramPerSendAndHearsTheReply) {
  LoopbackSocket receiver(SOCK_DGRAM);
  std::string error;
  auto link = OutboundLink::Open(Parse("udp:127.0.0.1:" + std::to_string(receiver.Port())), error);
  ASSERT_TRUE(link) << error;
  for (const std::string payload : {"first", "second datagram"}) {
    const IoResult sent = link->Send(payload.data(), payload.size());
    EXPECT_TRUE(sent.ok());
    EXPECT_EQ(sent.count, static_cast<long>(payload.size()));
    std::string got;
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, payload);
  }
  // The reply goes back to the link's own port.
  sockaddr_in from{};
  socklen_t size = sizeof from;
  char byte;
  link->Send("?", 1);
  ASSERT_EQ(::recvfrom(receiver.Fd(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&from), &size), 1);
  ::sendto(receiver.Fd(), "ok", 2, 0, reinterpret_cast<sockaddr*>(&from), size);
  char reply[16];
  const IoResult got = link->Receive(reply, sizeof reply, 3000);
  ASSERT_EQ(got.count, 2);
  EXPECT_EQ(std::string(reply, 2), "ok");
  // Nothing more: an empty receive within the wait, not an error.
  const IoResult quiet = link->Receive(reply, sizeof reply, 20);
  EXPECT_EQ(quiet.count, 0);
  EXPECT_TRUE(quiet.ok());
}

TEST(OutboundLink, TcpClientSendsTheWholeRunAndSeesThePeerClose) {
  LoopbackSocket server(SOCK_STREAM);
  ASSERT_EQ(::listen(server.Fd(), 1), 0);
  std::string error;
  auto link = OutboundLink::Open(Parse("tcp:127.0.0.1:" + std::to_string(server.Port())), error);
  ASSERT_TRUE(link) << error;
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
  const IoResult sent = link->Send(big.data(), big.size());
  reader.join();
  EXPECT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.count, static_cast<long>(big.size()));
  EXPECT_EQ(got, big);

  ::send(peer, "reply", 5, 0);
  char buffer[16];
  const IoResult reply = link->Receive(buffer, sizeof buffer, 3000);
  ASSERT_EQ(reply.count, 5);
  ::close(peer);
  const IoResult closed = link->Receive(buffer, sizeof buffer, 3000);
  EXPECT_EQ(closed.error, ECONNRESET);
}

TEST(OutboundLink, ListenerServesTheClientThatConnects) {
  std::string error;
  auto link = OutboundLink::Open(Parse("tcp-listen:127.0.0.1:0"), error);
  ASSERT_TRUE(link) << error;
  ASSERT_NE(link->LocalPort(), 0);
  EXPECT_FALSE(link->HasPeer());
  // Before a client comes, a send goes nowhere and says so.
  EXPECT_EQ(link->Send("a", 1).error, ENOTCONN);
  EXPECT_FALSE(link->WaitForPeer(10));

  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = test::Loopback(link->LocalPort());
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(link->WaitForPeer(3000));
  const IoResult sent = link->Send("hello", 5);
  EXPECT_TRUE(sent.ok());
  std::string got;
  ASSERT_TRUE(test::ReceiveWithin(client, got, 3000));
  EXPECT_EQ(got, "hello");
  ::send(client, "back", 4, 0);
  char buffer[8];
  EXPECT_EQ(link->Receive(buffer, sizeof buffer, 3000).count, 4);
  ::close(client);
}

TEST(OutboundLink, SerialWritesAndReadsThePseudoTerminal) {
  PtyPair pty;
  std::string error;
  auto link = OutboundLink::Open(Parse("serial:" + pty.SlavePath() + ":115200"), error);
  ASSERT_TRUE(link) << error;
  const std::string bytes("\x01\x02\x00\xff\r\n", 6);  // raw: no byte is translated
  EXPECT_TRUE(link->Send(bytes.data(), bytes.size()).ok());
  EXPECT_EQ(pty.ReadMaster(), bytes);
  ASSERT_EQ(::write(pty.Master(), "\x10\x0d", 2), 2);
  char buffer[8];
  const IoResult got = link->Receive(buffer, sizeof buffer, 3000);
  ASSERT_EQ(got.count, 2);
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
    std::string error;
    EXPECT_FALSE(OutboundLink::Open(Parse(row.text), error));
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
  EXPECT_EQ(pacer.AtRate(7, 0), start);   // as fast as possible
  EXPECT_EQ(pacer.AtRate(7, -5), start);
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 1), start + microseconds(1500));
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 3), start + microseconds(500));
  EXPECT_EQ(pacer.AtRecorded(microseconds(1500), 0), start);
  EXPECT_EQ(pacer.AtRecorded(microseconds(-5), 1), start);
}

TEST(Pacer, SendsTheCountAskedForAtTheRateWithinBoundedTime) {
  LoopbackSocket receiver(SOCK_DGRAM);
  std::string error;
  auto link = OutboundLink::Open(Parse("udp:127.0.0.1:" + std::to_string(receiver.Port())), error);
  ASSERT_TRUE(link) << error;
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
