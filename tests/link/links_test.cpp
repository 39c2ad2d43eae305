// The main dialog's link operations over real loopback sockets and a pseudo-terminal:
// the texts the user sees, the state each operation leaves, and the edits.
#include <dirent.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>

#include "core/format.h"
#include "link/icmp_pinger.h"
#include "link/local_addresses.h"
#include "link/net_util.h"
#include "link_test_support.h"
#include "pages/basic/ascii_view.h"

namespace ondrel::test {
namespace {

constexpr uint32_t kLoopback = 0x7f000001;

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

TEST(Links, RefusedConnectShowsTheTextAndTheDescription) {
  DialogFixture f;
  LoopbackSocket notListening(SOCK_STREAM);  // bound, so nobody else takes the port
  const uint16_t port = notListening.Port();
  f.dialog.SetRemoteAddress(kLoopback, port);
  f.Click(MainDialogModel::kIdOpenTcp);
  ASSERT_GE(f.statuses.size(), 2u);
  EXPECT_EQ(f.statuses[f.statuses.size() - 2], "Opening TCP Connection");
  EXPECT_EQ(f.LastStatus(), Format(" TCP Socket - Host 0x7f000001., port %d could not be connected ", port) +
                                "The attempt to connect was forcefully rejected.\n");
  EXPECT_TRUE(f.ui.boxes.empty());
  // Nothing is read from the unconnected socket: no display tick runs.
  QCoreApplication::processEvents();
  EXPECT_FALSE(WaitUntil([&] { return f.refreshes > 0; }, 100));
}

TEST(Links, ConnectThatGetsNoAnswerTimesOutWithTheDescription) {
  // A listener whose accept queue is full drops further connection requests, so
  // the connect neither succeeds nor is refused.
  LoopbackSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.Fd(), 0), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_in to = Loopback(listener.Port());
    ::connect(filler, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    fillers.push_back(filler);
  }
  DialogFixture f;
  f.dialog.SetRemoteAddress(kLoopback, listener.Port());
  f.Click(MainDialogModel::kIdOpenTcp);
  EXPECT_EQ(f.LastStatus(), Format(" TCP Socket - Host 0x7f000001., port %d could not be connected ", listener.Port()) +
                                "Attempt to connect timed out without establishing a connection.\n");
  EXPECT_TRUE(f.ui.boxes.empty());
  for (const int filler : fillers) ::close(filler);
}

TEST(Links, TcpOpenReportsEachStepAndReceives) {
  DialogFixture f;
  LoopbackSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.Fd(), 1), 0);
  const uint16_t port = listener.Port();
  f.dialog.SetRemoteAddress(kLoopback, port);
  f.Click(MainDialogModel::kIdOpenTcp);
  EXPECT_EQ(f.statuses, (std::vector<std::string>{
                            "Opening TCP Connection",
                            Format("Opened TCP connection on port %d, host 0x7f000001 OK\n", port),
                            Format("Open TCP Port %d OK on address 7f000001", port),
                        }));
  EXPECT_EQ(f.ui.boxes, (std::vector<std::string>{"Opened TCP Port OK"}));
  const int peer = ::accept(listener.Fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "rig", 3, 0), 3);
  ASSERT_TRUE(WaitUntil([&] { return f.Received() == "rig"; }));
  // The page's TCP send reaches the peer.
  const ByteCount sent = f.dialog.SendTcp("ack", 3);
  EXPECT_EQ(sent.value(), 3u);
  char reply[8] = {};
  EXPECT_EQ(::recv(peer, reply, sizeof reply, 0), 3);
  ::close(peer);
}

TEST(Links, OpeningUdpAfterTcpClosesTcpAndReadsUdp) {
  DialogFixture f;
  LoopbackSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.Fd(), 1), 0);
  f.dialog.SetRemoteAddress(kLoopback, listener.Port());
  f.dialog.OpenTcp();
  const int peer = ::accept(listener.Fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);

  const uint16_t port = f.OpenUdpOnFreePort();
  EXPECT_FALSE(f.dialog.TcpIsOpen());
  pollfd entry{peer, POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, 3000), 1);
  char byte = 0;
  EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);  // the TCP peer sees the close
  ::close(peer);

  LoopbackSocket sender(SOCK_DGRAM);
  sender.SendTo(port, "udp now");
  ASSERT_TRUE(WaitUntil([&] { return f.Received() == "udp now"; }));
  EXPECT_EQ(f.LastStatus(), Format("Open UDP Port %d OK on address 7f000001", 0));
}

