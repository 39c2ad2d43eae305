// The receive poll on its own: a real loopback socket, rounds written by the test.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "link/net_util.h"
#include "link/receive_poll.h"
#include "link_test_support.h"

namespace ondrel::test {
namespace {

using std::chrono::microseconds;
constexpr microseconds kWindow = ReceivePoll::kGatherWindow;

TEST(ReceivePoll, AWakeGathersFirstOnlyWhileAStreamIsSteady) {
  struct Row {
    const char* name;
    ReceivePoll::LastData last;
    bool gather;
  };
  const std::vector<Row> rows = {
      {"nothing read yet: a lone datagram is read at once", {0, false, microseconds{0}, {}}, false},
      {"several, just now", {12, false, microseconds{20}, {}}, true},
      {"several, a window of quiet since: idle again", {12, false, kWindow, {}}, false},
      {"one, another close behind", {1, false, kWindow / 2 - microseconds{1}, {}}, true},
      {"one, the next half a window later: no stream", {1, false, kWindow / 2, {}}, false},
      {"the last wake left data waiting: read it now", {12, true, microseconds{0}, {}}, false},
      // 12 in 250 us is 50,000 a second; 32 in 250 us gather while the wake-up runs.
      {"several, at a moderate rate", {12, false, microseconds{20}, kWindow}, true},
      {"a dense stream is read back to back", {32, false, microseconds{3}, kWindow}, false},
      {"a dense stream: many in a short period", {40, false, microseconds{3}, microseconds{100}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReceivePoll::GatherFirst(row.last), row.gather);
  }
}

// A non-blocking loopback datagram socket the poll watches, and a peer sending to it.
struct WatchedSocket {
  WatchedSocket() { SetNonBlocking(socket.Fd()); }
  // One waiting datagram, or false.
  bool Take(std::string& bytes) const {
    char buffer[256];
    const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return false;
    bytes.assign(buffer, static_cast<size_t>(n));
    return true;
  }
  void Send(const std::string& bytes) const { peer.SendTo(socket.Port(), bytes); }

  LoopbackSocket socket{SOCK_DGRAM};
  LoopbackSocket peer{SOCK_DGRAM};
};

TEST(ReceivePoll, TheNotifierStaysArmedThroughRoundsAndIsOffOnlyWhilePaused) {
  WatchedSocket link;
  ReceivePoll poll;
  std::vector<std::string> got;
  bool alwaysListening = true;
  poll.WatchSocket(link.socket.Fd(), [&] {
    alwaysListening = alwaysListening && poll.Listening();
    for (std::string bytes; link.Take(bytes);) {
      got.push_back(bytes);
      poll.ChunkDelivered();
    }
    return ReceivePoll::RoundEnd::Drained;
  });
  for (const char* bytes : {"a", "b", "c"}) {
    link.Send(bytes);
    ASSERT_TRUE(WaitUntil([&] { return got.size() == static_cast<size_t>(bytes[0] - 'a' + 1); }));
  }
  EXPECT_TRUE(alwaysListening);
  EXPECT_TRUE(poll.Listening());

  poll.Pause();
  EXPECT_FALSE(poll.Listening());
  link.Send("d");
  RunEventLoopFor(50);
  EXPECT_EQ(got.size(), 3u);  // it waits in the socket
  poll.Resume();
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 4u; }));
  EXPECT_TRUE(WaitUntil([&] { return poll.Listening(); }));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(ReceivePoll, ANestedEventLoopInARoundMutesTheReadableSocketUntilTheRoundEnds) {
  WatchedSocket link;
  ReceivePoll poll;
  std::vector<std::string> got;
  int roundsEntered = 0;
  bool listeningInNestedLoop = true;
  poll.WatchSocket(link.socket.Fd(), [&] {
    ++roundsEntered;
    std::string bytes;
    if (!link.Take(bytes)) return ReceivePoll::RoundEnd::Drained;
    got.push_back(bytes);
    if (bytes == "first") {
      // A box opened from the page: the socket is readable while its loop runs.
      link.Send("second");
      RunEventLoopFor(50);
      listeningInNestedLoop = poll.Listening();
    }
    return ReceivePoll::RoundEnd::MoreWaiting;
  });
  link.Send("first");
  ASSERT_TRUE(WaitUntil([&] { return got.size() == 2u; }));
  EXPECT_FALSE(listeningInNestedLoop);
  EXPECT_TRUE(WaitUntil([&] { return poll.Listening(); }));
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
  EXPECT_LE(roundsEntered, 4);  // no round ran inside the nested loop
}

}  // namespace
}  // namespace ondrel::test
