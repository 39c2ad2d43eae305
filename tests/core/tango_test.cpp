// The Tango page: the record's fields, the rate from the time stamps, the pose in the
// program's axes, the Relative box, and records on a stream link.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_independence.h"
#include "feed_chunk.h"
#include "page_fixture.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"
#include "protocols/tango/tango_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using Texts = std::map<int, std::string>;
using V = TangoView;

class TangoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    page.CreateWindow(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }

  void Feed(const std::string& bytes) { test::FeedChunk(page, host, bytes); }
  void Feed(const TangoPoseRecord& record) { Feed(EncodeTango(record)); }
  void SetRelative(bool on) { page.window()->InputCheck(V::kIdRelative, on); }
  std::string Text(int id) { return page.window()->Text(id); }
  void ExpectTexts(const Texts& expected) {
    for (const auto& [id, text] : expected) EXPECT_EQ(Text(id), text) << "control " << id;
  }

  test::RecordingHost host;
  AngleHistory angles;
  TangoView page{angles};
};

// The stated first record: identity at (1, 2, 3) in the device's axes, timer 5 s.
TangoPoseRecord First() {
  TangoPoseRecord r;
  r.stamp = 1000000;
  r.px = 1;
  r.py = 2;
  r.pz = 3;
  r.timer = 5000000;
  return r;
}

