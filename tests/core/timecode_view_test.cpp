// The "TC" page: which packets and records reach the fields, the source indicators
// that outlive the window, and reader records split by a serial line.
#include "pages/broadcast/timecode_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fixture.h"
#include "recording_host.h"

namespace ondrel {
namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

const std::string kArtV14 = "4172742d4e6574000097000e00000504030201";

class TimecodePage : public test::PageTest<TimecodeView> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    page.OnInitDialog(host);
  }
};

TEST_F(TimecodePage, ShowsDatagramsByTheTable) {
  struct Row {
    const char* name;
    std::string hexBefore;  // fed first, to set the source
    std::string hex;
    std::string timecode;
    std::string type;
    bool artNetChecked;
  };
  const std::string reader = "ff00000000001234560700";
  const std::vector<Row> rows = {
      {"version 14 type 1", "", kArtV14, "02:03:04:05", "EBU (25fps)", true},
      {"version 13 switches the source only", reader, "4172742d4e6574000097000d00000504030201", "07:56:34:12\n", "",
       true},
      {"wrong opcode changes nothing", reader, "4172742d4e6574000050000e00000504030201", "07:56:34:12\n", "", false},
      {"wrong ID changes nothing", "", "4172742d4e6574210097000e00000504030201", "", "", true},
      {"type 7", "", "4172742d4e6574000097000e00000504030207", "02:03:04:05", "Unknown", true},
      {"bytes above 99 shown whole", "", "4172742d4e6574000097000e0000ff80c8fe00", "254:200:128:255", "Film (24fps)",
       true},
      {"reader record", "", reader, "07:56:34:12\n", "", false},
      {"9-byte chunk", "", "ff0000000000123456", "", "", true},
      {"18 bytes without a marker switches the source only", "", "000000000000000000ffffffffffffffffff", "", "", false},
      // Art-Net's other short packets beside a time code node: ArtSync, ArtPoll, and an
      // 18-byte one whose opcode's low byte could pass for a reader's marker.
      {"ArtSync is no reader record", kArtV14, "4172742d4e6574000052000e0000", "02:03:04:05", "EBU (25fps)", true},
      {"ArtPoll is no reader record", kArtV14, "4172742d4e6574000020000e0600", "02:03:04:05", "EBU (25fps)", true},
      {"short Art-Net with 0xff is no reader record", kArtV14, "4172742d4e657400ff00000e010203040506", "02:03:04:05",
       "EBU (25fps)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TimecodeView fresh;
    test::RecordingHost freshHost;
    Window& win = fresh.CreateWindow(freshHost);
    fresh.OnInitDialog(freshHost);
    if (!row.hexBefore.empty()) test::FeedChunk(fresh, freshHost, FromHex(row.hexBefore));
    test::FeedChunk(fresh, freshHost, FromHex(row.hex));
    EXPECT_EQ(win.Text(TimecodeView::kIdTimecode), row.timecode);
    EXPECT_EQ(win.Text(TimecodeView::kIdType), row.type);
    EXPECT_EQ(win.IsChecked(TimecodeView::kIdArtNet), row.artNetChecked);
    EXPECT_EQ(win.IsChecked(TimecodeView::kIdReader), !row.artNetChecked);
  }
}

TEST_F(TimecodePage, SourceOutlivesTheWindow) {
  EXPECT_TRUE(Win().IsChecked(TimecodeView::kIdArtNet));
  Feed(FromHex("ff00000000001234560700"));
  page.DestroyWindow();
  Window& again = page.CreateWindow(host);
  page.OnInitDialog(host);
  EXPECT_TRUE(again.IsChecked(TimecodeView::kIdReader));
  EXPECT_FALSE(again.IsChecked(TimecodeView::kIdArtNet));
  EXPECT_EQ(again.Text(TimecodeView::kIdTimecode), "");
}

TEST_F(TimecodePage, SerialReaderRecordsAreReassembled) {
  host.serialOpen = true;
  const std::string record = FromHex("ff000000000012345607");
  Feed(record.substr(0, 3));
  EXPECT_EQ(Win().Text(TimecodeView::kIdTimecode), "");
  EXPECT_TRUE(Win().IsChecked(TimecodeView::kIdArtNet));
  Feed(record.substr(3));
  EXPECT_EQ(Win().Text(TimecodeView::kIdTimecode), "07:56:34:12\n");
  EXPECT_TRUE(Win().IsChecked(TimecodeView::kIdReader));
  // Art-Net still reads on a serial line when a chunk carries a whole packet.
  Feed(FromHex(kArtV14));
  EXPECT_EQ(Win().Text(TimecodeView::kIdTimecode), "02:03:04:05");
}

}  // namespace
}  // namespace ondrel
