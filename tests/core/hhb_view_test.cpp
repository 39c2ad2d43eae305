// The "HHB" page with a recording host: the box's inputs onto the controls, the LCD
// lines and LEDs out as packets, one byte per wake-up.
#include "pages/rig/hhb_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "feed_chunk.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Chunk(const HhbInputs& inputs) {
  const auto packet = HhbLink::StatusPacket(inputs);
  return std::string(packet.begin(), packet.end());
}

HhbInputs With(int byte, uint8_t value) {
  HhbInputs inputs;
  if (byte <= 8) {
    inputs.keySwitch[static_cast<size_t>(byte - 1)] = value;
  } else {
    inputs.analog[static_cast<size_t>(byte - 9)] = value;
  }
  return inputs;
}

std::string LcdPacket(int index, const std::string& text) {
  const auto packet = HhbLink::LcdPacket(index, text);
  return std::string(packet.begin(), packet.end());
}
std::string LedPacket(const HhbLeds& leds) {
  const auto packet = HhbLink::LedPacket(leds);
  return std::string(packet.begin(), packet.end());
}

// The page on show with an open serial port at t = 1000 ms.
class HhbViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    host.serialOpen = true;
    host.SetMs(1000);
    page.CreateWindow(host);
  }
  void TearDown() override {
    page.DestroyWindow();
    Window::SetStrictIds(false);
  }
  Window& Win() { return *page.window(); }
  void Feed(const std::string& bytes) { test::FeedChunk(page, host, bytes); }
  // Runs the wake-ups the page asks for, advancing the clock, until it asks no more;
  // returns everything written to the port since the last call.
  std::string RunWakeUps() {
    for (int guard = 0; guard < 2000 && !host.wakeUps.empty(); ++guard) {
      const uint32_t delay = host.wakeUps.back();
      host.wakeUps.clear();
      host.AdvanceMs(delay);
      page.OnTimer(host);
    }
    const std::vector<uint8_t> bytes = host.SerialBytes();
    const std::string all(bytes.begin(), bytes.end());
    std::string fresh = all.substr(m_seen);
    m_seen = all.size();
    return fresh;
  }
  void TypeLine(int line, const std::string& text) {
    Win().InputText(CHHBView::kLineIds[static_cast<size_t>(line)], text);
    page.OnEvent(host, {CHHBView::kLineIds[static_cast<size_t>(line)], EventKind::TextChanged});
  }
  void Slide(int id, int pos) {
    Win().InputPos(id, pos);
    page.OnEvent(host, {id, EventKind::SliderMoved});
    page.OnEvent(host, {id, EventKind::SliderReleased});
  }
  void Click(int id) {
    Win().InputClick(id);
    page.OnEvent(host, {id, EventKind::Click});
  }

  test::RecordingHost host;
  CHHBView page;
  size_t m_seen = 0;
};

TEST_F(HhbViewTest, ShowingStartsAtRestWithTheSplashTexts) {
  for (const CHHBView::KeyBit& key : CHHBView::kKeys) EXPECT_FALSE(Win().IsChecked(key.id)) << key.id;
  for (int id : CHHBView::kSwitch1Ids) EXPECT_FALSE(Win().IsChecked(id)) << id;
  for (int id : CHHBView::kSwitch2Ids) EXPECT_FALSE(Win().IsChecked(id)) << id;
  EXPECT_EQ(Win().Pos(CHHBView::kIdPot1), 0);
  EXPECT_EQ(Win().Pos(CHHBView::kIdEncoder), 0);
  EXPECT_EQ(Win().Pos(CHHBView::kIdJoy1Vertical), 0);
  EXPECT_EQ(Win().Pos(CHHBView::kIdJoy1Horizontal), 255);
  EXPECT_EQ(Win().Pos(CHHBView::kIdJoy2Vertical), 255);
  EXPECT_EQ(Win().Pos(CHHBView::kIdJoy2Horizontal), 255);
  EXPECT_EQ(Win().Text(1074), CHHBView::kSplashLine1);
  EXPECT_EQ(std::string(CHHBView::kSplashLine1).size(), 16u);
  EXPECT_EQ(Win().Text(1075), "");
  EXPECT_EQ(Win().Text(1077), "   HAND HELD BOX");
  EXPECT_EQ(Win().Text(1107), "");
  EXPECT_EQ(Win().Pos(1113), 1);
  EXPECT_TRUE(Win().IsChecked(1118));
  // The LEDs as the controls show them go out at once: LED 2 on, lower row 1.
  EXPECT_EQ(RunWakeUps(), LedPacket(HhbLeds{{0, 0, 0, 0}, {0, 1, 0, 0}}));
}

