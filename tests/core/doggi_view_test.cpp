// The "Doggi" page: what a packet becomes on screen, the raw and checking rows behind
// their boxes, the packet count, size and frequency, and the log "Doggi.log".
#include "pages/rig/doggi_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "recording_host.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

// A packet whose payload is zero apart from the given bytes.
std::string PacketWith(std::vector<std::pair<size_t, uint8_t>> set) {
  DoggiPayload payload{};
  for (const auto& [offset, value] : set) payload[offset] = value;
  return StuffDoggiPacket(payload.data(), payload.size());
}

using DoggiPage = test::PageTest<DoggiView>;

TEST_F(DoggiPage, ShowsEveryFieldWithItsFormat) {
  struct Row {
    const char* name;
    std::string chunk;
    std::vector<int> boxes;  // checked before the packet
    std::map<int, std::string> texts;
  };
  const std::string panOne = PacketWith({{7, 0x00}, {8, 0x09}, {9, 0xC4}});
  const std::vector<Row> rows = {
      {"pan 00 09 C4",
       panOne,
       {DoggiView::kIdRawData},
       {{DoggiView::kIdPan, "  1.000"},
        {DoggiView::kIdPanCount, "   40000"},
        {DoggiView::kIdPanBytes, "0009c4"},
        {DoggiView::ByteId(8), "09"},
        {DoggiView::ByteId(9), "c4"},
        {DoggiView::kIdTilt, "  0.000"},
        {DoggiView::kIdPacketCount, "     0"},
        {DoggiView::kIdPacketSize, "24"}}},
      {"pan FF F6 3C",
       PacketWith({{7, 0xFF}, {8, 0xF6}, {9, 0x3C}}),
       {DoggiView::kIdRawData},
       {{DoggiView::kIdPan, " -1.000"}, {DoggiView::kIdPanCount, "  -40000"}, {DoggiView::kIdPanBytes, "fff63c"}}},
      {"focus 01 00",
       PacketWith({{1, 0x01}, {2, 0x00}}),
       {DoggiView::kIdRawData},
       {{DoggiView::kIdFocus, "  4096"}, {DoggiView::kIdFocusCount, "   65536"}, {DoggiView::ByteId(1), "01"}}},
      {"sled, roll, tilt, zoom, iris",
       PacketWith({{18, 0x01}, {15, 0x02}, {12, 0x03}, {6, 0x04}, {4, 0x05}}),
       {DoggiView::kIdRawData},
       {{DoggiView::kIdSled, "  0.000"},
        {DoggiView::kIdSledCount, "      16"},
        {DoggiView::kIdSledBytes, "000001"},
        {DoggiView::kIdRoll, "  0.001"},
        {DoggiView::kIdRollBytes, "000002"},
        {DoggiView::kIdTiltCount, "      48"},
        {DoggiView::kIdZoom, "    64"},
        {DoggiView::kIdZoomCount, "    1024"},
        {DoggiView::kIdIris, "    80"},
        {DoggiView::kIdIrisCount, "    1280"}}},
      {"raw rows wait for their box",
       panOne,
       {},
       {{DoggiView::kIdPan, "  1.000"},
        {DoggiView::kIdPanCount, "0"},
        {DoggiView::kIdPanBytes, "0"},
        {DoggiView::ByteId(9), "0"},
        {DoggiView::kIdIncomingChecksum, "0.0"}}},
      {"checksum example",
       PacketWith({{3, 0x01}, {23, 0x01}}),
       {DoggiView::kIdValidateChecksum},
       {{DoggiView::kIdIncomingChecksum, "00000001"}, {DoggiView::kIdCalculatedChecksum, "00000001"}}},
      {"escaped C0 counts once",
       "\xC0\x7D\xE0" + std::string(23, '\0') + "\xC1",
       {DoggiView::kIdRawData},
       {{DoggiView::ByteId(0), "c0"}, {DoggiView::kIdPacketSize, "24"}}},
      {"longer packet", PacketWith({}).insert(25, "\x01\x02\x03"), {}, {{DoggiView::kIdPacketSize, "27"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DoggiView fresh;
    fresh.CreateWindow(host);
    for (int id : row.boxes) fresh.window()->InputClick(id);
    test::FeedChunk(fresh, host, row.chunk);
    for (const auto& [id, text] : row.texts) EXPECT_EQ(fresh.window()->Text(id), text) << "control " << id;
  }
}

TEST_F(DoggiPage, ChecksumBoxFollowsEachPacketWhileValidating) {
  Click(DoggiView::kIdValidateChecksum);
  DoggiFields fields;
  fields.pan = 1234;
  Feed(EncodeDoggiPacket(fields));
  EXPECT_TRUE(Win().IsChecked(DoggiView::kIdChecksumOk));
  const DoggiPayload wrong = EncodeDoggiPayload(fields, 7);
  Feed(StuffDoggiPacket(wrong.data(), wrong.size()));
  EXPECT_FALSE(Win().IsChecked(DoggiView::kIdChecksumOk));
  EXPECT_EQ(Win().Text(DoggiView::kIdIncomingChecksum), "00000007");
  EXPECT_EQ(Win().Text(DoggiView::kIdPan), "  0.494");  // a wrong checksum is still shown
}

TEST_F(DoggiPage, EveryPacketCountsAndTheLastOfAChunkIsShown) {
  // The first packet into an empty buffer is decoded; so are both of a chunk of two.
  Feed(PacketWith({{9, 1}}));
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), "     0");
  Feed(PacketWith({{9, 2}}) + PacketWith({{9, 3}}));
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), "     2");
  EXPECT_EQ(Win().Text(DoggiView::kIdPan), "  0.001");  // 3 x 16 / 40000
  // A short packet is bad: only its size shows; the fields keep the last good one.
  Feed("\xC0\x01\x02\xC1");
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketSize), " 2");
  EXPECT_EQ(Win().Text(DoggiView::kIdPan), "  0.001");
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), "     2");
  EXPECT_EQ(page.Decoder().Counters().recordsBad, 1u);
  // The counter outlives the window.
  page.DestroyWindow();
  page.CreateWindow(host);
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), "0.0");
  Feed(PacketWith({}));
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), "     3");
}

