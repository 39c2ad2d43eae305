// The "Atem" page against the test host: what each button sends, the slider that
// sends only when the user moves it, failures reported as failures, the response
// field and the DC link settings.
#include "pages/broadcast/atem_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "feed_chunk.h"
#include "recording_host.h"

namespace ondrel {
namespace {

class AtemPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    host.tcpOpen = true;
    page.CreateWindow(host);
    page.OnInitDialog(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }
  void Click(int id) {
    Win().InputClick(id);
    page.OnEvent(host, {id, EventKind::Click});
  }
  void Drag(int pos) {
    Win().InputPos(AtemView::kIdSlider, pos);
    page.OnEvent(host, {AtemView::kIdSlider, EventKind::SliderMoved});
  }
  void Release() { page.OnEvent(host, {AtemView::kIdSlider, EventKind::SliderReleased}); }
  Window& Win() { return *page.window(); }
  std::string Sent() const {
    const std::vector<uint8_t> bytes = host.TcpBytes();
    return std::string(bytes.begin(), bytes.end());
  }

  test::RecordingHost host;
  AtemView page;
};

TEST_F(AtemPage, ButtonsSendTheirLines) {
  struct Row {
    int id;
    std::string line;  // empty: the button sends nothing
  };
  const std::vector<Row> rows = {
      {AtemView::kIdInput1, "DC:bmd-atem/1/ProgramInputVideoSource/1/=1\n"},
      {AtemView::kIdInput2, "DC:bmd-atem/1/ProgramInputVideoSource/1/=2\n"},
      {AtemView::kIdInput3, "DC:bmd-atem/1/ProgramInputVideoSource/1/=3\n"},
      {AtemView::kIdInput4, "DC:bmd-atem/1/ProgramInputVideoSource/1/=4\n"},
      {AtemView::kIdGoLive, "DC:bmd-atem/1/ProgramInputVideoSource/1/=1\n"},
      {AtemView::kIdGoStill, "DC:bmd-atem/1/PreviewInputVideoSource/1/=3010\n"},
      {AtemView::kIdStill1, "DC:bmd-atem/1/MediaPlayerSourceStill/1/=1\n"},
      {AtemView::kIdStill2, "DC:bmd-atem/1/MediaPlayerSourceStill/1/=2\n"},
      {AtemView::kIdStill3, "DC:bmd-atem/1/MediaPlayerSourceStill/1/=3\n"},
      {AtemView::kIdStill4, "DC:bmd-atem/1/MediaPlayerSourceStill/1/=4\n"},
      {AtemView::kIdMix, "DC:bmd-atem/1/TransitionStyle/1/=0\n"},
      {AtemView::kIdHorizWipe, ""},
      {AtemView::kIdVertWipe, ""},
      {AtemView::kIdSetStill1, ""},
      {AtemView::kIdSetStill1 + 1, ""},
      {AtemView::kIdSetStill1 + 2, ""},
      {AtemView::kIdSetStill1 + 3, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    host.tcpSent.clear();
    Win().SetText(AtemView::kIdCommand, "before");
    Click(row.id);
    EXPECT_EQ(Sent(), row.line);
    EXPECT_EQ(Win().Text(AtemView::kIdCommand), row.line.empty() ? "before" : row.line);
  }
  EXPECT_TRUE(host.sink.boxes.empty());
  EXPECT_TRUE(host.sink.statuses.empty());
}

TEST_F(AtemPage, LinkClosedGivesTheBoxAndSendsNothing) {
  host.tcpOpen = false;
  Click(AtemView::kIdInput3);
  Drag(5000);
  Release();
  EXPECT_EQ(host.sink.boxes, std::vector<std::string>{"TCP Socket not opened\n"});
  EXPECT_EQ(Sent(), "");
}

TEST_F(AtemPage, SliderSendsOnlyWhenTheUserMovesIt) {
  // Showing the page with the link open, and drawing it, send nothing.
  EXPECT_EQ(Sent(), "");
  Win().SetPos(AtemView::kIdSlider, 0);
  EXPECT_EQ(Sent(), "");
  Drag(1);
  Drag(1);  // a repeat
  Drag(9999);
  Release();  // where the drag ended: already sent
  Drag(0);
  Release();
  EXPECT_EQ(Sent(),
            "DC:bmd-atem/1/TransitionPosition/1/=1\n"
            "DC:bmd-atem/1/TransitionPosition/1/=9999\n"
            "DC:bmd-atem/1/TransitionPosition/1/=0\n");
  EXPECT_EQ(Win().Text(AtemView::kIdCommand), "DC:bmd-atem/1/TransitionPosition/1/=0\n");
  // Shown anew, the first move goes out even where the last one ended.
  page.DestroyWindow();
  page.CreateWindow(host);
  page.OnInitDialog(host);
  host.tcpSent.clear();
  Drag(0);
  EXPECT_EQ(Sent(), "DC:bmd-atem/1/TransitionPosition/1/=0\n");
}

TEST_F(AtemPage, FailedAndShortSendsAreReported) {
  struct Row {
    const char* name;
    int error;
    size_t limit;  // most bytes a send takes
    std::string status;
  };
  const std::vector<Row> rows = {
      {"refused", ECONNRESET, SIZE_MAX, "Send failed code 104\n"},
      {"buffer full", EAGAIN, SIZE_MAX, "Send failed code 11\n"},
      {"part of the line", 0, 10, "Send failed code 11\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host.sink.statuses.clear();
    host.tcpSendError = row.error;
    host.tcpSendLimit = row.limit;
    Win().SetText(AtemView::kIdCommand, "before");
    Win().SetText(AtemView::kIdResponse, "answer");
    Click(AtemView::kIdInput2);
    EXPECT_EQ(host.sink.statuses, std::vector<std::string>{row.status});
    EXPECT_EQ(Win().Text(AtemView::kIdCommand), "before");
    EXPECT_EQ(Win().Text(AtemView::kIdResponse), "");
  }
  // A failed slider send is tried again at the same position.
  host.tcpSendError = EAGAIN;
  host.tcpSendLimit = SIZE_MAX;
  Drag(42);
  host.tcpSendError = 0;
  host.tcpSent.clear();
  Release();
  EXPECT_EQ(Sent(), "DC:bmd-atem/1/TransitionPosition/1/=42\n");
}

TEST_F(AtemPage, ResponseShowsTheFirstTwentyCharactersUpToAZero) {
  struct Row {
    std::string chunk;
    std::string shown;
  };
  const std::vector<Row> rows = {
      {"12345678901234567890123456789012345", "12345678901234567890"},
      {"ok\r\n!", "ok\r\n!"},
      {std::string("ab\0cd", 5), "ab"},
      {std::string("\xff\x80", 2), std::string("\xff\x80", 2)},
  };
  for (const Row& row : rows) {
    test::FeedChunk(page, host, row.chunk);
    EXPECT_EQ(Win().Text(AtemView::kIdResponse), row.shown);
  }
}

TEST_F(AtemPage, SettingsButtonFillsTheDcLinkAddress) {
  Click(AtemView::kIdSettings);
  EXPECT_EQ(host.sink.statuses, std::vector<std::string>{AtemDcAddressNotSetText()});
  EXPECT_EQ(host.portShown, 0);
  host.settings.atemDcIp = 0xC0A80A32;  // 192.168.10.50
  Click(AtemView::kIdSettings);
  EXPECT_EQ(host.remoteShown, 0xC0A80A32u);
  EXPECT_EQ(host.portShown, 8898);
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace ondrel
