// The link session over a transport of the test's own, a Unix socket pair: what a
// new transport needs is one class behind the Link interface and an open; reading,
// recording and the replay rule come from the session alike for every link.
#include "link/link_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/capture_writer.h"
#include "link/replay_link.h"
#include "link/socket_fd.h"
#include "link_test_support.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

// A stream link over one end of a socket pair, described as a TCP link is.
class SocketPairLink : public Link {
 public:
  // The other end, for the test to play the device.
  int Open() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    m_fd.Reset(ends[0]);
    return ends[1];
  }
  const CaptureInterface& Description() const override { return m_description; }
  bool IsOpen() const override { return m_fd.Valid(); }
  void Watch(ReceivePoll& poll, LinkSink& sink) override {
    poll.WatchSocket(m_fd.Get(), [this, &sink] { return ReadRound(sink); });
  }
  ReceivePoll::RoundEnd ReadRound(LinkSink& sink) override {
    sink.OnRoundStart();
    const ssize_t n = ::recv(m_fd.Get(), m_buffer.data(), kStreamReadBytes, MSG_DONTWAIT);
    if (n <= 0) return ReceivePoll::RoundEnd::Drained;
    sink.OnChunk(m_buffer.data(), static_cast<size_t>(n));
    return ReceivePoll::RoundEnd::Drained;
  }
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint&) override {
    const ssize_t n = ::send(m_fd.Get(), data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) return ByteCount::Failure(errno, "send");
    return static_cast<size_t>(n);
  }
  void Close() override { m_fd.Reset(); }

 private:
  SocketFd m_fd;
  CaptureInterface m_description{CaptureLink::Tcp, "pair", "a socket pair"};
  std::array<char, kStreamReadBytes + 1> m_buffer{};
};

class Owner : public LinkSession::Client {
 public:
  void OnChunk(char* data, size_t length) override { chunks.emplace_back(data, length); }
  void OnDatagramSender(const Ipv4Endpoint&) override {}
  Ipv4Endpoint DatagramPeer() const override { return {}; }
  int PageOnShow() const override { return 133; }
  void OnLinkNotice(const std::string&) override {}
  void OnLinkGone() override {}
  void OnLinkBack() override {}
  void OnReplayRound(uint64_t) override {}
  void OnReplayStep() override {}
  void OnLinkEnded(const std::string& why, bool) override { endings.push_back(why); }
  void OnRecordingFailed(const std::string& error) override { recordingErrors.push_back(error); }

  std::vector<std::string> chunks;
  std::vector<std::string> endings;
  std::vector<std::string> recordingErrors;
};

TEST(LinkSession, ANewTransportIsReadRecordedAndWrittenLikeEveryLink) {
  ScopedWorkingDirectory dir;
  Owner owner;
  LinkSession session(owner);
  SocketPairLink& link = session.Adopt(std::make_unique<SocketPairLink>());
  const SocketFd device(link.Open());
  ASSERT_TRUE(device.Valid());
  session.StartReading();
  ASSERT_TRUE(session.StartRecording("pair.pcapng", 0).ok());

  ASSERT_EQ(::send(device.Get(), "abc", 3, 0), 3);
  ASSERT_TRUE(WaitUntil([&] { return owner.chunks.size() == 1; }));
  EXPECT_EQ(owner.chunks[0], "abc");
  EXPECT_EQ(session.Round(), 1u);

  // A write of the link's kind goes out and is recorded; one of another kind fails
  // as on a closed port and leaves no record.
  const ByteCount written = session.Write(CaptureLink::Tcp, "ok", 2);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(written.value(), 2u);
  std::string reply;
  ASSERT_TRUE(ReceiveWithin(device.Get(), reply, 3000));
  EXPECT_EQ(reply, "ok");
  const ByteCount wrongKind = session.Write(CaptureLink::Serial, "no", 2);
  EXPECT_FALSE(wrongKind.ok());
  EXPECT_EQ(wrongKind.error(), EBADF);

  ASSERT_TRUE(session.StopRecording());
  EXPECT_TRUE(owner.recordingErrors.empty());
  const CaptureContents contents = ReadCaptureFile("pair.pcapng");
  ASSERT_TRUE(contents.error.empty()) << contents.error;
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.records[0].direction, CaptureDirection::In);
  EXPECT_EQ(contents.records[0].bytes, "abc");
  EXPECT_EQ(contents.records[0].pageId, 133);
  EXPECT_EQ(contents.records[0].round, 1u);
  EXPECT_EQ(contents.records[1].direction, CaptureDirection::Out);
  EXPECT_EQ(contents.records[1].bytes, "ok");
  ASSERT_EQ(contents.interfaces.size(), 1u);
  EXPECT_EQ(contents.interfaces[0].name, "pair");
  EXPECT_EQ(contents.interfaces[0].description, "a socket pair");

  // Closed, the link takes no write.
  session.Close();
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.Write(CaptureLink::Tcp, "late", 4).error(), EBADF);
}

TEST(LinkSession, WhileReplayingWritesOfTheReplayedKindAreKeptNotSentAndRecorded) {
  ScopedWorkingDirectory dir;
  CaptureRecord received;
  received.link = CaptureLink::Serial;
  received.bytes = "poll";
  received.pageId = 150;
  received.round = 1;
  {
    std::ofstream file("serial.pcapng", std::ios::binary);
    file << CaptureWriter::Encode({{{CaptureLink::Serial, "/dev/ttyRIG", "the rig"}, received}});
  }
  Owner owner;
  LinkSession session(owner);
  ReplayLink& replay = session.AdoptReplay(std::make_unique<ReplayLink>());
  ASSERT_TRUE(replay.Open("serial.pcapng", ReplayPace{1.0, true}).ok());
  session.StartReading();
  ASSERT_TRUE(WaitUntil([&] { return session.ReplayFinished(); }));
  EXPECT_EQ(owner.chunks, std::vector<std::string>{"poll"});
  EXPECT_EQ(owner.endings, std::vector<std::string>{"Replay serial.pcapng ended: 1 records replayed"});
  ASSERT_TRUE(session.IsOpen(CaptureLink::Serial));

  ASSERT_TRUE(session.StartRecording("kept.pcapng", 0).ok());
  const ByteCount kept = session.Write(CaptureLink::Serial, "reply", 5);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value(), 5u);
  EXPECT_EQ(session.Write(CaptureLink::Udp, "other", 5).error(), EBADF);
  ASSERT_EQ(session.ReplayWrites().size(), 1u);
  EXPECT_EQ(session.ReplayWrites()[0].bytes, "reply");
  EXPECT_EQ(session.ReplayWrites()[0].pageId, 133);
  ASSERT_TRUE(session.StopRecording());
  const CaptureContents contents = ReadCaptureFile("kept.pcapng");
  ASSERT_EQ(contents.records.size(), 1u);
  EXPECT_EQ(contents.records[0].direction, CaptureDirection::Out);
  EXPECT_EQ(contents.records[0].bytes, "reply");
  ASSERT_EQ(contents.interfaces.size(), 1u);
  EXPECT_EQ(contents.interfaces[0].name, "/dev/ttyRIG");

  // Closed, the replay keeps nothing more.
  session.Close();
  EXPECT_FALSE(session.Replaying());
  EXPECT_FALSE(session.Write(CaptureLink::Serial, "late", 4).ok());
}

}  // namespace
}  // namespace ondrel::test
