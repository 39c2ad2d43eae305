// The FreeD page end to end: datagrams from a loopback socket through the real main
// dialog's UDP link and receive poll to the page's texts and its log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "link_test_support.h"
#include "pages/rig/freed_view.h"
#include "protocols/freed/freed_encoder.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

constexpr int kFreedTab = 7;

class FreedOverUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.dialog.ShowSelectedPage(kFreedTab);
    ASSERT_EQ(fx.dialog.CurrentPageId(), FreedView::kPageId);
    m_port = fx.OpenUdpOnFreePort();
    ASSERT_NE(m_port, 0);
  }
  void TearDown() override { fx.dialog.CloseLinks(); }

  Window& Page() { return *fx.dialog.CurrentPage()->window(); }
  bool CountShows(const char* count) { return Page().Text(FreedView::kIdCount) == count; }
  void Send(const std::string& bytes) { peer.SendTo(m_port, bytes); }

  static std::string ReadFile(const std::string& path) { return test::ReadWholeFile(path); }

  // The page log goes to the current directory: each test gets its own.
  test::ScopedWorkingDirectory m_workingDirectory;
  test::DialogFixture fx;
  test::LoopbackSocket peer{SOCK_DGRAM};
  uint16_t m_port = 0;
};

TEST_F(FreedOverUdp, OneDatagramShowsEveryField) {
  FreedValues values;
  values.cameraId = 200;
  values.pan = 30.0;
  values.tilt = -7.5;
  values.roll = 1.25;
  values.x = 0.125;
  values.y = -0.25;
  values.z = 0.5;
  values.zoom = 65535;
  values.focus = -4096;
  values.userByte1 = 0x80;
  values.userByte2 = 0x0f;
  const FreedBytes bytes = EncodeFreed(values);
  Send(AsChunk(bytes));
  ASSERT_TRUE(test::WaitUntil([&] { return CountShows("1"); }));

  const std::pair<int, std::string> texts[] = {
      {FreedView::kIdX, "  0.125"},
      {FreedView::kIdY, " -0.250"},
      {FreedView::kIdZ, "  0.500"},
      {FreedView::kIdPan, " 30.000"},
      {FreedView::kIdTilt, " -7.500"},
      {FreedView::kIdRoll, "  1.250"},
      {FreedView::kIdFocus, " -4096"},
      {FreedView::kIdZoom, " 65535"},
      {FreedView::kIdCameraId, "200"},
      {FreedView::kIdUserBits1, "0x80"},
      {FreedView::kIdUserBits2, "0x0f"},
      {FreedView::kIdCount, "1"},
      {FreedView::kIdChecksum, std::to_string(bytes[28])},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(Page().Text(id), text) << "control " << id;
  EXPECT_EQ(Page().Pos(FreedView::kIdPanBar), 1200);
  EXPECT_EQ(Page().Pos(FreedView::kIdTiltBar), 750);
}

TEST_F(FreedOverUdp, LatestMessageIsShownWhenTheLinkClosesBeforeItsTick) {
  FreedValues values;
  values.pan = 12.5;
  const size_t before = fx.chunks.size();
  Send(FreedChunk(values));
  ASSERT_TRUE(test::WaitUntil([&] { return fx.chunks.size() > before; }));
  fx.dialog.CloseLinks();
  EXPECT_EQ(Page().Text(FreedView::kIdPan), " 12.500");
  EXPECT_EQ(Page().Text(FreedView::kIdCount), "1");
  EXPECT_FALSE(fx.dialog.DisplayTickArmed());
}

TEST_F(FreedOverUdp, LogHoldsALinePerMessageWhileTheLinkRuns) {
  fx.ClickPage(FreedView::kIdFileLog);
  std::string expected;
  for (int i = 1; i <= 3; ++i) {
    FreedValues values;
    values.pan = i;
    values.zoom = i * 10;
    Send(FreedChunk(values));
    expected += Format("0.000000,0.000000,0.000000,%f,0.000000,0.000000,0,%d\n", static_cast<double>(i), i * 10);
  }
  Send(std::string(28, '\x01'));  // counted, not logged
  ASSERT_TRUE(test::WaitUntil([&] { return ReadFile("Freed.log") == expected; })) << ReadFile("Freed.log");
  Send(FreedChunk({}));
  ASSERT_TRUE(test::WaitUntil([&] { return CountShows("5"); }));
  EXPECT_EQ(ReadFile("Freed.log"), expected + "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0,0\n");
  EXPECT_TRUE(fx.ui.boxes.empty());
}

}  // namespace
}  // namespace ondrel
