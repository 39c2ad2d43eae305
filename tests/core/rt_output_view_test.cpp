// The "RT Output" page: the rows and their formats, the frame count, the checksum
// indicator, forwarding with its status texts, and what outlives the window.
#include "pages/rig/rt_output_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/format.h"
#include "page_fixture.h"
#include "protocols/rt_output/rt_output_decoder.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

RtFrameWords Frame(int count) {
  RtFrameWords f;
  f.SetFloat(0, 1.0f).SetFrameCount(static_cast<int16_t>(count)).SetInt(0x12);
  return f;
}

std::string Good(int count) { return EncodeRtFrame(Frame(count)); }
std::string Bad(int count) { return EncodeRtFrame(Frame(count), RtChecksum(Frame(count)) ^ 1u); }
// The next frame's sync word: a frame is decoded once it has arrived.
const std::string kSync("\x00\x00\x80\x7f", 4);

// A sender whose every datagram fails, as a full or unreachable network makes it.
class FailingSendHost : public test::RecordingHost {
 public:
  ByteCount SendFromUdpSender(const Ipv4Endpoint&, const void*, size_t) override {
    return ByteCount::Failure(ENETUNREACH, "sendto");
  }
};

class RtOutputPage : public test::PageTest<RTOutputView> {
 protected:
  // Frames of a continuous stream: each chunk ends with the next frame's sync word, so
  // every frame it holds is decoded; the next chunk leaves its first sync word out.
  void FeedFrames(const std::string& frames) {
    Feed((m_synced ? frames.substr(4) : frames) + kSync);
    m_synced = true;
  }
  void OpenSender() {
    host.captureUdp = true;
    ASSERT_TRUE(host.CreateUdpSender().ok());
    host.net.udpSendEnabled = true;
    host.net.udpSendAddress = {0x7f000001, 9000};
  }
  bool m_synced = false;
};

TEST_F(RtOutputPage, StartsWithTheTemplateTextsAndTheAxisList) {
  EXPECT_EQ(Win().Text(RTOutputView::kIdValueRow), "NO DATA");
  EXPECT_EQ(Win().Text(RTOutputView::kIdVelocityRow), "NO DATA");
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), "");
  EXPECT_FALSE(Win().IsChecked(RTOutputView::kIdChecksumFailure));
  EXPECT_EQ(Win().Selection(RTOutputView::kIdAxes), 0);
  EXPECT_EQ(Win().Find(RTOutputView::kIdAxes)->items.size(), 8u);
  EXPECT_EQ(Win().Find(RTOutputView::kIdAxes)->items.back(), "16");
}

TEST_F(RtOutputPage, RowsUseTheirFormatsWithClampingAndZeroing) {
  struct Row {
    const char* name;
    RtFrameWords frame;
    std::string values;
    std::string velocities;
  };
  RtFrameWords plain;
  plain.SetFloat(1, 1.0f).SetInt(0x12);
  RtFrameWords extremes;
  extremes.SetFloat(0, 0.00005f).SetFloat(1, 1.0e9f).SetFloat(2, -2.5f).SetInt(0xFFFFFFFFu);
  const std::vector<Row> rows = {
      {"0.0, 1.0 and the integer 0x12", plain,
       " +0.000  +1.000  +0.000  +0.000  +0.000  +0.000  +0.000  +0.000  00000012 ",
       // The velocities of a first frame are the values x 50; the integer word's bits
       // read as a float are a tiny denormal.
       " +0.000  +50.000  +0.000  +0.000  +0.000  +0.000  +0.000  +0.000  +0.000 "},
      {"0.00005 shows 0, 1e9 shows the limit", extremes,
       " +0.000  +9999999.000  -2.500  +0.000  +0.000  +0.000  +0.000  +0.000  ffffffff ",
       // All ones read as a float is a NaN with the sign bit set.
       " +0.000  +499999936.000  -125.000  +0.000  +0.000  +0.000  +0.000  +0.000   -nan "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RTOutputView fresh;
    fresh.CreateWindow(host);
    test::FeedChunk(fresh, host, EncodeRtFrame(row.frame) + kSync);
    EXPECT_EQ(fresh.window()->Text(RTOutputView::kIdValueRow), row.values);
    EXPECT_EQ(fresh.window()->Text(RTOutputView::kIdVelocityRow), row.velocities);
    EXPECT_EQ(fresh.window()->Text(RTOutputView::kIdFrameCount), " 0 ");
  }
}

TEST_F(RtOutputPage, EveryFrameOfAChunkIsDecodedAndTheTailKept) {
  // A whole frame waits for the next frame's sync word; three frames and a sync word in
  // one datagram are then all decoded, the sync word waits for its frame, and nothing
  // is reported lost.
  Feed(Good(1));
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), "");
  EXPECT_EQ(Win().Text(RTOutputView::kIdValueRow), "NO DATA");
  Feed(Good(2) + Good(3) + Good(4) + Good(5).substr(0, 4));
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), " 4 ");
  EXPECT_EQ(page.Decoder().Counters().recordsDecoded, 4u);
  EXPECT_EQ(page.Decoder().Buffered(), 4u);
  EXPECT_EQ(Win().Text(RTOutputView::kIdStatus), "Static");
  // A chunk that completes no frame leaves the screen alone.
  Win().TakeChanges();
  Feed(Good(5).substr(4));
  EXPECT_TRUE(Win().TakeChanges().empty());
  EXPECT_EQ(page.Decoder().Buffered(), 44u);
  Feed(Good(6).substr(0, 20));
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), " 5 ");
}

