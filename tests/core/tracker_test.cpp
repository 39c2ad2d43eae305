// The Tracker page: records in, exact label texts out; the record grammar, the
// keyword tables, unit scale, source offsets, the buttons and what a stream link adds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chunk_independence.h"
#include "feed_chunk.h"
#include "page_fixture.h"
#include "pages/tracking/tracker_view.h"
#include "protocols/tracker/record_lines.h"
#include "protocols/tracker/tracker_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using Texts = std::map<int, std::string>;
using V = TrackerView;

class TrackerPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    page.CreateWindow(host);
    page.OnInitDialog(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }

  void Feed(const std::string& bytes) { test::FeedChunk(page, host, bytes); }
  void Feed(const TrackerPose& pose) { Feed(EncodeTracker(pose)); }
  Window& Win() { return *page.window(); }
  std::string Text(int id) { return Win().Text(id); }
  void ExpectTexts(const Texts& expected) {
    for (const auto& [id, text] : expected) EXPECT_EQ(Text(id), text) << "control " << id;
  }

  test::RecordingHost host;
  AngleHistory angles;
  TrackerView page{angles};
};

// The stated pose: Realsense, quaternion identity at (1, 2, 3) in the tracker's axes.
TrackerPose RealsensePose() {
  TrackerPose pose;
  pose.axes = "-Z-XY";
  pose.values = {1, 2, 3, 1, 0, 0, 0};
  return pose;
}

TEST(TrackerEncoder, WritesTheStatedRecord) {
  EXPECT_EQ(EncodeTracker(RealsensePose()), "TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0");
  TrackerPose old;
  old.version = "1.1";
  old.values = {1.5};
  EXPECT_EQ(EncodeTracker(old), "TRK 1.1 Realsense Quat Metres XYZ PTR 0 100 12.5 1 1.5");
}

