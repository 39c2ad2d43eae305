// The "HHB" page against a simulated hand held box on a pseudo-terminal: status
// packets in through the serial link, LCD and LED packets out, paced by wake-ups
// while the event loop keeps running.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hhb_box_simulator.h"
#include "link_test_support.h"
#include "pages/rig/hhb_view.h"

namespace ondrel {
namespace {

constexpr int kHhbTab = 5;
constexpr int kAsciiTab = 0;

class HhbSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.OpenSerial(box.SlavePath());
    ASSERT_TRUE(fx.dialog.SerialIsOpen()) << fx.LastStatus();
    fx.dialog.ShowSelectedPage(kHhbTab);
    ASSERT_EQ(fx.dialog.CurrentPageId(), 137);
  }
  Window& Win() { return *fx.dialog.CurrentPage()->window(); }
  const CHHBView& Page() { return *static_cast<const CHHBView*>(fx.dialog.CurrentPage()); }

  // The box reports inputs and the page has parsed the packet.
  bool BoxSends(const HhbInputs& inputs) {
    const uint64_t before = Page().Link().GoodPackets();
    if (!box.SendStatus(inputs)) return false;
    return test::WaitUntil([&] { return Page().Link().GoodPackets() > before; });
  }
  // Waits until the box has read at least count bytes in all.
  bool BoxReads(size_t count, int timeoutMs = 5000) {
    return test::WaitUntil(
        [&] {
          box.Read();
          return box.BytesRead() >= count;
        },
        timeoutMs);
  }
  // Waits until the page has nothing left to send, then reads the rest.
  bool Settled() {
    const bool done = test::WaitUntil([&] { return Page().Link().QueuedBytes() == 0; });
    box.Read(50);
    return done;
  }
  void TypeLine(int line, const std::string& text) {
    const int id = CHHBView::kLineIds[static_cast<size_t>(line)];
    Win().InputText(id, text);
    fx.dialog.OnPageEvent({id, EventKind::TextChanged});
  }

  test::HhbBoxSimulator box;
  test::DialogFixture fx;
};

TEST_F(HhbSerialTest, StatusPacketsShowOnThePage) {
  HhbInputs inputs;
  inputs.keySwitch[1] = 0xFE;  // key 1
  inputs.keySwitch[6] = 0xFB;  // switch 1 centre
  inputs.keySwitch[5] = 0xEF;  // switch 2 top
  inputs.analog = {10, 20, 0, 0, 30, 40, 0, 0};
  inputs.encoder = 0x1234;
  // Cut in two as a serial line may deliver it.
  const auto packet = HhbLink::StatusPacket(inputs);
  ASSERT_TRUE(box.SendRaw(std::string(packet.begin(), packet.begin() + 12)));
  ASSERT_TRUE(box.SendRaw(std::string(packet.begin() + 12, packet.end())));
  ASSERT_TRUE(test::WaitUntil([&] { return Page().Link().GoodPackets() == 1; }));
  EXPECT_TRUE(Win().IsChecked(1069));
  EXPECT_FALSE(Win().IsChecked(1071));
  EXPECT_TRUE(Win().IsChecked(1105));
  EXPECT_TRUE(Win().IsChecked(1101));
  EXPECT_EQ(Win().Pos(1059), 255);
  EXPECT_EQ(Win().Pos(1058), 0);
  EXPECT_EQ(Win().Pos(1064), 10);
  EXPECT_EQ(Win().Pos(1062), 225);
  EXPECT_EQ(Win().Pos(1067), 4660);
}

TEST_F(HhbSerialTest, TypedLineReachesTheBoxAsOnePacket) {
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  const size_t startup = HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize;
  ASSERT_TRUE(BoxReads(startup));
  ASSERT_TRUE(Settled());
  ASSERT_EQ(box.BytesRead(), startup);

  TypeLine(1, "HELLO");
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  ASSERT_TRUE(BoxReads(startup + HhbLink::kLcdPacketSize));
  ASSERT_TRUE(BoxSends(HhbInputs{}));  // a later packet sends nothing more
  ASSERT_TRUE(Settled());
  EXPECT_EQ(box.BytesRead(), startup + HhbLink::kLcdPacketSize);
  const std::vector<test::BoxPacket> lines = box.LcdPackets();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().LineIndex(), 1);
  EXPECT_EQ(lines.back().LineText(), "HELLO               ");
  EXPECT_TRUE(lines.back().checksumOk);
  EXPECT_EQ(box.StrayBytes(), 0u);
}

// A packet that has begun to leave when the user picks another tab reaches the box
// whole and at once, not when the page is shown again.
TEST_F(HhbSerialTest, PacketLeavingWhenThePageIsLeftArrivesWhole) {
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  const size_t startup = HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize;
  ASSERT_TRUE(BoxReads(startup));
  ASSERT_TRUE(Settled());
  box.ClearPackets();

  TypeLine(1, "HELLO");
  // A status packet at rest, written out: type, eight 0xFF, ten zeros, checksum.
  ASSERT_TRUE(box.SendRaw(std::string("\x01") + std::string(8, '\xFF') + std::string(10, '\0') + "\xFE"));
  ASSERT_TRUE(BoxReads(startup + 2));  // the line's packet has begun to leave
  fx.dialog.ShowSelectedPage(kAsciiTab);
  ASSERT_TRUE(BoxReads(startup + HhbLink::kLcdPacketSize, 1000));
  EXPECT_EQ(box.PartialBytes(), 0u);
  const std::vector<test::BoxPacket> lines = box.LcdPackets();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].LineText(), "HELLO               ");
  EXPECT_TRUE(lines[0].checksumOk);
}