TEST_F(RtOutputPage, ChecksumIndicatorFollowsTheLastFrameAndComesBackAfterATabSwitch) {
  struct Step {
    std::string chunk;
    bool checked;
  };
  const std::vector<Step> steps = {{Good(1), false}, {Good(2), false},         {Bad(3), true},
                                   {Good(4), false}, {Good(5) + Bad(6), true}, {Bad(7), true}};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    FeedFrames(steps[i].chunk);
    EXPECT_EQ(Win().IsChecked(RTOutputView::kIdChecksumFailure), steps[i].checked);
  }
  EXPECT_EQ(page.Decoder().Counters().recordsDecoded, 7u);
  EXPECT_EQ(page.Decoder().Counters().recordsBad, 3u);

  page.DestroyWindow();
  page.CreateWindow(host);
  EXPECT_TRUE(Win().IsChecked(RTOutputView::kIdChecksumFailure));
  EXPECT_EQ(Win().Text(RTOutputView::kIdValueRow), "NO DATA");
  FeedFrames(Good(8));
  EXPECT_FALSE(Win().IsChecked(RTOutputView::kIdChecksumFailure));
}

TEST_F(RtOutputPage, BytesAndAxesOutliveTheWindow) {
  Win().InputSelection(RTOutputView::kIdAxes, 3);
  page.OnEvent(host, {RTOutputView::kIdAxes, EventKind::SelectionChanged});
  EXPECT_EQ(page.Axes(), 12);
  RtFrameWords twelve = Frame(9);
  twelve.axes = 12;
  twelve.SetInt(0xABCDEF01u);
  const std::string frame = EncodeRtFrame(twelve);
  Feed(frame.substr(0, 30));
  page.DestroyWindow();
  page.CreateWindow(host);
  EXPECT_EQ(Win().Selection(RTOutputView::kIdAxes), 3);
  Feed(frame.substr(30) + kSync);
  EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), " 9 ");
  EXPECT_FALSE(Win().IsChecked(RTOutputView::kIdChecksumFailure));
  EXPECT_NE(Win().Text(RTOutputView::kIdValueRow).find(" abcdef01 "), std::string::npos);
}