TEST_F(TrackerPage, RecordsGiveExactTexts) {
  struct Row {
    const char* name;
    std::string record;
    Texts expected;
  };
  TrackerPose vive = RealsensePose();
  vive.source = "Vive";
  TrackerPose cm;
  cm.units = "CM";
  cm.dataType = "Carts";
  cm.values = {100, 0, 0, 200, 0, 0, 0};
  TrackerPose eulers;
  eulers.dataType = "Eulers";
  eulers.values = {0, 0, 0, 30, 10, 0};
  TrackerPose oldMode;
  oldMode.version = "1.1";
  oldMode.mode = -1;
  oldMode.dataType = "Carts";
  oldMode.values = {0, 0, 0, 1, 0, 0, 0};
  const std::vector<Row> rows = {
      {"realsense",
       EncodeTracker(RealsensePose()),
       {{V::kIdVersion, "1.2"},
        {V::kIdSource, "Realsense"},
        {V::kIdDataType, "Quat"},
        {V::kIdUnits, "Metres"},
        {V::kIdAxes, "-Z-XY"},
        {V::kIdRotations, "PTR"},
        {V::kIdMode, "Not Set"},
        {V::kIdFrameCount, "100"},
        {V::kIdTimeStamp, "12.5"},
        {V::kIdX, " -3.000"},
        {V::kIdY, " -1.000"},
        {V::kIdZ, "  2.000"},
        // Target x is -z of the tracker's 0: printf shows the negative zero.
        {V::kIdTargetX, " -0.000"},
        {V::kIdTargetY, " -1.000"},
        {V::kIdTargetZ, "  2.000"},
        {V::kIdUpX, " -3.000"},
        {V::kIdUpY, " -1.000"},
        {V::kIdUpZ, "  3.000"},
        {V::kIdQw, "  1.000"},
        {V::kIdQx, "  0.000"},
        {V::kIdQy, "  0.000"},
        {V::kIdQz, "  0.000"},
        {V::kIdPan, "  0.000"},
        {V::kIdTilt, "  0.000"},
        {V::kIdRoll, "  0.000"},
        {V::kIdFrequency, "0.0"}}},
      {"vive looks straight up",
       EncodeTracker(vive),
       {{V::kIdSource, "Vive"},
        {V::kIdX, " -3.000"},
        {V::kIdTargetX, " -3.000"},
        {V::kIdTargetY, " -1.000"},
        {V::kIdTargetZ, "  5.000"},
        {V::kIdUpX, " -2.000"},
        {V::kIdUpY, " -1.000"},
        {V::kIdUpZ, "  2.000"},
        // Looking up with the camera's up along +X is a half-turn roll.
        {V::kIdPan, "  0.000"},
        {V::kIdTilt, " 90.000"},
        {V::kIdRoll, "180.000"}}},
      {"centimetres", EncodeTracker(cm), {{V::kIdUnits, "CM"}, {V::kIdX, "  1.000"}, {V::kIdTargetX, "  2.000"}}},
      {"eulers", EncodeTracker(eulers), {{V::kIdPan, " 30.000"}, {V::kIdTilt, " 10.000"}, {V::kIdRoll, "  0.000"}}},
      {"mode below 1.2 as unsigned", EncodeTracker(oldMode), {{V::kIdVersion, "1.1"}, {V::kIdMode, "4294967295"}}},
      {"section",
       "TRK 1.2 Vive Quat Metres XYZ PTR 9 1 2 6 3 0.5 0.25 0.75 1 0 0",
       {{V::kIdMode, "3"}, {V::kIdProportional, "0.5"}, {V::kIdFocus, "0.25"}, {V::kIdZoom, "0.75"}}},
      // Tokens as received: other delimiters, a carriage return kept in the last token.
      {"delimiters",
       "TRK,1.2;Vive?Carts:CM!XYZ=PTR\t0\"7 12.5 0 0\r",
       {{V::kIdDataType, "Carts"}, {V::kIdUnits, "CM"}, {V::kIdFrameCount, "7"}, {V::kIdTimeStamp, "12.5"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + (": " + row.record));
    AngleHistory fresh;
    TrackerView fresh_page(fresh);
    fresh_page.CreateWindow(host);
    test::FeedChunk(fresh_page, host, row.record);
    for (const auto& [id, text] : row.expected) EXPECT_EQ(fresh_page.window()->Text(id), text) << "control " << id;
  }
}

TEST_F(TrackerPage, SectionButtons) {
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 9 1 2 6 3 0.5 0.25 0.75 1 0 0");
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1));
  EXPECT_FALSE(Win().IsChecked(V::kIdButton1 + 1));
  // Extra count 2: mode and proportional only; focus, zoom and the buttons stay.
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 9 1 2 2 4 0.125 0");
  ExpectTexts({{V::kIdMode, "4"}, {V::kIdProportional, "0.125"}, {V::kIdFocus, "0.25"}, {V::kIdZoom, "0.75"}});
  EXPECT_EQ(page.State().focus, 0.25f);
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1));
  // Extra count 0 leaves Mode.
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 9 1 2 0 0");
  EXPECT_EQ(Text(V::kIdMode), "4");
}

TEST_F(TrackerPage, ButtonsShowStoredValuesWhenThePageIsShownAgain) {
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 0 1 2 8 0 1 0 0 1 0 1 1 0");
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1));
  EXPECT_FALSE(Win().IsChecked(V::kIdButton1 + 1));
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1 + 2));
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1 + 3));
  page.DestroyWindow();
  page.CreateWindow(host);
  page.OnInitDialog(host);
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1));
  EXPECT_FALSE(Win().IsChecked(V::kIdButton1 + 1));
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1 + 2));
  // The same values again change nothing; a change shows.
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 0 1 2 8 0 1 0 0 0 0 1 1 0");
  EXPECT_FALSE(Win().IsChecked(V::kIdButton1));
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1 + 2));
}

