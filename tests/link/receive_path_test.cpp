// The receive path: reads when data arrives, in the bounded chunks and rounds the
// pages rely on, nothing lost or reordered, only the page on show receiving.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "core/format.h"
#include "link/receive_poll.h"
#include "link_test_support.h"
#include "pages/basic/ascii_view.h"
#include "pages/osc/osc_out_view.h"

namespace ondrel::test {
namespace {

// Groups the chunks by the read round they came in, in order.
std::vector<std::vector<std::string>> ByRound(const std::vector<Chunk>& chunks) {
  std::map<unsigned, std::vector<std::string>> rounds;
  for (const Chunk& chunk : chunks) rounds[chunk.round].push_back(chunk.bytes);
  std::vector<std::vector<std::string>> grouped;
  for (auto& [round, bytes] : rounds) grouped.push_back(bytes);
  return grouped;
}

TEST(ReceivePath, WaitingDatagramsGoAtMostSixPerRoundAndAnEmptyOneEndsTheRound) {
  struct Row {
    const char* name;
    std::vector<std::string> datagrams;  // all waiting before the first read
    std::vector<std::vector<std::string>> rounds;
  };
  const std::vector<Row> rows = {
      {"seven give six then one", {"1", "2", "3", "4", "5", "6", "7"}, {{"1", "2", "3", "4", "5", "6"}, {"7"}}},
      {"an empty datagram ends the round", {"a", "b", "", "c"}, {{"a", "b"}, {"c"}}},
      {"an empty datagram first", {"", "x"}, {{"x"}}},
      {"thirteen",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
       {{"1", "2", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}, {"13"}}},
      // Datagrams taken with the empty one wait for the next round, which then takes
      // only what it still may: six in all.
      {"an empty datagram amid a full round",
       {"a", "", "b", "c", "d", "e", "f", "g", "h"},
       {{"a"}, {"b", "c", "d", "e", "f", "g"}, {"h"}}},
      {"an empty datagram after six", {"1", "2", "3", "4", "5", "6", "", "7"}, {{"1", "2", "3", "4", "5", "6"}, {"7"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogFixture f;
    const uint16_t port = f.OpenUdpOnFreePort();
    ASSERT_NE(port, 0);
    LoopbackSocket peer(SOCK_DGRAM);
    for (const std::string& datagram : row.datagrams) peer.SendTo(port, datagram);
    size_t expected = 0;
    for (const auto& round : row.rounds) expected += round.size();
    ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() >= expected; }));
    // No page ever sees an empty chunk, and nothing more arrives.
    RunEventLoopFor(100);
    EXPECT_EQ(ByRound(f.chunks), row.rounds);
  }
}

TEST(ReceivePath, BurstOfDatagramsReachesThePageWholeAndInOrder) {
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  LoopbackSocket peer(SOCK_DGRAM);
  constexpr int kDatagrams = 2000;
  constexpr int kBatch = 100;  // fits any kernel's default receive buffer
  std::string sent;
  for (int first = 0; first < kDatagrams; first += kBatch) {
    for (int i = first; i < first + kBatch; ++i) {
      const std::string datagram = Format("datagram %04d;", i);
      peer.SendTo(port, datagram);
      sent += datagram;
    }
    ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() >= static_cast<size_t>(first + kBatch); }));
  }
  EXPECT_EQ(f.chunks.size(), static_cast<size_t>(kDatagrams));
  EXPECT_EQ(f.Received(), sent);
  // Every datagram is one line of the ASCII page.
  const Window* list = f.dialog.CurrentPage()->window();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->LineCount(AsciiView::kIdList), kDatagrams);
  EXPECT_EQ(list->Line(AsciiView::kIdList, kDatagrams - 1), Format("datagram %04d;", kDatagrams - 1));
}