TEST(Links, UdpPortAlreadyBoundGivesTheStatusAndTheBox) {
  DialogFixture f;
  LoopbackSocket holder(SOCK_DGRAM);
  f.dialog.SetRemoteAddress(kLoopback, holder.Port());
  f.Click(MainDialogModel::kIdOpenUdp);
  EXPECT_EQ(f.LastStatus(),
            std::string(" UDP Socket bind() failed: ") +
                "The socket's local address is already in use and the socket was not marked to allow address reuse "
                "with SO_REUSEADDR. This error usually occurs when executing bind, but could be delayed until this "
                "function if the bind was to a partially wild-card address (involving ADDR_ANY) and if a specific "
                "address needs to be committed at the time of this function.\n");
  EXPECT_EQ(f.ui.boxes, (std::vector<std::string>{"Failed to bind, port already in use?"}));
  EXPECT_FALSE(f.dialog.LinkOpen());
}

TEST(Links, PortEditReadsLikeAtoiAndKeepsThePortOnZero) {
  struct Row {
    const char* typed;
    uint16_t port;
  };
  const std::vector<Row> rows = {
      {"8898", 8898},
      {"0", 55535},
      {"", 55535},
      {"letters", 55535},
      {"70000", 4464},
      {" 42x", 42},
      {"+7", 7},
      {"-1", 65535},
      {"000", 55535},
      // Overlong input is read modulo 65536 without overflowing (the edit keeps 23 characters).
      {"99999999999999999999999", 65535},
      {"123456789012345678901234567", 17611},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    DialogFixture f;
    f.Type(MainDialogModel::kIdRemotePort, row.typed);
    EXPECT_EQ(f.dialog.RemotePort(), row.port);
  }
}

TEST(Links, AddressEditSetsBothCopiesAndSetRemoteAddressOnlyTheDialogs) {
  struct Row {
    const char* typed;
    uint32_t ip;
  };
  const std::vector<Row> rows = {
      {"10.1.2.3", 0x0a010203}, {"192.168.0.255", 0xc0a800ff}, {"10..2.", 0x0a000200}, {"", 0}, {"1.2", 0x01020000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    DialogFixture f;
    f.Type(MainDialogModel::kIdRemoteIp, row.typed);
    EXPECT_EQ(f.dialog.RemoteIp(), row.ip);
    EXPECT_EQ(f.dialog.Net().remoteIp, row.ip);
  }
  DialogFixture f;
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdRemoteIp), "127.0.0.1");
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdRemotePort), "55535");
  f.dialog.SetRemoteAddress(0xc0a80a14, 8898);
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdRemoteIp), "192.168.10.20");
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdRemotePort), "8898");
  EXPECT_EQ(f.dialog.RemoteIp(), 0xc0a80a14u);
  EXPECT_EQ(f.dialog.Net().remoteIp, kLoopback);
}

TEST(Links, OnlyAChoiceFromTheListChangesASerialSetting) {
  DialogFixture f;
  const MainDialogModel::SerialChoice start = f.dialog.SerialSelection();
  EXPECT_EQ(start.speedIndex, 6);
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdSpeed), "38400");
  EXPECT_EQ(f.dialog.MainWindow().Text(MainDialogModel::kIdDataBits), "8");
  f.Type(MainDialogModel::kIdDataBits, "9");
  f.Choose(MainDialogModel::kIdDataBits, -1);  // typing leaves no entry chosen
  EXPECT_EQ(f.dialog.SerialSelection().dataBitsIndex, 4);
  f.Choose(MainDialogModel::kIdParity, 3);
  f.Choose(MainDialogModel::kIdStopBits, 1);
  f.Choose(MainDialogModel::kIdDataBits, 1);
  f.Choose(MainDialogModel::kIdSpeed, 9);
  EXPECT_EQ(f.dialog.SerialSelection().parityIndex, 3);
  EXPECT_EQ(f.dialog.SerialSelection().stopBitsIndex, 1);
  EXPECT_EQ(f.dialog.SerialSelection().dataBitsIndex, 1);
  EXPECT_EQ(f.dialog.SerialSelection().speedIndex, 9);
}

