// The Wheels page: positions, velocities, bars and the elapsed count of the newest record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "pages/tracking/wheel_view.h"
#include "recording_host.h"

namespace ondrel {
namespace {

class WheelsPage : public test::PageTest<WheelView> {
 protected:
  std::vector<std::string> Texts(const std::array<int, WheelView::kAxes>& ids) {
    std::vector<std::string> texts;
    for (int id : ids) texts.push_back(Win().Text(id));
    return texts;
  }
  std::vector<int> Bars() {
    std::vector<int> bars;
    for (int id : WheelView::kIdBars) bars.push_back(Win().Pos(id));
    return bars;
  }
};

TEST_F(WheelsPage, ShowsTheNewestRecord) {
  Feed("X5 1 2 3 4 5 6 7 8 9 X");
  EXPECT_EQ(Texts(WheelView::kIdPositions),
            (std::vector<std::string>{"1.000", "2.000", "3.000", "4.000", "5.000", "6.000", "7.000"}));
  // Previous position minus new value: every velocity of a wheel turned up is negative.
  EXPECT_EQ(Texts(WheelView::kIdVelocities),
            (std::vector<std::string>{"-12.000", "-24.000", "-36.000", "-48.000", "-60.000", "-72.000", "-84.000"}));
  EXPECT_EQ(Bars(), (std::vector<int>{12, 24, 36, 48, 60, 72, 84}));
  EXPECT_EQ(Win().Text(WheelView::kIdElapsed), "5");
  EXPECT_EQ(page.Decoder().Buffered(), 1u);

  Feed("6 1.5 2 3 4 5 6 7 8 9 X");
  EXPECT_EQ(Win().Text(WheelView::kIdElapsed), "1");
  EXPECT_EQ(Texts(WheelView::kIdVelocities),
            (std::vector<std::string>{"-30.000", "  0.000", "  0.000", "  0.000", "  0.000", "  0.000", "  0.000"}));
  EXPECT_EQ(Bars(), (std::vector<int>{30, 0, 0, 0, 0, 0, 0}));

  // The same sequence again changes nothing on screen.
  Win().TakeChanges();
  Feed("6 9 9 9 X");
  EXPECT_TRUE(Win().TakeChanges().empty());
  EXPECT_EQ(page.Decoder().Buffered(), 1u);
}

TEST_F(WheelsPage, ElapsedCounts) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    std::string elapsed;
    std::string velocity1;
  };
  const std::vector<Row> rows = {
      {"sequence 2 after 58", {"X58 1 X", "2 1 X"}, "4", "  0.000"},
      {"two records in one piece show the newer", {"X1 1 X2 2 X3"}, "2", "-60.000"},
      // Nothing counted since the last record: no velocity rather than a division by 0.
      {"a first record with sequence 0", {"X0 5 X"}, "0", "  0.000"},
      {"a carriage return token ends the values", {"X7 0.5 0.25 \r\nX8"}, "7", " -4.286"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WheelView fresh;
    fresh.CreateWindow(host);
    for (const std::string& piece : row.pieces) test::FeedChunk(fresh, host, piece);
    EXPECT_EQ(fresh.window()->Text(WheelView::kIdElapsed), row.elapsed);
    EXPECT_EQ(fresh.window()->Text(WheelView::kIdVelocities[0]), row.velocity1);
  }
}

TEST_F(WheelsPage, ACarriageReturnTokenLeavesTheOtherAxesAtZero) {
  Feed("X7 0.5 0.25 \r\nX8");
  EXPECT_EQ(Texts(WheelView::kIdPositions),
            (std::vector<std::string>{"0.500", "0.250", "0.000", "0.000", "0.000", "0.000", "0.000"}));
}

TEST_F(WheelsPage, BarsSaturateAtTheirTop) {
  // Far beyond int and beyond float: the bar is full, never an overflowed conversion.
  Feed("X1 1e30 -1e30 1e39 X");
  EXPECT_EQ(Bars(), (std::vector<int>{100, 100, 100, 0, 0, 0, 0}));
  // An infinity minus an infinity is no number: an empty bar.
  Feed("2 1 1 1e39 X");
  EXPECT_EQ(Win().Pos(WheelView::kIdBars[2]), 0);
  EXPECT_EQ(Win().Text(WheelView::kIdPositions[0]), "1.000");
}

TEST_F(WheelsPage, ByteAtATimeShowsWhatOneChunkShows) {
  const std::string text = "X5 1 2 3 4 5 6 7 8 9 X";
  for (char c : text) Feed(std::string(1, c));
  WheelView whole;
  whole.CreateWindow(host);
  test::FeedChunk(whole, host, text);
  for (size_t i = 0; i < Win().ControlCount(); ++i) {
    SCOPED_TRACE(Win().At(i).id);
    EXPECT_EQ(Win().At(i).text, whole.window()->At(i).text);
    EXPECT_EQ(Win().At(i).pos, whole.window()->At(i).pos);
  }
}

TEST_F(WheelsPage, DecodesAgainAfterALongRunWithoutAMarker) {
  Feed(std::string(300, '4'));
  Feed("X5 1 2 3 4 5 6 7 8 9 X");
  EXPECT_EQ(Win().Text(WheelView::kIdElapsed), "5");
  EXPECT_EQ(Win().Text(WheelView::kIdPositions[6]), "7.000");
}

TEST_F(WheelsPage, StateOutlivesTheWindow) {
  Feed("X5 1 X");
  page.DestroyWindow();
  Feed("6 3 X");  // decoded with no window: positions and sequence move on
  page.CreateWindow(host);
  EXPECT_EQ(Win().Text(WheelView::kIdPositions[0]), "");
  Feed("8 4 X");
  EXPECT_EQ(Win().Text(WheelView::kIdElapsed), "2");
  EXPECT_EQ(Win().Text(WheelView::kIdVelocities[0]), "-30.000");
  for (int id : WheelView::kIdBars) {
    EXPECT_EQ(Win().Find(id)->rangeMax, WheelView::kBarRange);
  }
}

}  // namespace
}  // namespace ondrel