TEST(ReceivePath, AListBacklogIsShownAtOnceSoTheHostMissesNoLine) {
  // More lines than the backlog mark within one tick: the host is asked to show
  // them before the tick, so it never takes more than the mark at once.
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  Window* page = f.dialog.CurrentPage()->window();
  page->TakeChanges();
  size_t lines = 0, largest = 0;
  bool cleared = false;
  QObject::connect(&f.dialog, &MainDialogModel::RefreshDue, [&] {
    size_t taken = 0;
    for (const Change& change : page->TakeChanges()) {
      taken += change.kind == ChangeKind::LineAdded ? 1 : 0;
      cleared = cleared || change.kind == ChangeKind::LinesCleared;
    }
    lines += taken;
    largest = std::max(largest, taken);
  });
  LoopbackSocket peer(SOCK_DGRAM);
  constexpr int kDatagrams = static_cast<int>(Window::kListBacklogLines) + 300;
  constexpr int kBatch = 100;  // fits any kernel's default receive buffer
  for (int first = 0; first < kDatagrams; first += kBatch) {
    for (int i = first; i < std::min(first + kBatch, kDatagrams); ++i) peer.SendTo(port, std::to_string(i));
    ASSERT_TRUE(
        WaitUntil([&] { return f.chunks.size() >= static_cast<size_t>(std::min(first + kBatch, kDatagrams)); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return lines == static_cast<size_t>(kDatagrams); }));
  EXPECT_LE(largest, Window::kListBacklogLines);
  EXPECT_FALSE(cleared);
}

TEST(ReceivePath, SerialStreamArrivesWholeInChunksOfAtMost90Bytes) {
  DialogFixture f;
  PtyPair pty;
  f.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();

  std::string sent(64 * 1024, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('A' + (i * 7) % 26);
  size_t written = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (written < sent.size()) {
          const ssize_t n = ::write(pty.Master(), sent.data() + written, sent.size() - written);
          if (n > 0) written += static_cast<size_t>(n);
        }
        return f.Received().size() >= sent.size();
      },
      20000));
  EXPECT_EQ(f.Received(), sent);
  for (const Chunk& chunk : f.chunks) {
    ASSERT_GE(chunk.bytes.size(), 1u);
    ASSERT_LE(chunk.bytes.size(), 90u);
  }
}

TEST(ReceivePath, WaitingStreamBytesArriveAs90Then90Then20) {
  // Serial and TCP read at most 90 bytes per round, one round after the other.
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "tcp");
    DialogFixture f;
    PtyPair pty;
    LoopbackSocket listener(SOCK_STREAM);
    int peer = -1;
    if (serial) {
      f.OpenSerial(pty.SlavePath());
      ASSERT_TRUE(f.dialog.SerialIsOpen());
    } else {
      ASSERT_EQ(::listen(listener.Fd(), 1), 0);
      f.dialog.SetRemoteAddress(0x7f000001, listener.Port());
      f.dialog.OpenTcp();
      ASSERT_TRUE(f.dialog.TcpIsOpen());
      peer = ::accept(listener.Fd(), nullptr, nullptr);
      ASSERT_GE(peer, 0);
    }
    const std::string bytes(200, 'z');
    if (serial) {
      ASSERT_EQ(::write(pty.Master(), bytes.data(), bytes.size()), 200);
      // All 200 must be waiting before the port is read for this to be one burst.
      QElapsedTimer clock;
      clock.start();
      while (pty.QueuedAtSlave() < 200 && clock.elapsed() < 3000) std::this_thread::yield();
    } else {
      ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), 200);
    }
    ASSERT_TRUE(WaitUntil([&] { return f.Received().size() >= 200; }));
    std::vector<size_t> sizes;
    for (const Chunk& chunk : f.chunks) sizes.push_back(chunk.bytes.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{90, 90, 20}));
    EXPECT_EQ(ByRound(f.chunks).size(), 3u);
    if (peer >= 0) ::close(peer);
  }
}

