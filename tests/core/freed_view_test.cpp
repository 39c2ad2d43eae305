// The FreeD page: what a D1 message becomes on screen, the chunk counter, the bars,
// and the state that outlives the page's window.
#include "pages/rig/freed_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "page_fixture.h"
#include "protocols/freed/freed_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

// A 29-byte chunk of zeros with the given bytes set, for the cases stated as bytes.
std::string Bytes(std::vector<std::pair<size_t, uint8_t>> set) {
  std::string chunk(29, '\0');
  for (const auto& [offset, value] : set) chunk[offset] = static_cast<char>(value);
  return chunk;
}

class FreedPage : public test::PageTest<FreedView> {
 protected:
  using PageTest::Feed;
  void FeedTo(FreedView& target, const std::string& bytes) { test::FeedChunk(target, host, bytes); }
  void Feed(const FreedValues& values) { Feed(FreedChunk(values)); }
};

TEST_F(FreedPage, ShowsEveryFieldWithItsFormat) {
  struct Row {
    const char* name;
    std::vector<std::string> chunks;  // fed in order to a fresh page
    std::map<int, std::string> texts;
  };
  FreedValues full;
  full.cameraId = 12;
  full.pan = -123.456;
  full.tilt = 45.5;
  full.roll = -0.25;
  full.x = 0.25;
  full.y = -0.125;
  full.z = 0.5;
  full.zoom = 4095;
  full.focus = -812;
  full.userByte1 = 0x0a;
  full.userByte2 = 0xff;
  std::vector<std::string> count256(255, std::string(5, 'x'));
  count256.push_back(FreedChunk({}));

  const std::vector<Row> rows = {
      {"every field",
       {FreedChunk(full)},
       {{FreedView::kIdPan, "-123.456"},
        {FreedView::kIdTilt, " 45.500"},
        {FreedView::kIdRoll, " -0.250"},
        {FreedView::kIdX, "  0.250"},
        {FreedView::kIdY, " -0.125"},
        {FreedView::kIdZ, "  0.500"},
        {FreedView::kIdZoom, "  4095"},
        {FreedView::kIdFocus, "  -812"},
        {FreedView::kIdCameraId, "12"},
        {FreedView::kIdUserBits1, "0x0a"},
        {FreedView::kIdUserBits2, "0xff"},
        {FreedView::kIdCount, "1"}}},
      {"pan +1", {Bytes({{2, 0x00}, {3, 0x80}, {4, 0x00}})}, {{FreedView::kIdPan, "  1.000"}}},
      {"pan -1", {Bytes({{2, 0xFF}, {3, 0x80}, {4, 0x00}})}, {{FreedView::kIdPan, " -1.000"}}},
      {"X 64000 units", {Bytes({{11, 0x00}, {12, 0xFA}, {13, 0x00}})}, {{FreedView::kIdX, "  1.000"}}},
      {"most negative roll and Z",
       {Bytes({{8, 0x80}, {17, 0x80}})},
       {{FreedView::kIdRoll, "-256.000"}, {FreedView::kIdZ, "-131.072"}}},
      {"zoom and focus sign-extended",
       {Bytes({{20, 0xFF}, {21, 0xFF}, {22, 0xFF}, {23, 0x7F}, {24, 0xFF}, {25, 0xFF}})},
       {{FreedView::kIdZoom, "    -1"}, {FreedView::kIdFocus, "8388607"}}},
      {"camera id 255", {Bytes({{1, 0xFF}})}, {{FreedView::kIdCameraId, "255"}}},
      {"user byte 0x80", {Bytes({{26, 0x80}})}, {{FreedView::kIdUserBits1, "0x80"}, {FreedView::kIdUserBits2, "0x00"}}},
      {"bytes summing to 0x40", {Bytes({{0, 0x40}})}, {{FreedView::kIdChecksum, "0"}}},
      {"checksum computed, byte 28 ignored", {Bytes({{28, 0x99}})}, {{FreedView::kIdChecksum, "64"}}},
      {"checksum wraps", {Bytes({{0, 0xD1}, {1, 0x01}})}, {{FreedView::kIdChecksum, "110"}}},
      {"28 and 30 bytes only count",
       {std::string(28, '\x11'), std::string(30, '\x11')},
       {{FreedView::kIdPan, "0.0"}, {FreedView::kIdCameraId, "0"}, {FreedView::kIdCount, "0"}}},
      {"a message after short and long chunks shows the advanced count",
       {std::string(28, '\x11'), std::string(30, '\x11'), Bytes({{1, 3}})},
       {{FreedView::kIdCameraId, "3"}, {FreedView::kIdCount, "3"}}},
      {"the 256th chunk shows count 0", count256, {{FreedView::kIdCount, "0"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FreedView fresh;
    fresh.CreateWindow(host);
    for (const std::string& chunk : row.chunks) FeedTo(fresh, chunk);
    for (const auto& [id, text] : row.texts) EXPECT_EQ(fresh.window()->Text(id), text) << "control " << id;
  }
}

TEST_F(FreedPage, ChunksOfOtherLengthsChangeNothingOnScreen) {
  Feed(FreedValues{});
  Win().TakeChanges();
  for (size_t length : {1u, 28u, 30u, 58u, 1024u}) {
    SCOPED_TRACE(length);
    Feed(std::string(length, '\x7f'));
    EXPECT_TRUE(Win().TakeChanges().empty());
  }
  // The counter advanced all the same, and the next message shows it.
  Feed(FreedValues{});
  EXPECT_EQ(Win().Text(FreedView::kIdCount), "7");
}

TEST_F(FreedPage, BarsShowMagnitudesTruncatedAndFullAboveTheirRange) {
  struct Row {
    const char* name;
    std::vector<FreedValues> messages;
    int id;
    int pos;
  };
  auto pan = [](double degrees) {
    FreedValues v;
    v.pan = degrees;
    return v;
  };
  auto tilt = [](double degrees) {
    FreedValues v;
    v.tilt = degrees;
    return v;
  };
  auto x = [](double metres) {
    FreedValues v;
    v.x = metres;
    return v;
  };
  const std::vector<Row> rows = {
      {"pan 10 to 10.5 is above the range", {pan(10.0), pan(10.5)}, FreedView::kIdPanVelBar, 100},
      {"pan 10 to 10.25", {pan(10.0), pan(10.25)}, FreedView::kIdPanVelBar, 75},
      {"pan falling", {pan(10.25), pan(10.0)}, FreedView::kIdPanVelBar, 75},
      {"first message against zero", {pan(0.25)}, FreedView::kIdPanVelBar, 75},
      {"tilt velocity", {tilt(1.0), tilt(1.125)}, FreedView::kIdTiltVelBar, 37},
      {"X velocity truncated", {x(0.0), x(0.015625)}, FreedView::kIdXVelBar, 78},
      {"pan 30", {pan(30.0)}, FreedView::kIdPanBar, 1200},
      {"pan -30", {pan(-30.0)}, FreedView::kIdPanBar, 1200},
      {"pan 60 fills the bar", {pan(60.0)}, FreedView::kIdPanBar, 2000},
      {"pan at the end of the field", {pan(-256.0)}, FreedView::kIdPanBar, 2000},
      {"tilt -12.345 truncated", {tilt(-12.345)}, FreedView::kIdTiltBar, 1234},
      {"tilt 25 fills the bar", {tilt(25.0)}, FreedView::kIdTiltBar, 2000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FreedView fresh;
    Window& win = fresh.CreateWindow(host);
    for (const FreedValues& values : row.messages) FeedTo(fresh, FreedChunk(values));
    EXPECT_EQ(win.Pos(row.id), row.pos);
  }
}

TEST_F(FreedPage, CounterAndPreviousValuesOutliveTheWindowWhichComesBackFresh) {
  FreedValues first;
  first.pan = 10.0;
  Feed(first);
  Win().InputClick(FreedView::kIdShowPanVel);
  page.DestroyWindow();
  Window& win = page.CreateWindow(host);
  EXPECT_EQ(win.Text(FreedView::kIdPan), "0.0");
  EXPECT_EQ(win.Text(FreedView::kIdCount), "0");
  EXPECT_FALSE(win.IsChecked(FreedView::kIdShowPanVel));
  EXPECT_EQ(win.Pos(FreedView::kIdPanVelBar), 0);
  FreedValues next;
  next.pan = 10.25;
  Feed(next);
  EXPECT_EQ(win.Text(FreedView::kIdCount), "2");
  EXPECT_EQ(win.Pos(FreedView::kIdPanVelBar), 75);
}

TEST_F(FreedPage, ShowBoxesChangeNothingOnScreen) {
  FreedValues first, second;
  first.pan = 3.0;
  first.tilt = -2.0;
  second.pan = 3.5;
  second.tilt = -2.25;
  auto run = [&](bool showBoxes) {
    FreedView fresh;
    Window& win = fresh.CreateWindow(host);
    if (showBoxes) {
      for (int id = FreedView::kIdShowPanVel; id <= FreedView::kIdShowRawTiltVel; ++id) {
        win.InputClick(id);
        fresh.OnEvent(host, {id, EventKind::Click});
      }
    }
    for (const FreedValues& values : {first, second}) FeedTo(fresh, FreedChunk(values));
    std::vector<std::string> shown;
    for (size_t i = 0; i < win.ControlCount(); ++i) {
      const Control& control = win.At(i);
      if (control.kind != ControlKind::CheckBox) shown.push_back(control.text + "|" + std::to_string(control.pos));
    }
    return shown;
  };
  EXPECT_EQ(run(true), run(false));
  EXPECT_TRUE(host.sink.statuses.empty());
  EXPECT_TRUE(host.sink.boxes.empty());
}

TEST_F(FreedPage, BurstBetweenTicksShowsWhatATickAfterEachChunkWouldShowForTheLast) {
  std::vector<std::string> burst;
  for (int i = 0; i < 5; ++i) {
    FreedValues v;
    v.pan = 10.0 + 0.25 * i;
    v.x = -0.5 * i;
    v.zoom = 100 * i;
    v.userByte2 = static_cast<uint8_t>(i);
    burst.push_back(FreedChunk(v));
  }
  burst.push_back(std::string(7, 'x'));  // no message: counted, shows nothing
  auto screen = [](const Window& win) {
    std::vector<std::string> shown;
    for (size_t i = 0; i < win.ControlCount(); ++i) {
      shown.push_back(win.At(i).text + "|" + std::to_string(win.At(i).pos));
    }
    return shown;
  };
  FreedView everyChunk;
  Window& everyWin = everyChunk.CreateWindow(host);
  for (const std::string& chunk : burst) FeedTo(everyChunk, chunk);

  FreedView fast;
  Window& fastWin = fast.CreateWindow(host);
  fastWin.TakeChanges();
  for (const std::string& chunk : burst) {
    std::string buffer = chunk + std::string(1025, '\0');
    fast.OnData(host, buffer.data(), static_cast<int>(chunk.size()));
  }
  EXPECT_FALSE(fastWin.HasChanges());  // nothing is written before the tick
  fast.DisplayTick(host);
  EXPECT_EQ(screen(fastWin), screen(everyWin));
  EXPECT_EQ(fastWin.Text(FreedView::kIdCount), "5");

  // A window made after the burst comes back fresh, with no tick left over.
  std::string buffer = burst[0] + std::string(1025, '\0');
  fast.OnData(host, buffer.data(), 29);
  fast.DestroyWindow();
  Window& fresh = fast.CreateWindow(host);
  fast.DisplayTick(host);
  EXPECT_EQ(fresh.Text(FreedView::kIdPan), "0.0");
  EXPECT_FALSE(fresh.HasChanges());
}

TEST_F(FreedPage, TemplateHoldsTheControlsOfThePage) {
  struct Row {
    int id;
    ControlKind kind;
    const char* text;
  };
  const Row rows[] = {
      {FreedView::kIdX, ControlKind::Label, "0.0"},
      {FreedView::kIdZoom, ControlKind::Label, "0.0"},
      {FreedView::kIdCount, ControlKind::Label, "0"},
      {FreedView::kIdShowPanVel, ControlKind::CheckBox, "Show Pan Vel"},
      {FreedView::kIdShowTiltVel, ControlKind::CheckBox, "Show Tilt Vel"},
      {FreedView::kIdShowRawPanVel, ControlKind::CheckBox, "Show Raw Pan Vel"},
      {FreedView::kIdShowRawTiltVel, ControlKind::CheckBox, "Show Raw Tilt Vel"},
      {FreedView::kIdFileLog, ControlKind::CheckBox, "File Log All Values"},
      {FreedView::kIdViewFile, ControlKind::Button, "View File"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const Control* control = Win().Find(row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, row.kind);
    EXPECT_EQ(control->text, row.text);
  }
  for (int id = FreedView::kIdPanVelBar; id <= FreedView::kIdZVelBar; ++id) {
    const Control* bar = Win().Find(id);
    ASSERT_NE(bar, nullptr) << id;
    EXPECT_TRUE(bar->style & kVertical) << id;
    EXPECT_EQ(bar->rangeMax, 100) << id;
  }
  for (int id : {FreedView::kIdPanBar, FreedView::kIdTiltBar}) {
    EXPECT_FALSE(Win().Find(id)->style & kVertical) << id;
    EXPECT_EQ(Win().Find(id)->rangeMax, 2000) << id;
  }
}

TEST_F(FreedPage, ViewFileAsksTheHostForTheLog) {
  Win().InputClick(FreedView::kIdViewFile);
  page.OnEvent(host, {FreedView::kIdViewFile, EventKind::Click});
  EXPECT_EQ(host.viewedFiles, std::vector<std::string>{"Freed.log"});
  EXPECT_TRUE(host.sink.statuses.empty());
}

// The field table and counters that statistics, CSV and streams read: every message
// hands its values over in field order, window or not; what is no message is counted.
TEST_F(FreedPage, HandsEveryMessageToTheHostInFieldOrderAndCountsWhatItSaw) {
  std::vector<std::string> names;
  for (const FieldInfo& field : page.Fields()) names.push_back(std::string(field.name) + "/" + std::string(field.unit));
  EXPECT_EQ(names, (std::vector<std::string>{"X/m", "Y/m", "Z/m", "Pan/deg", "Tilt/deg", "Roll/deg", "Focus/", "Zoom/",
                                             "Camera Id/"}));

  // Pan +1 deg, X 1 m, zoom 4095, camera 7; byte 28 is 0x40 minus the sum of bytes 0 to 27.
  const std::string good = Bytes({{0, 0xD1}, {1, 7}, {3, 0x80}, {12, 0xFA}, {21, 0x0F}, {22, 0xFF}, {28, 0xE0}});
  std::string wrongChecksum = good;
  wrongChecksum[28] = 0x00;
  Feed(good);
  Feed(std::string(5, 'x'));  // not a message
  Feed(wrongChecksum);        // shown, and counted bad
  page.DestroyWindow();
  Feed(good);  // no window: still a record

  const std::vector<double> expected = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 4095.0, 7.0};
  ASSERT_EQ(host.records.size(), 3u);
  for (const std::vector<double>& record : host.records) EXPECT_EQ(record, expected);
  ASSERT_NE(page.Counters(), nullptr);
  EXPECT_EQ(*page.Counters(), (DecoderCounters{29 * 3 + 5, 3, 2, 5}));
}

}  // namespace
}  // namespace ondrel