TEST(Links, SendUdpTwiceLeavesOneSenderAimedAtTheValuesThenInForce) {
  DialogFixture f;
  LoopbackSocket first(SOCK_DGRAM);
  LoopbackSocket second(SOCK_DGRAM);
  f.Type(MainDialogModel::kIdRemotePort, Format("%d", first.Port()));
  f.Click(MainDialogModel::kIdSendUdp);
  EXPECT_EQ(f.LastStatus(), Format("Open UDP Send Port %d OK on address 7f000001", first.Port()));
  EXPECT_TRUE(f.dialog.Net().udpSendEnabled);
  const int descriptors = OpenDescriptors();

  f.Type(MainDialogModel::kIdRemotePort, Format("%d", second.Port()));
  f.Click(MainDialogModel::kIdSendUdp);
  EXPECT_EQ(OpenDescriptors(), descriptors);  // re-created, not added
  EXPECT_EQ(f.dialog.Net().udpSendAddress, (Ipv4Endpoint{kLoopback, second.Port()}));
  EXPECT_FALSE(f.dialog.LinkOpen());  // the links are not touched

  const ByteCount sent = f.dialog.SendFromUdpSender(f.dialog.Net().udpSendAddress, "frame", 5);
  EXPECT_EQ(sent.value(), 5u);
  std::string got;
  ASSERT_TRUE(second.Receive(got));
  EXPECT_EQ(got, "frame");
  EXPECT_FALSE(first.Receive(got, 50));
}

TEST(Links, SendHelloRepliesToTheLastSender) {
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  LoopbackSocket peer(SOCK_DGRAM);
  peer.SendTo(port, "hi");
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == 1; }));
  f.ClickPage(AsciiView::kIdSendHello);
  std::string got;
  ASSERT_TRUE(peer.Receive(got));
  EXPECT_EQ(got, "Hello World\n");
  f.ClickPage(AsciiView::kIdSend);
  ASSERT_TRUE(peer.Receive(got));
  EXPECT_EQ(got, "Goodbye World\n");
  EXPECT_TRUE(f.ui.boxes.empty());
}

TEST(Links, SendHelloWritesToTheSerialPortWhenNoUdpIsOpenAndGoodbyeDoesNot) {
  DialogFixture f;
  PtyPair pty;
  f.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
  EXPECT_EQ(f.LastStatus(), "Open Serial Port " + pty.SlavePath() + " OK");
  f.ClickPage(AsciiView::kIdSendHello);
  EXPECT_EQ(pty.ReadMaster(), "Hello World\n");
  f.ClickPage(AsciiView::kIdSend);
  EXPECT_EQ(f.LastStatus(), " UDP Send to() failed: The descriptor is not a socket.\n");
  EXPECT_EQ(pty.ReadMaster(100), "");
}

TEST(Links, SendHelloWithNoLinkShowsTheBoxAndGoodbyeReportsTheFailure) {
  DialogFixture f;
  f.ClickPage(AsciiView::kIdSendHello);
  EXPECT_EQ(f.ui.boxes, (std::vector<std::string>{"No opened serial or UDP connection"}));
  f.ClickPage(AsciiView::kIdSend);
  EXPECT_EQ(f.LastStatus(), " UDP Send to() failed: The descriptor is not a socket.\n");
  const ByteCount written = f.dialog.WriteSerial("x", 1);
  EXPECT_FALSE(written.ok());
}