TEST_F(HhbViewTest, StatusPacketsDriveTheControls) {
  struct Row {
    const char* name;
    HhbInputs inputs;
    std::vector<int> checked;  // every key and radio not listed is clear
    std::vector<std::pair<int, int>> bars;
  };
  HhbInputs sticks = With(11, 0);
  sticks.analog = {10, 20, 0, 0, 30, 40, 0, 0};
  sticks.encoder = 0x1234;
  const std::vector<Row> rows = {
      {"key 1", With(2, 0xFE), {1069}, {}},
      {"switch 1 centre", With(7, 0xFB), {1105}, {}},
      {"switch 2 top", With(6, 0xEF), {1101}, {}},
      {"key 24 and key 4",
       [] {
         HhbInputs in = With(4, 0xDF);
         in.keySwitch[0] = 0xFD;
         return in;
       }(),
       {1097, 1076},
       {}},
      {"bars", sticks, {}, {{1059, 255}, {1058, 0}, {1064, 10}, {1065, 20}, {1062, 225}, {1061, 215}, {1067, 4660}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Feed(Chunk(row.inputs));
    std::vector<int> shown;
    for (const CHHBView::KeyBit& key : CHHBView::kKeys) {
      if (Win().IsChecked(key.id)) shown.push_back(key.id);
    }
    for (const auto* ids : {&CHHBView::kSwitch1Ids, &CHHBView::kSwitch2Ids}) {
      for (int id : *ids) {
        if (Win().IsChecked(id)) shown.push_back(id);
      }
    }
    std::vector<int> expected = row.checked;
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    for (const auto& [id, pos] : row.bars) EXPECT_EQ(Win().Pos(id), pos) << id;
  }
}

TEST_F(HhbViewTest, EveryKeyBitShowsExactlyOneKey) {
  std::vector<int> seen;
  for (int byte = 1; byte <= 5; ++byte) {
    for (int bit = 0; bit < 6; ++bit) {
      Feed(Chunk(With(byte, static_cast<uint8_t>(~(1u << bit)))));
      int pressed = 0;
      for (const CHHBView::KeyBit& key : CHHBView::kKeys) {
        if (Win().IsChecked(key.id)) {
          ++pressed;
          seen.push_back(key.id);
        }
      }
      EXPECT_LE(pressed, 1) << "byte " << byte << " bit " << bit;
    }
  }
  EXPECT_EQ(seen.size(), 24u);  // the six unused positions of rows 1, 3 and 6 show nothing
}

// A click on a key does not toggle it, and a click on a switch radio is undone: both
// show the box only.
TEST_F(HhbViewTest, KeysAndSwitchesShowTheBoxNotClicks) {
  Feed(Chunk(With(2, 0xFE)));
  Click(1069);
  EXPECT_TRUE(Win().IsChecked(1069));
  Click(1071);
  EXPECT_FALSE(Win().IsChecked(1071));
  Click(1105);
  EXPECT_FALSE(Win().IsChecked(1105));
}

TEST_F(HhbViewTest, FirstChunkSendsAllFourLinesInOrderThenOnlyEdits) {
  RunWakeUps();  // the LEDs
  Feed(Chunk(HhbInputs{}));
  EXPECT_EQ(RunWakeUps(), LcdPacket(0, CHHBView::kSplashLine1) + LcdPacket(1, "") +
                              LcdPacket(2, CHHBView::kSplashLine3) + LcdPacket(3, ""));
  Feed(Chunk(HhbInputs{}));
  EXPECT_EQ(RunWakeUps(), "");

  TypeLine(1, "HELLO");
  EXPECT_EQ(RunWakeUps(), "") << "lines go with the box's next packet";
  Feed(Chunk(HhbInputs{}));
  const std::string hello = RunWakeUps();
  EXPECT_EQ(hello, LcdPacket(1, "HELLO"));
  EXPECT_EQ(hello.substr(2, 20), "HELLO               ");

  const std::string long25 = "abcdefghijklmnopqrstuvwxy";
  TypeLine(3, long25);
  Feed(Chunk(HhbInputs{}));
  EXPECT_EQ(RunWakeUps(), LcdPacket(3, long25.substr(0, 20)));
  std::string changed22 = long25;
  changed22[21] = '#';
  TypeLine(3, changed22);
  Feed(Chunk(HhbInputs{}));
  EXPECT_EQ(RunWakeUps(), "");
}

TEST_F(HhbViewTest, LedControlsBuildTheLedPacket) {
  RunWakeUps();
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> slides;  // slider id, position
    std::vector<int> clicks;                  // check boxes
    std::string expected;                     // "" when nothing is sent
  };
  const std::vector<Row> rows = {
      {"LED 1 on shows its two sliders", {{1108, 7}, {1109, 3}}, {1110}, LedPacket({{7, 0, 0, 0}, {3, 1, 0, 0}})},
      {"sliders of an LED that is off send nothing", {{1116, 5}}, {}, ""},
      {"LED 4 on", {}, {1120}, LedPacket({{7, 0, 0, 5}, {3, 1, 0, 0}})},
      {"cleared box clears its LED", {}, {1118}, LedPacket({{7, 0, 0, 5}, {3, 0, 0, 0}})},
      {"LED 3 lower row", {{1115, 2}}, {1119}, LedPacket({{7, 0, 0, 5}, {3, 0, 2, 0}})},
      {"slider to zero", {{1108, 0}}, {}, LedPacket({{0, 0, 0, 5}, {3, 0, 2, 0}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [id, pos] : row.slides) Slide(id, pos);
    for (int id : row.clicks) Click(id);
    const std::string sent = RunWakeUps();
    // A drag may send a step on the way; the last packet is what the controls show.
    if (row.expected.empty()) {
      EXPECT_EQ(sent, "");
    } else {
      ASSERT_GE(sent.size(), row.expected.size());
      EXPECT_EQ(sent.substr(sent.size() - row.expected.size()), row.expected);
    }
  }
}

// One byte per write, a millisecond apart, never waiting inside the page.
TEST_F(HhbViewTest, BytesGoOneAtATimeAtTheirDueTimes) {
  const uint64_t start = host.NowMs();
  RunWakeUps();
  ASSERT_EQ(host.serialWrites.size(), HhbLink::kLedPacketSize);
  for (const auto& write : host.serialWrites) EXPECT_EQ(write.size(), 1u);
  EXPECT_EQ(host.NowMs() - start, HhbLink::kLedPacketSize - 1);  // the first went at once

  // A chunk a while later writes the first line byte at once; woken early after it,
  // the page writes nothing and asks again.
  host.AdvanceMs(5);
  Feed(Chunk(HhbInputs{}));
  const size_t writes = host.serialWrites.size();
  EXPECT_EQ(writes, HhbLink::kLedPacketSize + 1);
  page.OnTimer(host);  // same millisecond
  EXPECT_EQ(host.serialWrites.size(), writes);
  ASSERT_FALSE(host.wakeUps.empty());
  EXPECT_EQ(host.wakeUps.back(), 1u);
}

// The box reports every 300 us while the page's packets leave: whether a chunk or a
// wake-up sends the next byte, it goes at least a millisecond after the last one,
// counted on the microsecond clock (a new millisecond can begin 0.1 ms after a byte).
TEST_F(HhbViewTest, EveryByteWaitsAWholeMillisecondWhateverSendsIt) {
  // A status packet at rest, as the box sends it: type, eight 0xFF key, switch and
  // spare bytes, eight analogs and the encoder at 0, then the checksum (XOR 0xFF).
  const std::string atRest = std::string("\x01") + std::string(8, '\xFF') + std::string(10, '\0') + "\xFE";
  const size_t expected = HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize;
  host.nowUs += 700;  // off the millisecond grid
  constexpr uint64_t kNone = UINT64_MAX;
  uint64_t wakeAtUs = kNone;
  for (int step = 0; step < 2000 && host.SerialBytes().size() < expected; ++step) {
    host.nowUs += 300;
    if (host.nowUs >= wakeAtUs) {
      wakeAtUs = kNone;
      page.OnTimer(host);
    }
    Feed(atRest);
    if (!host.wakeUps.empty()) {
      wakeAtUs = std::min(wakeAtUs, host.nowUs + 1000 * uint64_t{host.wakeUps.back()});
      host.wakeUps.clear();
    }
  }
  EXPECT_GT(page.Link().Counters().recordsDecoded, 0u);  // the box was heard
  ASSERT_EQ(host.SerialBytes().size(), expected);
  for (size_t i = 1; i < host.serialWriteTimesUs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(host.serialWriteTimesUs[i] - host.serialWriteTimesUs[i - 1], HhbLink::kByteGapUs);
  }
}

// Leaving the page while a packet is leaving finishes that packet at once, a byte a
// millisecond, before the window goes; the packets not yet begun wait for the next showing.
TEST_F(HhbViewTest, LeavingThePageFinishesThePacketThatHasBegun) {
  RunWakeUps();  // the LED packet
  host.AdvanceMs(1);
  const std::string atRest = std::string("\x01") + std::string(8, '\xFF') + std::string(10, '\0') + "\xFE";
  Feed(atRest);  // the four lines are queued; line 1's first byte goes at once
  host.AdvanceMs(1);
  page.OnTimer(host);
  host.AdvanceMs(1);
  page.OnTimer(host);
  const size_t before = host.serialWriteTimesUs.size();
  page.OnHide(host);
  page.DestroyWindow();
  // Line 1 written out: type 2, index 0, the splash text padded to 20, its checksum.
  std::string line1 = std::string("\x02\x00", 2) + CHHBView::kSplashLine1 + "    ";
  uint8_t x = 0;
  for (char c : line1) x ^= static_cast<uint8_t>(c);
  line1 += static_cast<char>(~x);
  const std::vector<uint8_t> all = host.SerialBytes();
  ASSERT_EQ(all.size(), HhbLink::kLedPacketSize + HhbLink::kLcdPacketSize);
  EXPECT_EQ(std::string(all.end() - HhbLink::kLcdPacketSize, all.end()), line1);
  ASSERT_EQ(host.serialWriteTimesUs.size(), before + HhbLink::kLcdPacketSize - 3);
  for (size_t i = before; i < host.serialWriteTimesUs.size(); ++i) {
    SCOPED_TRACE(i);
    const uint64_t gap = host.serialWriteTimesUs[i] - host.serialWriteTimesUs[i - 1];
    EXPECT_GE(gap, HhbLink::kByteGapUs);
    EXPECT_LT(gap, 2 * HhbLink::kByteGapUs);  // the box never waits inside a packet
  }
  EXPECT_EQ(page.Link().PacketLeft(), 0u);
}

// Only what the port took leaves the queue: a full port or a failing one loses nothing.
TEST_F(HhbViewTest, RefusedBytesStayQueued) {
  const std::string leds = RunWakeUps();
  host.serialWriteLimit = 0;  // the port's buffer is full
  Feed(Chunk(HhbInputs{}));
  for (int i = 0; i < 5; ++i) {
    host.AdvanceMs(1);
    page.OnTimer(host);
  }
  EXPECT_EQ(host.SerialBytes().size(), leds.size());
  ASSERT_FALSE(host.wakeUps.empty());
  EXPECT_EQ(host.wakeUps.back(), 1u);

  host.serialWriteLimit = SIZE_MAX;
  host.serialWriteError = EIO;
  host.wakeUps.clear();
  host.AdvanceMs(1);
  page.OnTimer(host);
  ASSERT_FALSE(host.wakeUps.empty());
  EXPECT_EQ(host.wakeUps.back(), CHHBView::kRetryMs);

  host.serialWriteError = 0;
  EXPECT_EQ(RunWakeUps(), LcdPacket(0, CHHBView::kSplashLine1) + LcdPacket(1, "") +
                              LcdPacket(2, CHHBView::kSplashLine3) + LcdPacket(3, ""));
}

// With no port nothing is written and the page asks for no wake-ups; the bytes go
// once a port is open and the box sends.
TEST(HhbViewClosedPort, KeepsBytesForLater) {
  test::RecordingHost host;
  host.SetMs(50);
  CHHBView page;
  page.CreateWindow(host);
  test::FeedChunk(page, host, Chunk(HhbInputs{}));
  EXPECT_TRUE(host.serialWrites.empty());
  EXPECT_TRUE(host.wakeUps.empty());
  EXPECT_EQ(page.Link().QueuedBytes(), HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize);
  host.serialOpen = true;
  test::FeedChunk(page, host, Chunk(HhbInputs{}));
  for (int guard = 0; guard < 2000 && !host.wakeUps.empty(); ++guard) {
    host.AdvanceMs(host.wakeUps.back());
    host.wakeUps.clear();
    page.OnTimer(host);
  }
  EXPECT_EQ(host.SerialBytes().size(), HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize);
  page.DestroyWindow();
}

// A datagram far larger than the link's buffers: every packet in it counts.
TEST_F(HhbViewTest, LargeChunkIsParsedWhole) {
  std::string datagram;
  for (int i = 0; i < 50; ++i) datagram += Chunk(With(9, static_cast<uint8_t>(i)));
  Feed(datagram);
  EXPECT_EQ(page.Link().Counters().recordsDecoded, 50u);
  EXPECT_EQ(Win().Pos(CHHBView::kIdPot1), 49);
}

}  // namespace
}  // namespace ondrel