TEST(TangoRecord, ReadsAsScanfDoes) {
  EXPECT_EQ(EncodeTango(First()), "0,1000000,0,0,0,1,1,2,3,5000000");
  struct Row {
    std::string text;
    int fieldsRead;
    int64_t stamp;
    double pz;
  };
  const std::vector<Row> rows = {
      {"0,1000000,0,0,0,1,1,2,3,5000000", 10, 1000000, 3},
      {" 7, 20,\t0.5, 0, 0,1, 1,2, -3.25e0 ,9", 9, 20, -3.25},  // space before a comma stops
      {"1,2,0,0,0,1,1,2,3", 9, 2, 3},
      {"1,2,0,0,0,1,1,2", 8, 2, 0},
      {"1;2,0,0,0,1,1,2,3,4", 1, 0, 0},
      {"abc", 0, 0, 0},
      {"", 0, 0, 0},
      {"1,4294967296,0,0,0,1,0,0,0,0", 10, 4294967296LL, 0},
      {"1,-5,0,0,0,1,0,0,0,0", 10, -5, 0},
      {"1,99999999999999999999999,0,0,0,1,0,0,0,0", 10, INT64_MAX, 0},
      {"1,-99999999999999999999999,0,0,0,1,0,0,0,0", 10, INT64_MIN, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const TangoRecord record = ParseTangoRecord(row.text);
    EXPECT_EQ(record.fieldsRead, row.fieldsRead);
    EXPECT_EQ(record.stamp, row.stamp);
    EXPECT_EQ(record.pz, row.pz);
  }
}

TEST_F(TangoPage, StatedFirstAndSecondRecords) {
  Feed(First());
  ExpectTexts({{V::kIdTimeStamp, "  0.000"},
               {V::kIdFrequency, "0.000"},
               {V::kIdQw, "  1.000"},
               {V::kIdQx, "  0.000"},
               {V::kIdX, "  2.000"},
               {V::kIdY, " -1.000"},
               {V::kIdZ, "  3.000"},
               {V::kIdTargetX, "  2.000"},
               {V::kIdTargetY, " -1.000"},
               {V::kIdTargetZ, " -1.000"},
               {V::kIdUpX, "  3.000"},
               {V::kIdUpY, " -1.000"},
               {V::kIdUpZ, "  3.000"},
               {V::kIdPan, "  0.000"},
               {V::kIdTilt, "-90.000"},
               {V::kIdRoll, "  0.000"},
               {V::kIdTimer, "   5.000"}});
  TangoPoseRecord second = First();
  second.stamp = 1033333;
  Feed(second);
  ExpectTexts({{V::kIdTimeStamp, "  0.033"}, {V::kIdFrequency, "30.000"}});
  // Equal stamps: no division, a rate of 0.
  Feed(second);
  EXPECT_EQ(Text(V::kIdFrequency), "0.000");
}

TEST_F(TangoPage, RelativeDropsThePosition) {
  struct Row {
    const char* name;
    TangoPoseRecord record;
    bool relative;
    Texts expected;
  };
  TangoPoseRecord quarter = First();
  quarter.qx = 0.7071068;
  quarter.qw = 0.7071068;
  const std::vector<Row> rows = {
      {"off", First(), false, {{V::kIdX, "  2.000"}, {V::kIdTargetZ, " -1.000"}, {V::kIdUpX, "  3.000"}}},
      {"on",
       First(),
       true,
       // Y is -x of a zero: printf shows the negative zero.
       {{V::kIdX, "  0.000"},
        {V::kIdY, " -0.000"},
        {V::kIdTargetX, "  0.000"},
        {V::kIdTargetZ, " -4.000"},
        {V::kIdUpX, "  1.000"},
        {V::kIdUpZ, "  0.000"}}},
      {"quarter turn about x",
       quarter,
       true,
       {{V::kIdTargetX, "  4.000"},
        {V::kIdTargetZ, "  0.000"},
        {V::kIdUpZ, "  1.000"},
        {V::kIdPan, "  0.000"},
        {V::kIdTilt, "  0.000"},
        {V::kIdRoll, "  0.000"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AngleHistory fresh;
    TangoView freshPage(fresh);
    freshPage.CreateWindow(host);
    freshPage.window()->InputCheck(V::kIdRelative, row.relative);
    test::FeedChunk(freshPage, host, EncodeTango(row.record));
    for (const auto& [id, text] : row.expected) EXPECT_EQ(freshPage.window()->Text(id), text) << "control " << id;
  }
}

TEST_F(TangoPage, RecordsWithoutTheirPoseChangeNothing) {
  const auto blank = test::Screen(*page.window());
  Feed("abc");
  Feed("1,2,0,0,0,1,1,2");  // eight fields
  EXPECT_EQ(test::Screen(*page.window()), blank);
  EXPECT_FALSE(page.State().firstStamp.has_value());
  // The first record with a pose fixes the first stamp, not the broken ones before it.
  Feed(First());
  EXPECT_EQ(page.State().firstStamp, 1000000);
  EXPECT_EQ(Text(V::kIdTimeStamp), "  0.000");
  // Nine fields are a pose; the timer reads 0.
  Feed("0,2000000,0,0,0,1,1,2,3");
  ExpectTexts({{V::kIdTimeStamp, "  1.000"}, {V::kIdFrequency, "1.000"}, {V::kIdTimer, "   0.000"}});
}

TEST_F(TangoPage, StampsAcrossTwoToThe31) {
  TangoPoseRecord r = First();
  r.stamp = 2147483647LL - 10000;
  Feed(r);
  r.stamp += 33333;  // beyond 2^31
  Feed(r);
  ExpectTexts({{V::kIdTimeStamp, "  0.033"}, {V::kIdFrequency, "30.000"}});
  r.stamp = 4294967296LL * 3;  // far beyond 32 bits: seconds since the first record
  Feed(r);
  EXPECT_EQ(Text(V::kIdTimeStamp), Format("%7.3f", (4294967296.0 * 3 - (2147483647.0 - 10000)) / 1e6));
}

// A sender's 32-bit stamp that wraps, read as unsigned or as signed, keeps its rate
// and its time since the first record: the difference is taken modulo 2^32.
TEST_F(TangoPage, StampsThatWrapAt32BitsKeepCounting) {
  struct Row {
    const char* name;
    std::string first, second, third;
  };
  const std::vector<Row> rows = {
      {"unsigned", "1,4294967000,0,0,0,1,0,0,0,0", "2,33037,0,0,0,1,0,0,0,0", "3,66370,0,0,0,1,0,0,0,0"},
      {"signed", "1,2147483000,0,0,0,1,0,0,0,0", "2,-2147450963,0,0,0,1,0,0,0,0", "3,-2147417630,0,0,0,1,0,0,0,0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AngleHistory fresh;
    TangoView freshPage(fresh);
    freshPage.CreateWindow(host);
    test::FeedChunk(freshPage, host, row.first);
    test::FeedChunk(freshPage, host, row.second);
    EXPECT_EQ(freshPage.window()->Text(V::kIdTimeStamp), "  0.033");
    EXPECT_EQ(freshPage.window()->Text(V::kIdFrequency), "30.000");
    test::FeedChunk(freshPage, host, row.third);
    EXPECT_EQ(freshPage.window()->Text(V::kIdTimeStamp), "  0.067");
    EXPECT_EQ(freshPage.window()->Text(V::kIdFrequency), "30.000");
  }
}

TEST_F(TangoPage, AStreamAtAKnownRateGivesThatRate) {
  struct Row {
    int64_t periodUs;
    const char* expected;
  };
  const std::vector<Row> rows = {{10000, "100.000"}, {16667, "59.999"}, {40000, "25.000"}, {1000000, "1.000"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.periodUs);
    AngleHistory fresh;
    TangoView freshPage(fresh);
    freshPage.CreateWindow(host);
    TangoPoseRecord r = First();
    for (int i = 0; i < 20; ++i) {
      r.frame = i;
      r.stamp = 5000000 + i * row.periodUs;
      test::FeedChunk(freshPage, host, EncodeTango(r));
      if (i > 0) {
        EXPECT_EQ(freshPage.window()->Text(V::kIdFrequency), row.expected);
      }
    }
    EXPECT_EQ(freshPage.window()->Text(V::kIdTimeStamp), Format("%7.3f", 19 * row.periodUs / 1e6));
  }
}

// A Tango page of its own on a TCP link, where records end at their line feed.
struct TcpTango {
  TcpTango() {
    host.tcpOpen = true;
    page.CreateWindow(host);
  }
  test::RecordingHost host;
  AngleHistory angles;
  TangoView page{angles};
};

TEST_F(TangoPage, StreamRecordsEndAtTheLineFeed) {
  std::string bytes;
  TangoPoseRecord r = First();
  for (int i = 0; i < 5; ++i) {
    r.stamp = 1000000 + i * 33333;
    r.qz = 0.1 * i;
    r.qw = std::sqrt(1 - r.qz * r.qz);
    Feed(r);
    bytes += EncodeTango(r) + (i % 2 ? "\r\n" : "\n");
  }
  const auto datagrams = test::Screen(*page.window());

  auto make = [] { return std::make_unique<TcpTango>(); };
  auto feed = [](std::unique_ptr<TcpTango>& tcp, std::string_view chunk) {
    std::vector<char> copy(chunk.begin(), chunk.end());  // exactly the chunk, so ASan sees a read past it
    tcp->page.OnData(tcp->host, copy.data(), static_cast<int>(copy.size()));
  };
  auto snapshot = [](const std::unique_ptr<TcpTango>& tcp) {
    tcp->page.DisplayTick(tcp->host);  // what shows at the tick after the last chunk
    return test::Screen(*tcp->page.window());
  };
  auto whole = make();
  feed(whole, bytes);
  EXPECT_EQ(snapshot(whole), datagrams);
  test::ExpectChunkIndependent(bytes, make, feed, snapshot);
}

// Records written out by hand as a device on a stream sends them: ended by CR alone,
// and a line cut off by a tab switch is not joined to what comes after it.
TEST(TangoStream, RecordsEndAtACarriageReturnAndPartialLinesDoNotOutliveTheWindow) {
  test::RecordingHost host;
  host.tcpOpen = true;
  AngleHistory angles;
  TangoView page{angles};
  page.CreateWindow(host);
  test::FeedChunk(page, host, "0,1000000,0,0,0,1,1,2,3,5000000\r");
  EXPECT_EQ(page.window()->Text(V::kIdTimer), "   5.000");
  test::FeedChunk(page, host, "1,1033333,0,0,0,1,4,5,");
  page.DestroyWindow();
  page.CreateWindow(host);
  test::FeedChunk(page, host, "6,7000000\r2,1066666,0,0,0,1,7,8,9,9000000\r");
  EXPECT_EQ(page.window()->Text(V::kIdTimer), "   9.000");
  EXPECT_EQ(page.window()->Text(V::kIdX), "  8.000");
  EXPECT_EQ(page.window()->Text(V::kIdTimeStamp), "  0.067");
}

TEST(TrackingPages, ShareOneAngleHistory) {
  test::RecordingHost host;
  AngleHistory angles;
  TangoView tango(angles);
  TrackerView tracker(angles);
  tango.CreateWindow(host);
  tracker.CreateWindow(host);
  // Tango leaves the pan at 1 radian: level (a quarter turn about x), then 1 about z...
  const Quaternion q = QuatMultiply({std::cos(0.5f), 0, 0, std::sin(0.5f)}, {0.7071068f, 0.7071068f, 0, 0});
  TangoPoseRecord r = First();
  r.qw = q.w;
  r.qx = q.x;
  r.qy = q.y;
  r.qz = q.z;
  test::FeedChunk(tango, host, EncodeTango(r));
  EXPECT_NEAR(angles.lastPan, 1.0f, 1e-4f);
  // ...so the tracker's pan of 2.2 is within a quarter turn of it and shown as it is;
  // from a pan of 0 it would have been taken over the top.
  const std::string record =
      Format("TRK 1.1 Vive Carts Metres XYZ PTR 0 1 2 7 0 0 0 %.7f %.7f 0 0", std::cos(2.2), std::sin(2.2));
  test::FeedChunk(tracker, host, record);
  EXPECT_NEAR(angles.lastPan, 2.2f, 1e-4f);
  EXPECT_EQ(tracker.window()->Text(TrackerView::kIdPan), "126.051");
  EXPECT_EQ(tracker.window()->Text(TrackerView::kIdTilt), "  0.000");

  AngleHistory fresh;
  TrackerView alone(fresh);
  alone.CreateWindow(host);
  test::FeedChunk(alone, host, record);
  EXPECT_EQ(alone.window()->Text(TrackerView::kIdPan), "-53.949");
  EXPECT_EQ(alone.window()->Text(TrackerView::kIdTilt), "-180.000");
}

}  // namespace
}  // namespace ondrel