TEST(ReceivePath, IdleLinkCallsNoPage) {
  DialogFixture f;
  f.OpenUdpOnFreePort();
  RunEventLoopFor(100);
  EXPECT_TRUE(f.chunks.empty());
  EXPECT_EQ(f.dialog.CurrentPage()->window()->LineCount(AsciiView::kIdList), 0);
}

// A serial link on a pseudo-terminal or a UDP link on a free port, fed alike.
struct SerialOrUdp {
  SerialOrUdp(DialogFixture& f, bool isSerial) : serial(isSerial) {
    if (serial) {
      f.OpenSerial(pty.SlavePath());
    } else {
      port = f.OpenUdpOnFreePort();
    }
  }
  bool IsOpen(DialogFixture& f) const { return serial ? f.dialog.SerialIsOpen() : port != 0; }
  void Send(const std::string& bytes) {
    if (serial) {
      ASSERT_EQ(::write(pty.Master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    } else {
      peer.SendTo(port, bytes);
    }
  }

  bool serial;
  PtyPair pty;
  LoopbackSocket peer{SOCK_DGRAM};
  uint16_t port = 0;
};

TEST(ReceivePath, IdleLinkArmsNoDisplayTickAndAChangeShowsAtTheNextOne) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "udp");
    DialogFixture f;
    SerialOrUdp link(f, serial);
    ASSERT_TRUE(link.IsOpen(f));
    // The status line of the open is shown by one tick; then nothing wakes.
    ASSERT_TRUE(WaitUntil([&] { return !f.dialog.DisplayTickArmed(); }));
    const int ticks = f.refreshes;
    RunEventLoopFor(6 * MainDialogModel::kSerialTickMs);
    EXPECT_EQ(f.refreshes, ticks);
    EXPECT_FALSE(f.dialog.DisplayTickArmed());

    // A chunk changes the list: one tick follows, and the line is in the model then.
    Window* page = f.dialog.CurrentPage()->window();
    page->TakeChanges();
    int linesAtTick = 0;
    QObject::connect(&f.dialog, &MainDialogModel::RefreshDue, [&] {
      for (const Change& change : page->TakeChanges()) linesAtTick += change.kind == ChangeKind::LineAdded ? 1 : 0;
    });
    link.Send("x");
    ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == 1; }));
    EXPECT_TRUE(f.dialog.DisplayTickArmed());
    ASSERT_TRUE(WaitUntil([&] { return f.refreshes == ticks + 1; }));
    EXPECT_EQ(linesAtTick, 1);
    RunEventLoopFor(3 * MainDialogModel::kSerialTickMs);
    EXPECT_EQ(f.refreshes, ticks + 1);
    EXPECT_FALSE(f.dialog.DisplayTickArmed());
  }
}

TEST(ReceivePath, DatagramsOfOneRoundEachLeaveTheirOwnSenderInThePeer) {
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  LoopbackSocket first(SOCK_DGRAM);
  LoopbackSocket second(SOCK_DGRAM);
  std::vector<uint16_t> peers;
  f.onChunk = [&](const Chunk&) { peers.push_back(f.dialog.Net().udpPeer.port); };
  // All waiting before the read, so that one round takes them together.
  const std::vector<const LoopbackSocket*> senders = {&first, &second, &second, &first, &second};
  for (size_t i = 0; i < senders.size(); ++i) senders[i]->SendTo(port, std::to_string(i));
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == senders.size(); }));
  std::vector<uint16_t> expected;
  for (const LoopbackSocket* sender : senders) expected.push_back(sender->Port());
  EXPECT_EQ(peers, expected);
  EXPECT_EQ(f.Received(), "01234");
  EXPECT_EQ(ByRound(f.chunks).size(), 1u);
}