// A payload under 24 bytes holds no fields to show, but its size shows, it counts as
// bad, and the status line names such packets once per link.
TEST_F(DoggiPage, ShortPacketsShowTheirSizeCountAsBadAndAreNamedOncePerLink) {
  // Written out: pan bytes 00 09 C4 at offset 7, the checksum 09 C4 00 00 (the word at
  // offset 8 is 0x09C40000, every other word 0).
  const std::string good = std::string("\xC0") + std::string(8, '\0') + "\x09\xC4" + std::string(10, '\0') +
                           std::string("\x09\xC4\x00\x00", 4) + "\xC1";
  const std::string shortPacket = std::string("\xC0") + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A" + "\xC1";
  Feed(good);
  EXPECT_EQ(Win().Text(DoggiView::kIdPan), "  1.000");
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketSize), "24");
  Feed(shortPacket);
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketSize), "10");
  EXPECT_EQ(Win().Text(DoggiView::kIdPan), "  1.000");  // the last good packet's values stay
  EXPECT_EQ(page.Decoder().Counters().recordsBad, 1u);
  ASSERT_EQ(host.sink.statuses.size(), 1u);
  EXPECT_NE(host.sink.statuses[0].find("short"), std::string::npos);
  Feed(shortPacket + shortPacket);
  EXPECT_EQ(page.Decoder().Counters().recordsBad, 3u);
  EXPECT_EQ(host.sink.statuses.size(), 1u);
  ++host.linkGeneration;  // another link
  Feed(shortPacket);
  EXPECT_EQ(host.sink.statuses.size(), 2u);
  Feed(good);
  EXPECT_EQ(Win().Text(DoggiView::kIdPacketSize), "24");
}

TEST_F(DoggiPage, FrequencyFromThePageClockEveryFortyPackets) {
  const std::string packet = PacketWith({});
  auto feedPackets = [&](int count, uint64_t atMs) {
    host.SetMs(atMs);
    for (int i = 0; i < count; ++i) Feed(packet);
  };
  feedPackets(40, 5000);  // the first measurement: nothing to compare with yet
  EXPECT_EQ(Win().Text(DoggiView::kIdFrequency), "0.0");
  feedPackets(40, 7000);
  EXPECT_EQ(Win().Text(DoggiView::kIdFrequency), "20.0");
  feedPackets(40, 7000);  // no time passed: skipped, never divided by
  EXPECT_EQ(Win().Text(DoggiView::kIdFrequency), "20.0");
  feedPackets(40, 7500);  // 80 packets since the last measurement, in half a second
  EXPECT_EQ(Win().Text(DoggiView::kIdFrequency), "160.0");
  std::string many;
  for (int i = 0; i < 40; ++i) many += packet;
  host.SetMs(8500);
  Feed(many);  // forty packets in one chunk
  EXPECT_EQ(Win().Text(DoggiView::kIdFrequency), "40.0");
}

TEST_F(DoggiPage, LogHoldsEveryLineWhileTheProgramRuns) {
  const test::ScopedWorkingDirectory directory;
  Click(DoggiView::kIdFileLog);
  ASSERT_TRUE(page.LogFile().IsOpen());
  DoggiFields fields;
  fields.pan = DoggiFields::Count(1.0);
  fields.tilt = DoggiFields::Count(-2.5);
  fields.sled = DoggiFields::Count(10.0);
  const std::string line = "1.000, -2.500, 0.000, 10.000 Raw: 0009c4 ffe796 \n";
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    Feed(EncodeDoggiPacket(fields) + EncodeDoggiPacket(fields));  // a line for each
    expected += line + line;
    ASSERT_EQ(test::ReadWholeFile("Doggi.log"), expected) << "after chunk " << i;
  }
  // A fresh window comes back with the box clear: logging pauses, the file stays open.
  page.DestroyWindow();
  page.CreateWindow(host);
  Feed(EncodeDoggiPacket(fields));
  EXPECT_EQ(test::ReadWholeFile("Doggi.log"), expected);
  // Checking again starts the file afresh.
  Click(DoggiView::kIdFileLog);
  EXPECT_EQ(test::ReadWholeFile("Doggi.log"), "");

  Click(DoggiView::kIdViewFile);
  EXPECT_EQ(host.viewedFiles, std::vector<std::string>{"Doggi.log"});
}

}  // namespace
}  // namespace ondrel
