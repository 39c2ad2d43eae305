// The "Atem" page over a real TCP link: a loopback listener plays the DC link bridge.
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/format.h"
#include "core/settings.h"
#include "link_test_support.h"
#include "pages/broadcast/atem_view.h"

namespace ondrel {
namespace {

constexpr int kAtemTab = 13;

// The bridge: a listener on 127.0.0.1 and the one connection it accepts.
class Bridge {
 public:
  explicit Bridge(int receiveBuffer = 0) : m_listener(SOCK_STREAM) {
    if (receiveBuffer > 0) {
      ::setsockopt(m_listener.Fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    ::listen(m_listener.Fd(), 1);
  }
  ~Bridge() {
    if (m_peer >= 0) ::close(m_peer);
  }
  uint16_t Port() const { return m_listener.Port(); }
  bool Accept(int timeoutMs = 3000) {
    pollfd entry{m_listener.Fd(), POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) != 1) return false;
    m_peer = ::accept(m_listener.Fd(), nullptr, nullptr);
    return m_peer >= 0;
  }
  // Reads until want bytes came or timeoutMs passed without any.
  std::string Read(size_t want, int timeoutMs = 3000) {
    std::string all;
    std::string part;
    while (all.size() < want && test::ReceiveWithin(m_peer, part, timeoutMs) && !part.empty()) all += part;
    return all;
  }
  int Peer() const { return m_peer; }

 private:
  test::LoopbackSocket m_listener;
  int m_peer = -1;
};

class AtemLink : public ::testing::Test {
 protected:
  void Open(Bridge& bridge) {
    fixture.dialog.SetRemoteAddress(kLoopbackIp, bridge.Port());
    fixture.dialog.OpenTcp();
    ASSERT_TRUE(bridge.Accept());
    ASSERT_TRUE(fixture.dialog.TcpIsOpen());
    fixture.dialog.ShowSelectedPage(kAtemTab);
    ASSERT_EQ(fixture.dialog.CurrentPageId(), 147);
  }
  void Drag(int pos) {
    fixture.dialog.CurrentPage()->window()->InputPos(AtemView::kIdSlider, pos);
    fixture.dialog.OnPageEvent({AtemView::kIdSlider, EventKind::SliderMoved});
  }