TEST(ReceivePath, EachDatagramLeavesItsSenderInThePeer) {
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  // Before anything arrives the peer is the remote address and port.
  EXPECT_EQ(f.dialog.Net().udpPeer, (Ipv4Endpoint{0x7f000001, 0}));
  LoopbackSocket first(SOCK_DGRAM);
  LoopbackSocket second(SOCK_DGRAM);
  for (const LoopbackSocket* sender : {&first, &second, &first}) {
    const size_t before = f.chunks.size();
    sender->SendTo(port, "who");
    ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() > before; }));
    EXPECT_EQ(f.dialog.Net().udpPeer, (Ipv4Endpoint{0x7f000001, sender->Port()}));
  }
}

TEST(ReceivePath, OnlyThePageOnShowReceivesAndOscOutConsumesItsChunks) {
  DialogFixture f;
  const uint16_t port = f.OpenUdpOnFreePort();
  LoopbackSocket peer(SOCK_DGRAM);
  int pageChanges = 0;
  QObject::connect(&f.dialog, &MainDialogModel::PageChanged, [&] { ++pageChanges; });

  f.dialog.ShowSelectedPage(14);  // "Osc Out"
  EXPECT_EQ(f.dialog.CurrentPageId(), OscOutView::kPageId);
  EXPECT_EQ(f.dialog.Pages().ById(AsciiView::kPageId)->window(), nullptr);
  Window* oscOut = f.dialog.CurrentPage()->window();
  ASSERT_NE(oscOut, nullptr);
  oscOut->TakeChanges();
  const size_t statusesBefore = f.statuses.size();
  peer.SendTo(port, "for osc out");
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == 1; }));
  EXPECT_EQ(f.chunks[0].pageId, OscOutView::kPageId);
  EXPECT_FALSE(oscOut->HasChanges());
  EXPECT_EQ(f.statuses.size(), statusesBefore);

  // Back on "Ascii": a fresh, empty list that gets only what comes from now on.
  f.dialog.ShowSelectedPage(0);
  EXPECT_EQ(pageChanges, 2);
  EXPECT_EQ(f.dialog.Pages().ById(OscOutView::kPageId)->window(), nullptr);
  peer.SendTo(port, "for ascii");
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == 2; }));
  const Window* ascii = f.dialog.CurrentPage()->window();
  ASSERT_EQ(ascii->LineCount(AsciiView::kIdList), 1);
  EXPECT_EQ(ascii->Line(AsciiView::kIdList, 0), "for ascii");
}

TEST(ReceivePath, BoxFromAReceiveEntryPausesReadingUntilItCloses) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "udp");
    DialogFixture f;
    SerialOrUdp link(f, serial);
    ASSERT_TRUE(link.IsOpen(f));
    auto send = [&](const std::string& bytes) { link.Send(bytes); };
    f.onChunk = [&](const Chunk& chunk) {
      if (chunk.bytes == "first") f.dialog.Report().MessageBoxPrintf("checksum error");
    };
    bool pausedWhileOpen = false;
    size_t chunksWhileOpen = 0;
    f.ui.whileOpen = [&](const std::string&) {
      pausedWhileOpen = f.dialog.ReceivePaused();
      for (const char* later : {"second", "third", "fourth"}) send(later);
      // The box's own event loop runs on, but nothing is read meanwhile.
      RunEventLoopFor(4 * MainDialogModel::kSerialTickMs);
      chunksWhileOpen = f.chunks.size();
    };
    send("first");
    ASSERT_TRUE(WaitUntil([&] { return f.Received().size() >= std::string("firstsecondthirdfourth").size(); }));
    EXPECT_TRUE(pausedWhileOpen);
    EXPECT_EQ(chunksWhileOpen, 1u);
    EXPECT_FALSE(f.dialog.ReceivePaused());
    EXPECT_EQ(f.Received(), "firstsecondthirdfourth");
    EXPECT_EQ(f.ui.boxes, (std::vector<std::string>{"checksum error"}));
  }
}

