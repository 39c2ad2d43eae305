// The "RT Output" page end to end: frames written to a pseudo-terminal in pieces of
// every size, or sent as large datagrams, reach the page through the real links and
// receive path, every one decoded; "Send UDP" forwards each frame to a loopback socket.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "feed_chunk.h"
#include "link_test_support.h"
#include "pages/rig/rt_output_view.h"
#include "protocols/rt_output/rt_output_decoder.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

constexpr int kRtTab = 3;
constexpr int kFrames = 1000;
// The next frame's sync word: a frame is decoded once it has arrived.
const std::string kSync("\x00\x00\x80\x7f", 4);

RtFrameWords Moving(int i) {
  RtFrameWords f;
  for (int k = 0; k < 7; ++k) f.SetFloat(k, -50.0f + 0.125f * static_cast<float>(i) + static_cast<float>(k));
  f.SetFrameCount(static_cast<int16_t>(i));
  f.SetInt(0xA0000000u + static_cast<uint32_t>(i));
  return f;
}

std::string Stream() {
  std::string stream;
  for (int i = 0; i < kFrames; ++i) stream += EncodeRtFrame(Moving(i));
  return stream + kSync;
}

// The rows a page shows after the whole stream in one piece: the reference.
struct Shown {
  std::string values, velocities, count;
};
Shown Reference(const std::string& stream) {
  test::RecordingHost host;
  RTOutputView page;
  page.CreateWindow(host);
  for (size_t pos = 0; pos < stream.size(); pos += 1024) {
    test::FeedChunk(page, host, std::string_view(stream).substr(pos, 1024));
  }
  const Window& win = *page.window();
  return {win.Text(RTOutputView::kIdValueRow), win.Text(RTOutputView::kIdVelocityRow),
          win.Text(RTOutputView::kIdFrameCount)};
}

class RtOutputLink : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.dialog.ShowSelectedPage(kRtTab);
    ASSERT_EQ(fx.dialog.CurrentPageId(), RTOutputView::kPageId);
  }
  void TearDown() override { fx.dialog.CloseLinks(); }

  RTOutputView& Page() { return *static_cast<RTOutputView*>(fx.dialog.CurrentPage()); }
  const Window& Win() { return *Page().window(); }
  uint64_t Frames() { return Page().Decoder().Counters().recordsDecoded; }

  // Writes the stream to the device side in pieces of the given sizes, a burst at a
  // time so that the dialog reads between bursts, until the page has every frame.
  bool WriteInPieces(test::PtyPair& pty, const std::string& stream, const std::vector<size_t>& pieces,
                     uint64_t frames) {
    size_t written = 0;
    size_t piece = 0;
    size_t inPiece = 0;  // bytes of the current piece already written
    return test::WaitUntil(
        [&] {
          for (size_t burst = 0; burst < 2048 && written < stream.size();) {
            const size_t size = std::min(pieces[piece % pieces.size()] - inPiece, stream.size() - written);
            const ssize_t n = ::write(pty.Master(), stream.data() + written, size);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
            burst += static_cast<size_t>(n);
            inPiece += static_cast<size_t>(n);
            if (inPiece == pieces[piece % pieces.size()]) {
              inPiece = 0;
              ++piece;
            }
          }
          return Frames() >= frames;
        },
        30000);
  }

  test::DialogFixture fx;
};

TEST_F(RtOutputLink, EveryFrameThroughAPseudoTerminalWhateverTheWrites) {
  const std::string stream = Stream();
  const Shown reference = Reference(stream);
  ASSERT_EQ(reference.count, " 999 ");
  std::mt19937 random(20261215u);
  std::vector<size_t> randomPieces;
  for (int i = 0; i < 500; ++i) randomPieces.push_back(std::uniform_int_distribution<size_t>(1, 200)(random));
  const std::vector<std::pair<const char*, std::vector<size_t>>> rows = {
      {"1", {1}}, {"13", {13}}, {"44", {44}}, {"90", {90}}, {"random", randomPieces},
  };
  uint64_t frames = 0;
  for (const auto& [name, pieces] : rows) {
    SCOPED_TRACE(name);
    test::PtyPair pty;
    fx.OpenSerial(pty.SlavePath());
    ASSERT_TRUE(fx.dialog.SerialIsOpen()) << fx.LastStatus();
    // The page goes on with one stream: its closing sync word, still buffered, opens the
    // next row's first frame.
    const std::string rest = frames == 0 ? stream : stream.substr(4);
    frames += kFrames;
    ASSERT_TRUE(WriteInPieces(pty, rest, pieces, frames)) << Frames() << " of " << frames;
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Page().Decoder().Counters().recordsBad, 0u);
    ASSERT_TRUE(fx.WaitForDisplayTick());
    EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), reference.count);
    EXPECT_EQ(Win().Text(RTOutputView::kIdValueRow), reference.values);
    EXPECT_EQ(Win().Text(RTOutputView::kIdVelocityRow), reference.velocities);
    EXPECT_FALSE(Win().IsChecked(RTOutputView::kIdChecksumFailure));
    fx.dialog.CloseLinks();
  }
}

