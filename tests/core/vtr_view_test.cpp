// The "VTR" page against the test host: replies written to the serial port whole and
// at once, the fields, the buttons, the frame rate, the command log, and a deck that
// outlives the window.
#include "pages/broadcast/vtr_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "feed_chunk.h"
#include "recording_host.h"

namespace ondrel {
namespace {

class VtrPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    host.serialOpen = true;
    host.SetMs(10000);
    page.CreateWindow(host);
    page.OnInitDialog(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }
  void Feed(const VtrFrame& frame) { test::FeedChunk(page, host, frame.str()); }
  void Feed(const std::string& bytes) { test::FeedChunk(page, host, bytes); }
  void Click(int id) { page.OnEvent(host, {id, EventKind::Click}); }
  Window& Win() { return *page.window(); }
  std::string Serial() const {
    const std::vector<uint8_t> bytes = host.SerialBytes();
    return std::string(bytes.begin(), bytes.end());
  }

  test::RecordingHost host;
  VTRView page;
};

TEST_F(VtrPage, AnswersOnTheSerialPortAndShowsTheCommand) {
  Feed(vtr_command::Play());
  EXPECT_EQ(Serial(), "\x10\x01\x11");
  EXPECT_EQ(host.serialWrites.size(), 1u);  // one write per reply
  EXPECT_EQ(Win().Text(VTRView::kIdStatus), "Play      ");
  Feed(std::string("\x20\x01\x22", 3));
  EXPECT_EQ(Win().Text(VTRView::kIdError), "Checksum failure calculated: 21 rcvd: 22\n");
  host.AdvanceMs(2000);
  host.serialWrites.clear();
  Feed(std::string("\x61\x0C\x01\x6E", 4));
  EXPECT_EQ(Serial(), std::string("\x74\x04\x00\x02\x00\x00\x7A", 7));  // 50 frames: 00:00:02:00
  EXPECT_EQ(Win().Text(VTRView::kIdTime), "00:00:02:00");
  EXPECT_EQ(Win().Text(VTRView::kIdCode), "00 02 00 00");
  // A poll does not hide what the controller last told the deck to do.
  EXPECT_EQ(Win().Text(VTRView::kIdStatus), "Play      ");
  EXPECT_EQ(Win().Text(VTRView::kIdInfo), "");
}

TEST_F(VtrPage, ShortWritesAreFinishedAndAClosedPortLosesTheReply) {
  host.serialWriteLimit = 2;
  Feed(vtr_command::DeviceTypeRequest());
  EXPECT_EQ(Serial(), "\x12\x11\x20\x25\x68");
  EXPECT_EQ(host.serialWrites.size(), 3u);
  host.serialWrites.clear();
  host.serialWriteLimit = SIZE_MAX;
  host.serialWriteError = EIO;
  Feed(vtr_command::Play());
  EXPECT_EQ(Serial(), "");
  host.serialWriteError = 0;
  host.serialOpen = false;
  Feed(vtr_command::Stop());
  EXPECT_EQ(Serial(), "");
  EXPECT_EQ(Win().Text(VTRView::kIdStatus), "Stop      ");
}

TEST_F(VtrPage, ButtonsDriveTheTransportAndTheDeckOutlivesTheWindow) {
  Click(VTRView::kIdPlay);
  host.AdvanceMs(1000);
  Click(VTRView::kIdStop);
  EXPECT_EQ(page.Machine().Counter(host.NowMs()), 25);
  EXPECT_EQ(Win().Text(VTRView::kIdRewind), "<<");
  Click(VTRView::kIdRewind);
  EXPECT_EQ(page.Machine().Speed(), -5);
  Click(VTRView::kIdForward);
  EXPECT_EQ(Win().Text(VTRView::kIdForward), ">>");
  EXPECT_EQ(page.Machine().Speed(), 5);
  Click(VTRView::kIdPlay);
  Feed(std::string("\x20\x01\x21", 3));
  page.DestroyWindow();
  host.AdvanceMs(1000);
  page.CreateWindow(host);
  page.OnInitDialog(host);
  EXPECT_EQ(Win().Text(VTRView::kIdStatus), "");
  EXPECT_TRUE(page.Machine().Moving());
  EXPECT_EQ(page.Machine().Counter(host.NowMs()), 50);
  // The log comes back with the page.
  EXPECT_EQ(Win().LineCount(VTRView::kIdLog), 2);
}

TEST_F(VtrPage, TheLogShowsEachCommandAndReplyWithItsTime) {
  // Times count from when the page was first shown (10000 ms here).
  Feed(std::string("\x20\x01\x21", 3));
  host.AdvanceMs(7);
  Feed(std::string("\x61\x20\x0A\x8B", 4));
  Feed(std::string("\x20\x70\x90", 3));
  ASSERT_EQ(Win().LineCount(VTRView::kIdLog), 6);
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 0), "0 ms <- Play [20 01 21]");
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 1), "0 ms -> ACK [10 01 11]");
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 2), "7 ms <- Status sense 0-9 [61 20 0A 8B]");
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 3), "7 ms -> Status 10 bytes [7A 20 00 01 80 00 00 00 00 00 00 00 1B]");
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 4), "7 ms <- Undefined 20 70 [20 70 90]");
  EXPECT_EQ(Win().Line(VTRView::kIdLog, 5), "7 ms -> NAK undefined [11 12 01 24]");
  // Bounded: the oldest lines go first.
  for (size_t i = 0; i < VTRView::kLogLines; ++i) Feed(std::string("\x20\x00\x20", 3));
  EXPECT_EQ(page.Log().size(), VTRView::kLogLines);
  EXPECT_EQ(page.Log().back(), "7 ms -> ACK [10 01 11]");
  EXPECT_EQ(page.Log().front(), "7 ms <- Stop [20 00 20]");
}

TEST_F(VtrPage, TheFrameRateComesFromTheSettingsUntilChosenOnThePage) {
  test::RecordingHost other;
  other.serialOpen = true;
  other.settings.vtrRate = VtrFrameRate::k30;
  VTRView deck;
  deck.CreateWindow(other);
  deck.OnInitDialog(other);
  EXPECT_EQ(deck.Machine().Rate(), VtrFrameRate::k30);
  EXPECT_EQ(deck.window()->Selection(VTRView::kIdRate), 3);
  deck.OnEvent(other, {VTRView::kIdPlay, EventKind::Click});
  other.AdvanceMs(1000);
  EXPECT_EQ(deck.Machine().Counter(other.NowMs()), 30);
  deck.window()->InputSelection(VTRView::kIdRate, 2);
  deck.OnEvent(other, {VTRView::kIdRate, EventKind::SelectionChanged});
  EXPECT_EQ(deck.Machine().Rate(), VtrFrameRate::k2997Drop);
  test::FeedChunk(deck, other, std::string("\x61\x0C\x01\x6E", 4));
  EXPECT_EQ(deck.window()->Text(VTRView::kIdTime), "00:00:01;00");
  // The choice outlives the window.
  deck.DestroyWindow();
  deck.CreateWindow(other);
  deck.OnInitDialog(other);
  EXPECT_EQ(deck.window()->Selection(VTRView::kIdRate), 2);
  EXPECT_EQ(deck.Machine().Rate(), VtrFrameRate::k2997Drop);
  // The default is 25.
  EXPECT_EQ(page.Machine().Rate(), VtrFrameRate::k25);
  EXPECT_EQ(Win().Selection(VTRView::kIdRate), 1);
}

}  // namespace
}  // namespace ondrel