  test::DialogFixture fixture;
};

TEST_F(AtemLink, ElevenCommandsGoOutByteForByte) {
  Bridge bridge;
  Open(bridge);
  // Showing the page with the link open sent nothing.
  EXPECT_EQ(bridge.Read(1, 100), "");
  const int ids[] = {AtemView::kIdInput1, AtemView::kIdInput2,  AtemView::kIdInput3, AtemView::kIdInput4,
                     AtemView::kIdGoLive, AtemView::kIdGoStill, AtemView::kIdStill1, AtemView::kIdStill2,
                     AtemView::kIdStill3, AtemView::kIdStill4,  AtemView::kIdMix};
  for (int id : ids) {
    SCOPED_TRACE(id);
    const std::string line = AtemView::CommandFor(id);
    fixture.ClickPage(id);
    EXPECT_EQ(bridge.Read(line.size()), line);
    EXPECT_EQ(fixture.dialog.CurrentPage()->window()->Text(AtemView::kIdCommand), line);
  }
  EXPECT_EQ(std::string(AtemView::CommandFor(AtemView::kIdInput3)), "DC:bmd-atem/1/ProgramInputVideoSource/1/=3\n");
  EXPECT_TRUE(fixture.statuses.empty() || fixture.LastStatus().find("Send failed") == std::string::npos);
}

TEST_F(AtemLink, SliderSendsWhileDraggedAndNeverOnARedraw) {
  Bridge bridge;
  Open(bridge);
  Drag(2500);
  Drag(9999);
  const std::string expected = "DC:bmd-atem/1/TransitionPosition/1/=2500\nDC:bmd-atem/1/TransitionPosition/1/=9999\n";
  EXPECT_EQ(bridge.Read(expected.size()), expected);
  // Leaving the tab and coming back shows the slider at 0 again: nothing goes out.
  fixture.dialog.ShowSelectedPage(0);
  fixture.dialog.ShowSelectedPage(kAtemTab);
  fixture.dialog.CurrentPage()->window()->SetPos(AtemView::kIdSlider, 0);
  EXPECT_EQ(bridge.Read(1, 150), "");
}

TEST_F(AtemLink, ResponseArrivesInTheResponseField) {
  Bridge bridge;
  Open(bridge);
  const std::string answer = "DC:bmd-atem/1/ProgramInputVideoSource/1/=3 OK\n";
  ASSERT_EQ(::send(bridge.Peer(), answer.data(), answer.size(), 0), static_cast<ssize_t>(answer.size()));
  ASSERT_TRUE(test::WaitUntil([&] { return !fixture.chunks.empty(); }));
  EXPECT_EQ(fixture.dialog.CurrentPage()->window()->Text(AtemView::kIdResponse), answer.substr(0, 20));
}

TEST_F(AtemLink, SettingsButtonFillsTheAddressAndLeavesTheLinkAlone) {
  Bridge bridge;
  Open(bridge);
  const std::string before = fixture.dialog.MainWindow().Text(MainDialogModel::kIdRemoteIp);
  fixture.ClickPage(AtemView::kIdSettings);
  EXPECT_EQ(fixture.LastStatus(), AtemDcAddressNotSetText());
  EXPECT_EQ(fixture.dialog.MainWindow().Text(MainDialogModel::kIdRemoteIp), before);
  Settings settings;
  settings.atemDcIp = 0xC0A80A32;  // 192.168.10.50
  fixture.dialog.SetAppSettings(settings);
  fixture.ClickPage(AtemView::kIdSettings);
  EXPECT_EQ(fixture.dialog.MainWindow().Text(MainDialogModel::kIdRemoteIp), "192.168.10.50");
  EXPECT_EQ(fixture.dialog.MainWindow().Text(MainDialogModel::kIdRemotePort), "8898");
  EXPECT_TRUE(fixture.dialog.TcpIsOpen());
  EXPECT_EQ(bridge.Read(1, 100), "");
}

// The bridge reads slowly, so the socket takes only part of some lines: the rest of
// each follows as the bridge drains, so every line arrives whole and in order, none
// glued to a cut one.
TEST_F(AtemLink, ALineTheSocketTakesOnlyPartOfIsFinishedInOrder) {
  Bridge bridge(4096);
  Open(bridge);
  const int ids[] = {AtemView::kIdInput1, AtemView::kIdInput3, AtemView::kIdGoStill};
  constexpr size_t kClicks = 3000;
  std::string expected;
  for (size_t i = 0; i < kClicks; ++i) expected += AtemView::CommandFor(ids[i % 3]);
  std::string received;
  std::thread reader([&] {
    // About 256 kB/s: far slower than the clicks come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[256];
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{bridge.Peer(), POLLIN, 0};
      if (::poll(&entry, 1, 100) != 1) continue;
      const ssize_t n = ::recv(bridge.Peer(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  fixture.statuses.clear();
  for (size_t i = 0; i < kClicks; ++i) fixture.ClickPage(ids[i % 3]);
  reader.join();
  EXPECT_TRUE(received == expected) << "received " << received.size() << " of " << expected.size() << " bytes";
  for (const std::string& status : fixture.statuses) EXPECT_EQ(status.find("Send failed"), std::string::npos);
  EXPECT_TRUE(fixture.dialog.TcpIsOpen());
  EXPECT_EQ(fixture.dialog.CurrentPage()->window()->Text(AtemView::kIdCommand), AtemView::CommandFor(ids[2]));
}

// The bridge reads nothing: the lines fill its receive buffer, then the sender's. A line
// that could not go at all is a reported failure with the link left open; a line cut
// short closes the link with a status line, so no later line joins the cut one. Either
// way the command field shows only a line that went whole.
TEST_F(AtemLink, APeerThatStopsReadingNeverGetsALineGluedToACutOne) {
  Bridge bridge(4096);
  Open(bridge);
  fixture.statuses.clear();
  const std::string line = AtemView::CommandFor(AtemView::kIdInput1);
  size_t clicks = 0;
  for (; clicks < 2000000 && fixture.statuses.empty(); ++clicks) fixture.ClickPage(AtemView::kIdInput1);
  ASSERT_FALSE(fixture.statuses.empty());
  // Whatever happened, more clicks never put a piece of a line behind a cut one.
  for (int i = 0; i < 20 && fixture.dialog.TcpIsOpen(); ++i) fixture.ClickPage(AtemView::kIdInput3);
  std::string received;
  for (std::string part; test::ReceiveWithin(bridge.Peer(), part, 200) && !part.empty();) received += part;
  const size_t whole = received.size() / line.size() * line.size();
  std::string lines;
  for (size_t i = 0; i < whole / line.size(); ++i) lines += line;
  EXPECT_TRUE(received.substr(0, whole) == lines) << "a line was glued to a cut one";
  const std::string tail = received.substr(whole);
  if (!tail.empty()) {
    EXPECT_EQ(line.substr(0, tail.size()), tail);
    EXPECT_FALSE(fixture.dialog.TcpIsOpen());
    EXPECT_NE(fixture.statuses.front().find("closed"), std::string::npos) << fixture.statuses.front();
  } else {
    EXPECT_EQ(fixture.statuses.front(), Format("Send failed code %d\n", EAGAIN));
  }
  EXPECT_EQ(fixture.dialog.CurrentPage()->window()->Text(AtemView::kIdCommand), line);
  EXPECT_GT(clicks, 1u);
}

}  // namespace
}  // namespace ondrel
