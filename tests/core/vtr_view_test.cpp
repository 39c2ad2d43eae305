// The "VTR" page against the test host: replies written to the serial port whole and
// at once, the fields, the buttons, and a deck that outlives the window.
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
  Feed(vtr_command::CurrentTimeSense());
  EXPECT_EQ(Serial(), std::string("\x74\x04\x10\x02\x00\x00\x8A", 7));  // 60 frames: 00:00:02:10
  EXPECT_EQ(Win().Text(VTRView::kIdTime), "00:00:02:10");
  EXPECT_EQ(Win().Text(VTRView::kIdCode), "10 02 00 00");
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
  EXPECT_EQ(page.Machine().Counter(host.NowMs()), 30);
  Click(VTRView::kIdFast);
  EXPECT_EQ(page.Machine().Speed(), 5);
  Click(VTRView::kIdReverse);
  EXPECT_EQ(page.Machine().Speed(), -5);
  Click(VTRView::kIdPlay);
  page.DestroyWindow();
  host.AdvanceMs(1000);
  page.CreateWindow(host);
  page.OnInitDialog(host);
  EXPECT_EQ(Win().Text(VTRView::kIdStatus), "");
  EXPECT_TRUE(page.Machine().Moving());
  EXPECT_EQ(page.Machine().Counter(host.NowMs()), 60);
}

}  // namespace
}  // namespace ondrel