TEST_F(RtOutputPage, ForwardsEveryFrameWithAValidChecksumAndReportsEveryFiftiethGood) {
  OpenSender();
  RtFrameWords clamped = Frame(1);
  clamped.SetFloat(2, 1.0e9f).SetFloat(3, 0.00005f);
  std::string stream = EncodeRtFrame(clamped);
  for (int i = 2; i <= 75; ++i) stream += Good(i);
  FeedFrames(stream);  // 75 frames in one chunk, appended and decoded in turns
  ASSERT_EQ(host.udpSent.size(), 75u);
  for (const test::SentDatagram& sent : host.udpSent) {
    EXPECT_EQ(sent.to, (Ipv4Endpoint{0x7f000001, 9000}));
    ASSERT_EQ(sent.bytes.size(), 44u);
    // The words and checksum XOR to zero; the next frame's sync word closes the datagram.
    uint32_t sum = 0;
    for (size_t k = 0; k < 10; ++k) {
      sum ^= uint32_t{sent.bytes[4 * k]} | uint32_t{sent.bytes[4 * k + 1]} << 8 |
             uint32_t{sent.bytes[4 * k + 2]} << 16 | uint32_t{sent.bytes[4 * k + 3]} << 24;
    }
    EXPECT_EQ(sum, 0u);
    EXPECT_TRUE(RtOutputDecoder::IsSync(sent.bytes.data() + 40));
  }
  RtFrameWords shown = clamped;
  shown.SetFloat(2, 9999999.0f).SetFloat(3, 0.0f);  // word 7, the frame count, goes as it came
  const std::string expected = EncodeRtFrame(shown);
  EXPECT_EQ(std::string(host.udpSent[0].bytes.begin(), host.udpSent[0].bytes.end()), expected.substr(4) + kSync);
  // The 25th and the 75th good frame report; the frames count every frame.
  EXPECT_EQ(Win().Text(RTOutputView::kIdStatus), "Send UDP packet 44 75");
  FeedFrames(Bad(76));
  EXPECT_EQ(host.udpSent.size(), 76u);  // a bad frame is forwarded as it came
}

// Word 7 carries the frame count (upper half) and the run state (bits 8 to 15): it is
// forwarded exactly as received, while the float words are clamped as shown. Frames
// written out by hand: nine axes, word 0 = 1.0e9 (0x4E6E6B28), word 8 = 0x12.
TEST_F(RtOutputPage, ForwardsTheFrameCountWordAsReceived) {
  OpenSender();
  auto le = [](uint32_t word) {
    return std::string{static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                       static_cast<char>(word >> 24)};
  };
  auto frame = [&](uint32_t word0, uint32_t word7, uint32_t checksum) {
    std::string bytes = kSync + le(word0);
    for (int k = 1; k < 7; ++k) bytes += le(0);
    return bytes + le(word7) + le(0x12) + le(checksum);
  };
  const uint32_t huge = 0x4E6E6B28;     // 1.0e9
  const uint32_t clamped = 0x4B18967F;  // 9999999.0
  for (const uint32_t word7 : {0x00000000u, 0x00640100u, 0x38D10000u, 0x4E200100u, 0xFFFF0300u}) {
    SCOPED_TRACE(word7);
    host.udpSent.clear();
    FeedFrames(frame(huge, word7, huge ^ word7 ^ 0x12));
    ASSERT_EQ(host.udpSent.size(), 1u);
    const std::string sent(host.udpSent[0].bytes.begin(), host.udpSent[0].bytes.end());
    EXPECT_EQ(sent, frame(clamped, word7, clamped ^ word7 ^ 0x12).substr(4) + kSync);
    EXPECT_EQ(Win().Text(RTOutputView::kIdFrameCount), Format(" %d ", static_cast<int16_t>(word7 >> 16)));
  }
}

TEST_F(RtOutputPage, ForwardingNeedsTheSenderAndReportsFailures) {
  FeedFrames(Good(1));
  EXPECT_EQ(page.Decoder().Counters().recordsDecoded, 1u);
  EXPECT_TRUE(host.udpSent.empty());  // "Send UDP" was never pressed

  FailingSendHost failing;
  failing.captureUdp = true;
  ASSERT_TRUE(failing.CreateUdpSender().ok());
  failing.net.udpSendEnabled = true;
  RTOutputView other;
  other.CreateWindow(failing);
  test::FeedChunk(other, failing, Good(1) + Good(2) + kSync);
  EXPECT_EQ(other.window()->Text(RTOutputView::kIdStatus), "Error Sending UDP packet ");
  EXPECT_EQ(other.window()->Text(RTOutputView::kIdFrameCount), " 2 ");  // decoding goes on
}

}  // namespace
}  // namespace ondrel