// Counts the living copies of a round's function; read through statics, because the
// round must not touch its own captures to find out whether they still exist.
int g_liveRounds = 0;
struct RoundLife {
  RoundLife() { ++g_liveRounds; }
  RoundLife(const RoundLife&) { ++g_liveRounds; }
  ~RoundLife() { --g_liveRounds; }
};

TEST(ReceivePath, ALinkClosedDuringItsRoundLeavesTheRunningRoundIntact) {
  // As when a page's box is up and the user opens another link: the poll stops
  // while the round that opened the box has not returned yet.
  ReceivePoll poll;
  static ReceivePoll* s_poll = nullptr;
  static int s_liveAfterStop = -1;
  s_poll = &poll;
  s_liveAfterStop = -1;
  poll.WatchSignalled([life = RoundLife()] {
    s_poll->Stop();
    s_liveAfterStop = g_liveRounds;
    return ReceivePoll::RoundEnd::Drained;
  });
  ASSERT_TRUE(WaitUntil([&] { return s_liveAfterStop >= 0; }));
  EXPECT_GE(s_liveAfterStop, 1);
  EXPECT_FALSE(poll.Watching());
  EXPECT_EQ(g_liveRounds, 0);
}

TEST(ReceivePath, TcpPeerThatClosesLeavesTheLinkOpenAndQuiet) {
  DialogFixture f;
  LoopbackSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.Fd(), 1), 0);
  f.dialog.SetRemoteAddress(0x7f000001, listener.Port());
  f.dialog.OpenTcp();
  const int peer = ::accept(listener.Fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "bye", 3, 0), 3);
  ::close(peer);
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() == 1; }));
  RunEventLoopFor(100);
  EXPECT_TRUE(f.dialog.TcpIsOpen());
  EXPECT_TRUE(f.dialog.LinkOpen());
  EXPECT_EQ(f.Received(), "bye");
}

}  // namespace
}  // namespace ondrel::test

namespace ondrel::test {
namespace {

// The read stays 1024 bytes, but a longer datagram is not cut without a word: the
// status line names the size it had, once per link, and the page still gets the
// first 1024 bytes.
TEST(ReceivePath, ADatagramLongerThanTheReadIsCutAndSaidOncePerLink) {
  DialogFixture f;
  uint16_t port = f.OpenUdpOnFreePort();
  ASSERT_NE(port, 0);
  LoopbackSocket peer(SOCK_DGRAM);
  std::string big(1500, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  peer.SendTo(port, big);
  peer.SendTo(port, std::string(2000, 'y'));
  peer.SendTo(port, "short");
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() >= 3; }));
  EXPECT_EQ(f.chunks[0].bytes, big.substr(0, 1024));
  EXPECT_EQ(f.chunks[1].bytes, std::string(1024, 'y'));
  EXPECT_EQ(f.chunks[2].bytes, "short");
  auto cutMessages = [&] {
    return std::count_if(f.statuses.begin(), f.statuses.end(),
                         [](const std::string& s) { return s.find("cut to 1024") != std::string::npos; });
  };
  EXPECT_EQ(cutMessages(), 1);
  EXPECT_NE(std::find(f.statuses.begin(), f.statuses.end(),
                      "Datagrams of 1500 bytes arrive and are cut to 1024 bytes: the rest of each is lost"),
            f.statuses.end());

  // A new link says it again.
  f.dialog.CloseLinks();
  port = f.OpenUdpOnFreePort();
  peer.SendTo(port, std::string(1025, 'z'));
  ASSERT_TRUE(WaitUntil([&] { return f.chunks.size() >= 4; }));
  EXPECT_EQ(f.chunks[3].bytes.size(), 1024u);
  EXPECT_EQ(cutMessages(), 2);
  EXPECT_EQ(f.LastStatus(), "Datagrams of 1025 bytes arrive and are cut to 1024 bytes: the rest of each is lost");
}

}  // namespace
}  // namespace ondrel::test