TEST_F(HhbSerialTest, EveryShowingSendsTheFourLinesAgainInOrder) {
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  ASSERT_TRUE(BoxReads(HhbLink::kLedPacketSize + 4 * HhbLink::kLcdPacketSize));
  ASSERT_TRUE(Settled());
  box.ClearPackets();

  fx.dialog.ShowSelectedPage(kAsciiTab);
  fx.dialog.ShowSelectedPage(kHhbTab);
  TypeLine(3, "Empty");  // a text like any other
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  ASSERT_TRUE(test::WaitUntil([&] {
    box.Read();
    return box.LcdPackets().size() >= 4;
  }));
  ASSERT_TRUE(Settled());
  const std::vector<test::BoxPacket> lines = box.LcdPackets();
  ASSERT_EQ(lines.size(), 4u);
  const std::string expected[] = {"Ondrel box check    ", std::string(20, ' '), "   HAND HELD BOX    ",
                                  "Empty               "};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[static_cast<size_t>(i)].LineIndex(), i);
    EXPECT_EQ(lines[static_cast<size_t>(i)].LineText(), expected[i]);
    EXPECT_TRUE(lines[static_cast<size_t>(i)].checksumOk);
  }
  EXPECT_EQ(box.PartialBytes(), 0u);
}

// The box streams status packets while the user edits the lines quickly: every
// packet reaches the box whole, each line ends with its last text, and the event
// loop keeps turning meanwhile (the longest gap is printed, not asserted).
TEST_F(HhbSerialTest, BurstOfEditsArrivesWhileTheWindowStaysResponsive) {
  ASSERT_TRUE(BoxSends(HhbInputs{}));
  ASSERT_TRUE(Settled());
  box.ClearPackets();

  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0;
  qint64 longestStall = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestStall = std::max(longestStall, now - lastTick);
    lastTick = now;
  });
  QTimer boxClock;  // the box reports every 10 ms
  QObject::connect(&boxClock, &QTimer::timeout, [&] {
    box.SendStatus(HhbInputs{});
    box.Read();
  });
  ticker.start(1);
  boxClock.start(10);
  lastTick = clock.elapsed();

  constexpr int kEdits = 24;
  std::vector<std::vector<std::string>> edits(4);
  for (int i = 0; i < kEdits; ++i) {
    const int line = i % 4;
    char text[32];
    std::snprintf(text, sizeof text, "edit %02d on line %d", i, line + 1);
    TypeLine(line, text);
    edits[static_cast<size_t>(line)].push_back(text);
    const uint64_t before = Page().Link().GoodPackets();
    ASSERT_TRUE(test::WaitUntil([&] { return Page().Link().GoodPackets() > before; }));
  }
  const bool allLast = test::WaitUntil(
      [&] {
        box.Read();
        std::vector<std::string> last(4);
        for (const test::BoxPacket& p : box.LcdPackets()) last[static_cast<size_t>(p.LineIndex())] = p.LineText();
        for (size_t line = 0; line < 4; ++line) {
          std::string want = edits[line].back();
          want.resize(20, ' ');
          if (last[line] != want) return false;
        }
        return true;
      },
      10000);
  ticker.stop();
  boxClock.stop();
  const qint64 elapsed = clock.elapsed();
  ASSERT_TRUE(allLast);
  ASSERT_TRUE(Settled());

  // Every packet whole and sound; each line's texts in the order typed (a text that was
  // overtaken before the box's next packet is skipped, as the page compares per packet).
  EXPECT_EQ(box.StrayBytes(), 0u);
  EXPECT_EQ(box.PartialBytes(), 0u);
  std::vector<size_t> next(4, 0);
  size_t sent = 0;
  for (const test::BoxPacket& p : box.LcdPackets()) {
    ASSERT_TRUE(p.checksumOk);
    const auto line = static_cast<size_t>(p.LineIndex());
    ASSERT_LT(line, 4u);
    while (next[line] < edits[line].size()) {
      std::string want = edits[line][next[line]++];
      want.resize(20, ' ');
      if (want == p.LineText()) break;
    }
    ++sent;
  }
  std::printf("[ info ] %zu of %d edits sent as packets in %lld ms; longest event-loop stall %lld ms\n", sent, kEdits,
              static_cast<long long>(elapsed), static_cast<long long>(longestStall));
}

TEST_F(HhbSerialTest, LedControlsReachTheBox) {
  ASSERT_TRUE(BoxReads(HhbLink::kLedPacketSize));  // the LEDs go at each showing
  ASSERT_TRUE(Settled());
  box.ClearPackets();
  Win().InputPos(1108, 7);
  fx.dialog.OnPageEvent({1108, EventKind::SliderMoved});
  fx.dialog.OnPageEvent({1108, EventKind::SliderReleased});
  fx.ClickPage(1110);
  ASSERT_TRUE(test::WaitUntil([&] {
    box.Read();
    const auto leds = box.LedPackets();
    return !leds.empty() && leds.back().bytes[1] == 0x70;
  }));
  const auto leds = box.LedPackets();
  const auto expected = HhbLink::LedPacket(HhbLeds{{7, 0, 0, 0}, {0, 1, 0, 0}});
  EXPECT_EQ(leds.back().bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace ondrel
