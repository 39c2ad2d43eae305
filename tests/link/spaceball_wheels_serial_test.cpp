// The Space and Wheels pages behind a real serial link (a pseudo-terminal): Init goes
// out byte-exact, and fast streams arrive in the receive path's chunks without losing
// a packet or a record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "link_test_support.h"
#include "pages/page_table.h"
#include "pages/tracking/spaceball_view.h"
#include "pages/tracking/wheel_view.h"
#include "protocols/spaceball/spaceball_encoder.h"
#include "protocols/wheels/wheel_encoder.h"

namespace ondrel::test {
namespace {

// Writes all of bytes to the device side while the dialog runs, until done() holds.
bool PlayUntil(PtyPair& pty, const std::string& bytes, const std::function<bool()>& done, int timeoutMs = 20000) {
  size_t written = 0;
  return WaitUntil(
      [&] {
        if (written < bytes.size()) {
          const ssize_t n = ::write(pty.Master(), bytes.data() + written, bytes.size() - written);
          if (n > 0) written += static_cast<size_t>(n);
        }
        return written == bytes.size() && done();
      },
      timeoutMs);
}

class SerialPage : public ::testing::Test {
 protected:
  void Open(int pageId) {
    f.OpenSerial(pty.SlavePath());
    ASSERT_TRUE(f.dialog.SerialIsOpen()) << f.LastStatus();
    f.dialog.ShowSelectedPage(FindPageById(pageId)->tab);
    ASSERT_EQ(f.dialog.CurrentPageId(), pageId);
  }

  DialogFixture f;
  PtyPair pty;
};

TEST_F(SerialPage, InitWritesExactlyTheSeventeenBytes) {
  Open(SpaceballView::kPageId);
  f.ClickPage(SpaceballView::kIdInit);
  const std::string expected = {0x50, 0x32, 0x30, 0x0D, 0x41, 0x45, 0x0D, 0x41, 0x32,
                                0x37, 0x31, 0x30, 0x30, 0x36, 0x0D, 0x4D, 0x0D};
  std::string written;
  ASSERT_TRUE(WaitUntil([&] {
    written += pty.ReadMaster(10);
    return written.size() >= expected.size();
  }));
  EXPECT_EQ(written, expected);
  EXPECT_EQ(pty.ReadMaster(100), "");  // no terminating zero, nothing more
}

TEST_F(SerialPage, ABurstOfSpaceballPacketsKeepsItsFraming) {
  Open(SpaceballView::kPageId);
  auto* page = static_cast<SpaceballView*>(f.dialog.CurrentPage());
  std::mt19937 random(3);
  std::string stream;
  constexpr size_t kPackets = 2000;
  for (size_t i = 0; i < kPackets; ++i) {
    std::vector<uint8_t> tail(1 + random() % 16, static_cast<uint8_t>(i));
    const std::vector<uint8_t> packet = EncodeSpaceballPacket(static_cast<uint8_t>(random()), tail);
    stream.append(packet.begin(), packet.end());
  }
  const uint64_t before = page->Decoder().Counters().recordsDecoded;
  ASSERT_TRUE(PlayUntil(pty, stream, [&] { return page->Decoder().Counters().recordsDecoded - before == kPackets; }))
      << page->Decoder().Counters().recordsDecoded - before;
  EXPECT_EQ(page->Decoder().Counters().bytesDropped, 0u);
  EXPECT_EQ(page->Decoder().Queued(), 0u);
  EXPECT_EQ(f.Received(), stream);
  EXPECT_EQ(page->window()->Text(SpaceballView::kIdSize),
            Format("%02d", static_cast<int>(f.chunks.back().bytes.size())));
}

TEST_F(SerialPage, AStreamOfWheelRecordsShowsTheLastOne) {
  Open(WheelView::kPageId);
  auto* page = static_cast<WheelView*>(f.dialog.CurrentPage());
  std::string stream;
  constexpr int kRecords = 500;
  for (int i = 1; i <= kRecords; ++i) {
    WheelRecord record;
    record.sequence = i % 60;
    record.valueCount = 9;
    for (size_t v = 0; v < 9; ++v) record.values[v] = static_cast<float>(i) + static_cast<float>(v) / 4;
    stream += EncodeWheelRecord(record, "RVX"[i % 3]) + "\r\n";
  }
  stream += "X";
  const uint64_t before = page->Decoder().Counters().recordsDecoded;
  ASSERT_TRUE(PlayUntil(pty, stream, [&] { return page->Decoder().Counters().recordsDecoded - before == kRecords; }))
      << page->Decoder().Counters().recordsDecoded - before;
  ASSERT_TRUE(f.WaitForDisplayTick());
  const Window& win = *page->window();
  for (size_t axis = 0; axis < WheelView::kAxes; ++axis) {
    EXPECT_EQ(win.Text(WheelView::kIdPositions[axis]), Format("%4.3f", kRecords + axis / 4.0));
  }
  EXPECT_EQ(page->Decoder().Counters().bytesDropped, 0u);
  EXPECT_EQ(page->Decoder().OverlongCount(), 0u);
}

}  // namespace
}  // namespace ondrel::test