TEST(Links, SerialOpenFailuresShowTheirBoxesAndLeaveThePortClosed) {
  PtyPair pty;
  const std::string notATerminal = ::testing::TempDir() + "ondrel_not_a_tty";
  if (FILE* file = std::fopen(notATerminal.c_str(), "w")) std::fclose(file);
  struct Row {
    const char* name;
    std::string device;
    int dataBitsIndex, stopBitsIndex;
    std::vector<std::string> boxes;  // empty: opens
  };
  const std::string name = pty.SlavePath();
  const std::vector<Row> rows = {
      {"8 data bits, 1 stop bit", name, 4, 0, {}},
      {"4 data bits",
       name,
       0,
       0,
       {"Error setting Device Control Block port " + name + ", protocol not set\n", "Open Serial Port failed"}},
      {"1.5 stop bits",
       name,
       4,
       1,
       {"Error setting Device Control Block port " + name + ", protocol not set\n", "Open Serial Port failed"}},
      {"no such device",
       "/nonexistent/ttyONDREL",
       4,
       0,
       {"Error Opening port /nonexistent/ttyONDREL\n", std::string(std::strerror(ENOENT)) + " (error 2)",
        "Open Serial Port failed"}},
      {"not a terminal",
       notATerminal,
       4,
       0,
       {"Error getting Device Control Block port " + notATerminal + ", protocol not set\n", "Open Serial Port failed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogFixture f;
    f.OpenSerial(row.device, row.dataBitsIndex, row.stopBitsIndex);
    EXPECT_EQ(f.ui.boxes, row.boxes);
    EXPECT_EQ(f.dialog.SerialIsOpen(), row.boxes.empty());
  }
  std::remove(notATerminal.c_str());
}

// A full serial buffer is a serial fault: the status line gives the system's text for
// it, not the socket table's "marked as nonblocking".
TEST(Links, FullSerialBufferShowsTheSerialErrorText) {
  DialogFixture f;
  PtyPair pty;  // nobody reads the master: the slave's output fills up
  f.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
  // The kernel moves a pseudo-terminal's output on in the background, so room can
  // open up between filling it and the click: fill and click again until a write fails.
  const std::string block(4096, 'x');
  ByteCount written;
  const std::string prefix = " Serial write failed: ";
  for (int round = 0; round < 20 && f.LastStatus().rfind(prefix, 0) != 0; ++round) {
    written = {};
    for (int i = 0; i < 4096 && written.ok(); ++i) written = f.dialog.WriteSerial(block.data(), block.size());
    ASSERT_FALSE(written.ok()) << "the pseudo-terminal never filled";
    f.ClickPage(AsciiView::kIdSendHello);
  }
  EXPECT_EQ(f.LastStatus(), prefix + std::strerror(written.error()) + "\n");
  EXPECT_TRUE(f.dialog.SerialIsOpen());
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is asked for, and
// says nothing: the settings are read back and the ones it did not take are named,
// with the port left open. Parity checking is on whenever a parity is chosen.
TEST(Links, SerialSettingsTheDeviceDidNotHoldAreNamedAndThePortStaysOpen) {
  struct Row {
    const char* name;
    int dataBitsIndex, stopBitsIndex, parityIndex;
    std::string notHeld;  // empty: all held
  };
  const std::vector<Row> rows = {
      {"8N1", 4, 0, 0, ""},
      {"8N2", 4, 2, 0, ""},
      {"7 data bits", 3, 0, 0, "data bits 7 (holds 8)"},
      {"even parity", 4, 0, 2, "parity Even (holds No)"},
      {"7E1", 3, 0, 2, "data bits 7 (holds 8), parity Even (holds No)"},
      {"5 data bits, mark parity", 1, 0, 3, "data bits 5 (holds 8), parity Mark (holds No)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogFixture f;
    PtyPair pty;
    f.OpenSerial(pty.SlavePath(), row.dataBitsIndex, row.stopBitsIndex, row.parityIndex);
    EXPECT_TRUE(f.ui.boxes.empty()) << f.ui.boxes.front();
    EXPECT_TRUE(f.dialog.SerialIsOpen());
    const std::string ok = "Open Serial Port " + pty.SlavePath() + " OK";
    EXPECT_EQ(f.LastStatus(), row.notHeld.empty() ? ok : ok + ", but the device did not hold: " + row.notHeld);
    termios attributes{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &attributes), 0);
    EXPECT_EQ((attributes.c_iflag & INPCK) != 0, row.parityIndex != 0);
  }
}

TEST(Links, OpenSerialUsesTheKeptIndexAndSaysSoWhenItNamesNoPort) {
  {
    SCOPED_TRACE("a rescan clears the box's selection but keeps the index");
    DialogFixture f;
    PtyPair pty;
    f.dialog.AddSerialDevice(pty.SlavePath());
    const Control* box = f.dialog.MainWindow().Find(MainDialogModel::kIdPort);
    f.Choose(MainDialogModel::kIdPort, static_cast<int>(box->items.size()) - 1);
    f.Click(MainDialogModel::kIdRescan);  // a named device stays listed
    EXPECT_EQ(f.dialog.MainWindow().Selection(MainDialogModel::kIdPort), -1);
    f.Click(MainDialogModel::kIdOpenSerial);
    EXPECT_TRUE(f.dialog.SerialIsOpen());
    EXPECT_TRUE(f.ui.boxes.empty());
  }
  {
    SCOPED_TRACE("the index is past the end of the new list");
    DialogFixture f;
    const int listed = static_cast<int>(f.dialog.MainWindow().Find(MainDialogModel::kIdPort)->items.size());
    // An earlier scan found more ports than the next one does.
    const std::vector<std::string> earlier(static_cast<size_t>(listed) + 3, "gone");
    f.dialog.MainWindow().SetItems(MainDialogModel::kIdPort, earlier);
    f.Choose(MainDialogModel::kIdPort, listed + 2);
    f.Click(MainDialogModel::kIdRescan);
    f.Click(MainDialogModel::kIdOpenSerial);
    const std::string noPort =
        Format("No serial port is listed at entry %d; press Rescan and choose a port\n", listed + 3);
    EXPECT_EQ(f.ui.boxes, (std::vector<std::string>{noPort, "Open Serial Port failed"}));
    EXPECT_FALSE(f.dialog.SerialIsOpen());
  }
}

TEST(Links, OpeningAnotherLinkClosesTheSerialPort) {
  DialogFixture f;
  PtyPair pty;
  f.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(f.dialog.SerialIsOpen());
  const uint16_t port = f.OpenUdpOnFreePort();
  EXPECT_FALSE(f.dialog.SerialIsOpen());
  ASSERT_EQ(::write(pty.Master(), "late", 4), 4);
  LoopbackSocket peer(SOCK_DGRAM);
  peer.SendTo(port, "udp");
  ASSERT_TRUE(WaitUntil([&] { return !f.chunks.empty(); }));
  RunEventLoopFor(100);
  EXPECT_EQ(f.Received(), "udp");
}

TEST(Ping, ChecksumFollowsRfc1071) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t stored[2];  // the checksum as it sits in a packet
  };
  const std::vector<Row> rows = {
      {"the RFC's example", {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, {0x22, 0x0d}},
      {"odd trailing byte", {0x01}, {0xfe, 0xff}},
      {"carries folded", {0xff, 0xff, 0xff, 0xff}, {0x00, 0x00}},
      {"nothing", {}, {0xff, 0xff}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const uint16_t sum = InternetChecksum(row.bytes.data(), row.bytes.size());
    EXPECT_EQ(sum & 0xff, row.stored[0]);
    EXPECT_EQ(sum >> 8, row.stored[1]);
  }
}

TEST(Ping, EchoRequestLayout) {
  const auto packet = BuildEchoRequest(0x0102, 0x0a0b0c0d);
  std::vector<uint8_t> expected = {8, 0, 0, 0, 0, 0, 0x02, 0x01, 0x0d, 0x0c, 0x0b, 0x0a};
  expected.resize(kEchoRequestSize, 0x45);
  std::vector<uint8_t> got(packet.begin(), packet.end());
  got[2] = got[3] = 0;
  EXPECT_EQ(got, expected);
  // A packet with its checksum in place sums to zero.
  EXPECT_EQ(InternetChecksum(packet.data(), packet.size()), 0);
  // Consecutive sequences differ only where they should.
  const auto next = BuildEchoRequest(0x0103, 0x0a0b0c0d);
  EXPECT_EQ(next[6], 0x03);
  EXPECT_EQ(InternetChecksum(next.data(), next.size()), 0);
}

TEST(Ping, ReportsOneOfTheTwoOutcomes) {
  DialogFixture f;
  f.Click(MainDialogModel::kIdPing);
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  if (f.statuses.empty()) {
    // An ICMP socket was had: loopback always answers (or echoes the request back).
    EXPECT_EQ(f.ui.boxes[0], "Computer responded");
    EXPECT_EQ(f.dialog.PingSequence(), 1);
  } else {
    EXPECT_EQ(f.LastStatus().rfind("socket() fail ", 0), 0u);
    EXPECT_EQ(f.ui.boxes[0], "No Response from computer");
  }
}

TEST(LocalAddresses, FirstTwoAreShownWithLoopbackLast) {
  const std::vector<uint32_t> addresses = LocalIpv4Addresses();
  bool loopbackSeen = false;
  for (uint32_t ip : addresses) {
    const bool loopback = (ip >> 24) == 127;
    EXPECT_FALSE(loopbackSeen && !loopback) << "a loopback address before " << DottedAddress(ip);
    loopbackSeen = loopbackSeen || loopback;
  }
  DialogFixture f;
  const Window& main = f.dialog.MainWindow();
  EXPECT_EQ(main.Text(MainDialogModel::kIdIp1), addresses.size() > 0 ? DottedAddress(addresses[0]) : "");
  EXPECT_EQ(main.Text(MainDialogModel::kIdIp2), addresses.size() > 1 ? DottedAddress(addresses[1]) : "");
}

}  // namespace
}  // namespace ondrel::test