TEST_F(RtOutputLink, EveryFrameOfLargeDatagrams) {
  const std::string stream = Stream();
  const uint16_t port = fx.OpenUdpOnFreePort();
  ASSERT_NE(port, 0);
  test::LoopbackSocket peer(SOCK_DGRAM);
  for (size_t pos = 0; pos < stream.size(); pos += 1024) peer.SendTo(port, stream.substr(pos, 1024));
  ASSERT_TRUE(test::WaitUntil([&] { return Frames() >= kFrames; })) << Frames();
  EXPECT_EQ(Frames(), static_cast<uint64_t>(kFrames));
  const Shown reference = Reference(stream);
  ASSERT_TRUE(fx.WaitForDisplayTick());
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), reference.count);
  EXPECT_EQ(Win().Text(RTOutputView::kIdValueRow), reference.values);
  EXPECT_EQ(Win().Text(RTOutputView::kIdVelocityRow), reference.velocities);
  EXPECT_EQ(Win().Text(RTOutputView::kIdStatus), "Static");  // nothing reported lost
}

TEST_F(RtOutputLink, SendUdpForwardsEveryFrameByteExactWithAValidChecksum) {
  test::LoopbackSocket receiver(SOCK_DGRAM);
  test::PtyPair pty;
  fx.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(fx.dialog.SerialIsOpen()) << fx.LastStatus();
  fx.dialog.SetRemoteAddress(kLoopbackIp, receiver.Port());
  fx.Click(MainDialogModel::kIdSendUdp);
  ASSERT_EQ(fx.LastStatus().rfind("Open UDP Send Port", 0), 0u) << fx.LastStatus();

  // Clamped and zeroed values among them: the forwarded checksum must match what is sent.
  // Both forms of the sync word: each datagram ends with the next frame's.
  constexpr int kForwarded = 120;
  std::string stream;
  std::vector<std::string> expected;
  for (int i = 0; i < kForwarded; ++i) {
    RtFrameWords f = Moving(i);
    f.syncFirst = i % 2 == 0 ? 0x00 : 0x10;
    if (i % 3 == 0) f.SetFloat(1, 5.0e9f).SetFloat(2, -0.00001f);
    stream += EncodeRtFrame(f);
    RtFrameWords shown = f;
    for (int k = 0; k < 8; ++k) {
      if (k == RtOutputDecoder::kFrameCountWord) continue;  // the frame count goes as it came
      shown.SetFloat(k, RtOutputDecoder::ShownValue(std::bit_cast<float>(f.words[static_cast<size_t>(k)])));
    }
    const std::string nextSync = i % 2 == 0 ? std::string("\x10\x00\x80\x7f", 4) : kSync;
    expected.push_back(EncodeRtFrame(shown).substr(4) + nextSync);
  }
  stream += kSync;
  ASSERT_TRUE(WriteInPieces(pty, stream, {90}, kForwarded));

  for (int i = 0; i < kForwarded; ++i) {
    SCOPED_TRACE(i);
    std::string datagram;
    ASSERT_TRUE(receiver.Receive(datagram));
    ASSERT_EQ(datagram, expected[static_cast<size_t>(i)]);
    uint32_t sum = 0;
    for (size_t k = 0; k < 10; ++k) sum ^= LoadU32Le(reinterpret_cast<const uint8_t*>(datagram.data()) + 4 * k);
    EXPECT_EQ(sum, 0u);
  }
  std::string extra;
  EXPECT_FALSE(receiver.Receive(extra, 50));
  EXPECT_EQ(Win().Text(RTOutputView::kIdStatus), "Send UDP packet 44 75");
}

}  // namespace
}  // namespace ondrel