TEST_F(TrackerPage, ChunksWithoutAVersionChangeNothing) {
  Feed(EncodeTracker(RealsensePose()));
  const auto before = test::Screen(Win());
  const TrackerState state = page.State();
  const AngleHistory history = angles;
  for (const std::string chunk : {"\n", " ,;:", "TRK", "TRK\n", "\"\t"}) {
    SCOPED_TRACE(chunk);
    Feed(chunk);
    EXPECT_EQ(test::Screen(Win()), before);
    EXPECT_EQ(page.State().position, state.position);
    EXPECT_EQ(page.State().dataType, state.dataType);
    EXPECT_EQ(angles.lastPan, history.lastPan);
  }
}

TEST_F(TrackerPage, VersionsCompareAsFloats) {
  struct Row {
    const char* version;
    bool shown;
    bool section;
  };
  const std::vector<Row> rows = {
      {"1.05", false, false},   {"1.0999999", false, false}, {"1.09999999", true, false}, {"1.1", true, false},
      {"1.19999", true, false}, {"1.19999999", true, true},  {"1.2", true, true},         {"2", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    AngleHistory fresh;
    TrackerView fresh_page(fresh);
    fresh_page.CreateWindow(host);
    const auto before = test::Screen(*fresh_page.window());
    // In a 1.2 record the count 1 is a section with one entry (mode 5), then no data;
    // below 1.2 it is a data count with one value.
    test::FeedChunk(fresh_page, host, std::string("TRK ") + row.version + " Vive Carts Metres XYZ PTR 7 1 2 1 5");
    if (!row.shown) {
      EXPECT_EQ(test::Screen(*fresh_page.window()), before);
      continue;
    }
    EXPECT_EQ(fresh_page.window()->Text(V::kIdVersion), row.version);
    EXPECT_EQ(fresh_page.window()->Text(V::kIdMode), row.section ? "5" : "7");
    EXPECT_EQ(fresh_page.State().values[0], row.section ? 0.0f : 5.0f);
  }
}

TEST_F(TrackerPage, UnitsAndAxes) {
  struct Row {
    std::string units, axes;
    Texts expected;
  };
  const std::vector<Row> rows = {
      {"Metres", "XYZ", {{V::kIdX, "100.000"}, {V::kIdY, "200.000"}, {V::kIdZ, "300.000"}}},
      {"metres", "TAVO", {{V::kIdX, "100.000"}, {V::kIdY, "200.000"}, {V::kIdZ, "300.000"}}},
      {"CM", "XYZ", {{V::kIdX, "  1.000"}, {V::kIdY, "  2.000"}, {V::kIdZ, "  3.000"}}},
      {"MM", "XYZ", {{V::kIdX, "  0.100"}, {V::kIdY, "  0.200"}, {V::kIdZ, "  0.300"}}},
      {"Inches", "XYZ", {{V::kIdX, "  2.540"}, {V::kIdY, "  5.080"}, {V::kIdZ, "  7.620"}}},
      {"Feet", "XYZ", {{V::kIdX, " 30.480"}, {V::kIdY, " 60.960"}, {V::kIdZ, " 91.440"}}},
      {"Furlongs", "XYZ", {{V::kIdX, "100.000"}}},
      {"Metres", "-Z-XY", {{V::kIdX, "-300.000"}, {V::kIdY, "-100.000"}, {V::kIdZ, "200.000"}}},
      {"Metres", "-ZXY", {{V::kIdX, "-300.000"}, {V::kIdY, "100.000"}, {V::kIdZ, "200.000"}}},
      {"Metres", "-z", {{V::kIdX, "-300.000"}, {V::kIdY, "-100.000"}}},
      {"Metres", "YXZ", {{V::kIdX, "100.000"}, {V::kIdY, "200.000"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.units + " " + row.axes);
    TrackerPose pose;
    pose.units = row.units;
    pose.axes = row.axes;
    pose.values = {100, 200, 300, 1, 0, 0, 0};
    Feed(pose);
    ExpectTexts(row.expected);
    EXPECT_EQ(Text(V::kIdUnits), row.units);
    EXPECT_EQ(Text(V::kIdAxes), row.axes);
  }
}

TEST_F(TrackerPage, AbsentTokensAndUnknownKeywords) {
  // Only tag, version and source: header labels stay, codes are 0 (Carts in metres).
  Feed("TRK 1.1 Vive");
  ExpectTexts({{V::kIdVersion, "1.1"},
               {V::kIdSource, "Vive"},
               {V::kIdDataType, "Not Set"},
               {V::kIdUnits, "Not Set"},
               {V::kIdMode, "0"},
               {V::kIdX, "  0.000"}});
  EXPECT_EQ(page.State().dataType, kCarts);
  // A missing source keeps the stored one.
  Feed("TRK 1.1");
  EXPECT_EQ(page.State().source, "Vive");
  EXPECT_EQ(Text(V::kIdSource), "Vive");
  // Banana is read as Carts: target from values 4 to 6.
  Feed("TRK 1.1 Vive Banana Metres XYZ PTR 0 1 2 7 0 0 0 1 1 0 0");
  EXPECT_EQ(Text(V::kIdDataType), "Banana");
  EXPECT_EQ(page.State().dataType, kCarts);
  ExpectTexts({{V::kIdTargetX, "  1.000"}, {V::kIdTargetY, "  1.000"}, {V::kIdPan, " 45.000"}});
  // The source is stored to 32 characters and shown whole.
  const std::string longSource(40, 'S');
  Feed("TRK 1.1 " + longSource);
  EXPECT_EQ(page.State().source, std::string(32, 'S'));
  EXPECT_EQ(Text(V::kIdSource), longSource);
}

TEST_F(TrackerPage, DataCounts) {
  TrackerPose pose = RealsensePose();
  Feed(pose);
  // Twelve announced: nine are read, the rest stay unread.
  Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 1 2 0 12 4 5 6 1 0 0 0 7 8 9 10 11");
  EXPECT_EQ(page.State().values[8], 8.0f);
  ExpectTexts({{V::kIdX, "  4.000"}, {V::kIdTargetZ, "  3.000"}});
  // A negative count reads nothing: the stored values give the pose again.
  Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 1 2 0 -3 100 100 100");
  EXPECT_EQ(page.State().dataCount, 0);
  EXPECT_EQ(page.State().values[0], 4.0f);
  EXPECT_EQ(Text(V::kIdX), "  4.000");
  // Too few values: missing ones are stored as 0 and the pose is not recomputed.
  Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 1 2 0 7 50 60");
  EXPECT_EQ(page.State().values[0], 50.0f);
  EXPECT_EQ(page.State().values[2], 0.0f);
  EXPECT_EQ(Text(V::kIdX), "  4.000");
}

TEST_F(TrackerPage, NegativeExtraCountReadsTheRestAsExtraValues) {
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 0 1 2 -1 1 0 1 1 1 1 1 1 1 1 5 6");
  const TrackerState& s = page.State();
  EXPECT_EQ(s.extra[0], 1);
  EXPECT_EQ(s.extra[1], 0);
  EXPECT_EQ(s.extra[7], 1);
  EXPECT_EQ(s.dataCount, 0);
  EXPECT_EQ(Text(V::kIdMode), "Not Set");
  EXPECT_TRUE(Win().IsChecked(V::kIdButton1));
  // An extra count beyond 16 bits wraps as a 16-bit value: 65537 is 1 (the mode alone).
  Feed("TRK 1.2 Vive Quat Metres XYZ PTR 0 1 2 65537 8 0");
  EXPECT_EQ(Text(V::kIdMode), "8");
  EXPECT_EQ(s.dataCount, 0);
}

TEST_F(TrackerPage, ResetRecordKeepsThePose) {
  Feed(RealsensePose());
  const auto before = test::Screen(Win());
  TrackerPose reset = RealsensePose();
  reset.values = {0, 5, 5, 1, 0, 0, 0};
  Feed(reset);
  EXPECT_EQ(test::Screen(Win()), before);
  // Value 1 not 0: a pose.
  reset.values = {0.5, 5, 5, 1, 0, 0, 0};
  Feed(reset);
  EXPECT_EQ(Text(V::kIdX), " -5.000");
}

TEST_F(TrackerPage, EulersShowTheReceivedAnglesWhateverCameBefore) {
  angles = {2.5f, -1.0f};
  TrackerPose pose;
  pose.dataType = "Euler3Node";
  pose.values = {0, 0, 0, 30, 10, 0};
  Feed(pose);
  ExpectTexts({{V::kIdPan, " 30.000"}, {V::kIdTilt, " 10.000"}, {V::kIdRoll, "  0.000"}});
  // Not recomputed (too few values): Euler angles show 0.
  pose.dataCount = 7;
  Feed(pose);
  ExpectTexts({{V::kIdPan, "  0.000"}, {V::kIdTilt, "  0.000"}});
}

TEST_F(TrackerPage, ThreeNodeTakesTheUpPointFromValuesSevenToNine) {
  TrackerPose pose;
  pose.dataType = "3Node";
  pose.units = "CM";
  pose.values = {0, 0, 0, 100, 0, 0, 0, 100, 0};
  Feed(pose);
  ExpectTexts({{V::kIdTargetX, "  1.000"}, {V::kIdUpY, "  1.000"}, {V::kIdPan, "  0.000"}, {V::kIdRoll, " 90.000"}});
}

TEST_F(TrackerPage, CartsDeriveTheUpPointFromTheRollInAnyAxes) {
  TrackerPose pose;
  pose.dataType = "Carts";
  pose.axes = "-ZXY";
  pose.values = {0, 0, 0, 0, 0, -1, 30};  // looks along +X in program axes, roll 30
  for (int i = 0; i < 2; ++i) {
    Feed(pose);
    ExpectTexts({{V::kIdTargetX, "  1.000"}, {V::kIdPan, "  0.000"}, {V::kIdRoll, " 30.000"}, {V::kIdUpZ, "  0.866"}});
  }
}

// A Tracker page of its own on a serial link, where records end at their line feed.
struct SerialTracker {
  SerialTracker() {
    host.serialOpen = true;
    page.CreateWindow(host);
  }
  void Feed(std::string_view chunk) {
    std::vector<char> copy(chunk.begin(), chunk.end());  // exactly the chunk, so ASan sees a read past it
    page.OnData(host, copy.data(), static_cast<int>(copy.size()));
  }
  test::RecordingHost host;
  AngleHistory angles;
  TrackerView page{angles};
};

// Line ends as devices send them, in every cut: CR, CR LF (one end, also when a read
// falls between the two), LF, and LF CR (two ends, the second closing an empty line).
TEST(RecordLinesEnds, CrLfAndTheirPairWhateverTheCuts) {
  const std::string bytes = "a\rb\r\nc\n\rd\r\r\ne";
  RecordLines<64> whole;
  std::string text;  // every line, each followed by '|'
  whole.Feed(AsBytes(bytes), [&](std::string_view line) { text += std::string(line) + "|"; });
  EXPECT_EQ(text, "a|b|c||d||");
  EXPECT_TRUE(whole.HoldsPartialLine());
  test::ExpectDecoderChunkIndependent(
      bytes, [] { return RecordLines<64>(); }, [](std::string_view line) { return std::string(line); }, {},
      [](const RecordLines<64>& lines) { return std::to_string(lines.HoldsPartialLine()); });
}

// Records written out by hand as trackers on a serial line end them: CR alone, CR LF
// (one end, even when the LF comes in the next read) and LF alone.
TEST(TrackerStream, RecordsEndAtCrLfOrBoth) {
  SerialTracker serial;
  const std::string head = "TRK 1.2 Realsense Quat Metres XYZ PTR 0 ";
  serial.Feed(head + "100 12.5 0 7 1 2 3 1 0 0 0\r");
  EXPECT_EQ(serial.page.window()->Text(V::kIdFrameCount), "100");
  serial.Feed(head + "101 12.5 0 7 4 5 6 1 0 0 0\r");
  serial.Feed("\n" + head + "102 12.5 0 7 7 8 9 1 0 0 0\n");
  EXPECT_EQ(serial.page.window()->Text(V::kIdFrameCount), "102");
  EXPECT_EQ(serial.page.window()->Text(V::kIdX), "  7.000");
  EXPECT_FALSE(serial.page.Lines().HoldsPartialLine());
}

// A record cut off when the page was left is not joined to the bytes that come once
// it is shown again: that would be frame 555 with the position of frame 556.
TEST(TrackerStream, PartialLineDoesNotOutliveTheWindow) {
  SerialTracker serial;
  serial.Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 555 12.5 0 7 ");
  serial.page.DestroyWindow();
  serial.page.CreateWindow(serial.host);
  EXPECT_FALSE(serial.page.Lines().HoldsPartialLine());
  serial.Feed("4 5 6 1 0 0 0\n");  // the tail of frame 556, whose head came while the page was away
  EXPECT_NE(serial.page.window()->Text(V::kIdFrameCount), "555");
  serial.Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 557 12.5 0 7 7 8 9 1 0 0 0\n");
  EXPECT_EQ(serial.page.window()->Text(V::kIdFrameCount), "557");
  EXPECT_EQ(serial.page.window()->Text(V::kIdX), "  7.000");
}

// Bytes that bring no line end for a second are named once in the status line, from a
// read or from the wake-up the page asks for; records that keep ending never are.
TEST(TrackerStream, BytesWithoutALineEndForASecondAreNamedOnce) {
  SerialTracker ending;
  for (int i = 0; i < 8; ++i) {
    ending.host.AdvanceMs(300);
    ending.Feed("3 1 0 0 0\nTRK 1.2 Realsense Quat Metres XYZ PTR 0 7 12.5 0 7 1 2 ");
  }
  EXPECT_TRUE(ending.host.sink.statuses.empty());

  SerialTracker silent;
  silent.Feed("TRK 1.2 Realsense Quat Metres XYZ PTR 0 7 12.5 0 7 1 2 3 1 0 0 0");
  ASSERT_FALSE(silent.host.wakeUps.empty());
  silent.host.AdvanceMs(silent.host.wakeUps.back());
  silent.page.OnTimer(silent.host);
  ASSERT_EQ(silent.host.sink.statuses.size(), 1u);
  EXPECT_NE(silent.host.sink.statuses[0].find("no line end"), std::string::npos);
  for (int i = 0; i < 5; ++i) {
    silent.host.AdvanceMs(700);
    silent.Feed(" 1 2 3");
    silent.page.OnTimer(silent.host);
  }
  EXPECT_EQ(silent.host.sink.statuses.size(), 1u);
}

TEST_F(TrackerPage, StreamRecordsEndAtTheLineFeed) {
  TrackerPose first = RealsensePose();
  TrackerPose second = RealsensePose();
  second.values = {4, 5, 6, 1, 0, 0, 0};
  second.frameCount = 101;
  const std::string bytes = EncodeTracker(first) + "\r\n" + EncodeTracker(second) + "\n";

  // What the datagrams give.
  Feed(EncodeTracker(first));
  Feed(EncodeTracker(second));
  const auto datagrams = test::Screen(Win());

  auto make = [] { return std::make_unique<SerialTracker>(); };
  auto feed = [](std::unique_ptr<SerialTracker>& serial, std::string_view chunk) { serial->Feed(chunk); };
  auto snapshot = [](const std::unique_ptr<SerialTracker>& serial) {
    return std::make_pair(test::Screen(*serial->page.window()), serial->page.Lines().HoldsPartialLine());
  };
  auto whole = make();
  whole->Feed(bytes);
  EXPECT_EQ(snapshot(whole), std::make_pair(datagrams, false));
  test::ExpectChunkIndependent(bytes, make, feed, snapshot);

  // An overlong line is dropped up to its line feed; the next is read.
  SerialTracker serial;
  serial.Feed(std::string(1500, '7') + "\n" + EncodeTracker(second) + "\n");
  EXPECT_EQ(serial.page.Lines().Counters().recordsBad, 1u);
  EXPECT_EQ(serial.page.window()->Text(V::kIdFrameCount), "101");
}

}  // namespace
}  // namespace ondrel
