// The Space page: what the queue shows after each chunk, and the Init command.
#include "pages/tracking/spaceball_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "recording_host.h"

namespace ondrel {
namespace {

std::string Chunk(std::vector<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

using SpaceballPage = test::PageTest<SpaceballView>;

TEST_F(SpaceballPage, ShowsTheQueuedBytesAndTheChunkSize) {
  struct Row {
    const char* name;
    std::vector<std::string> chunks;
    std::string packet;  // after the last chunk
    std::string size;
    size_t queued;
  };
  std::vector<uint8_t> burst;  // ten 15-byte packets
  for (int i = 0; i < 10; ++i) {
    burst.push_back(0x0D);
    burst.insert(burst.end(), 14, static_cast<uint8_t>(i));
  }
  const std::vector<Row> rows = {
      {"one packet and the start of the next",
       {Chunk({0x44, 1, 2, 3, 4, 5, 6, 7, 8})},
       "68 01 02 03 04 05 06 07",
       "09",
       3},
      {"a short packet stays queued", {Chunk({0x4A, 0x01})}, "74 01", "02", 2},
      {"ten more bytes complete it",
       {Chunk({0x4A, 0x01}), std::string(10, '\x11')},
       "74 01 17 17 17 17 17 17",
       "10",
       0},
      {"bytes above 0x7F are negative", {Chunk({0xF3})}, "-13", "01", 1},
      // The bytes left of a packet show alone: no stale bytes beyond them.
      {"what is left after a packet", {Chunk({0x44, 1, 2, 3, 4, 5, 6, 7, 8}), Chunk({0x7F})}, "06 07 08 127", "01", 4},
      {"150 bytes of packets lose nothing", {Chunk(burst)}, "13 00 00 00 00 00 00 00", "150", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SpaceballView fresh;
    fresh.CreateWindow(host);
    for (const std::string& chunk : row.chunks) test::FeedChunk(fresh, host, chunk);
    EXPECT_EQ(fresh.window()->Text(SpaceballView::kIdPacket), row.packet);
    EXPECT_EQ(fresh.window()->Text(SpaceballView::kIdSize), row.size);
    EXPECT_EQ(fresh.Decoder().Queued(), row.queued);
    EXPECT_EQ(fresh.Decoder().Counters().bytesDropped, 0u);
  }
}

TEST_F(SpaceballPage, TheQueueOutlivesTheWindow) {
  Feed(Chunk({0x4A, 0x01}));
  page.DestroyWindow();
  Feed(Chunk({2, 3}));  // no window: queued all the same
  page.CreateWindow(host);
  EXPECT_EQ(Win().Text(SpaceballView::kIdPacket), "");
  Feed(Chunk({4}));
  EXPECT_EQ(Win().Text(SpaceballView::kIdPacket), "74 01 02 03 04");
  EXPECT_EQ(page.Decoder().Queued(), 5u);
}

TEST_F(SpaceballPage, OkAndCancelHideThePageWhichGoesOnQueueing) {
  for (int id : {SpaceballView::kIdOk, SpaceballView::kIdCancel}) {
    SCOPED_TRACE(id);
    page.DestroyWindow();
    page.CreateWindow(host);
    Win().InputClick(id);
    page.OnEvent(host, {id, EventKind::Click});
    EXPECT_FALSE(Win().IsWindowVisible());
    Feed(Chunk({0x44, 1, 2}));
    EXPECT_EQ(Win().Text(SpaceballView::kIdSize), "03");
  }
  EXPECT_TRUE(host.sink.statuses.empty());
  EXPECT_TRUE(host.sink.boxes.empty());
}

TEST_F(SpaceballPage, InitWritesTheSeventeenBytes) {
  const std::vector<uint8_t> init = {0x50, 0x32, 0x30, 0x0D, 0x41, 0x45, 0x0D, 0x41, 0x32,
                                     0x37, 0x31, 0x30, 0x30, 0x36, 0x0D, 0x4D, 0x0D};
  struct Row {
    const char* name;
    bool open;
    size_t limit;  // bytes one write takes
    int error;
    std::vector<uint8_t> sent;
    size_t writes;
  };
  const std::vector<Row> rows = {
      {"in one write", true, SIZE_MAX, 0, init, 1},
      // A short write is followed by the rest: the controller never gets half a command.
      {"in short writes", true, 5, 0, init, 4},
      {"a port that takes nothing", true, 0, 0, {}, 1},
      {"a failing port", true, SIZE_MAX, EIO, {}, 0},
      {"no port open", false, SIZE_MAX, 0, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::RecordingHost port;
    port.serialOpen = row.open;
    port.serialWriteLimit = row.limit;
    port.serialWriteError = row.error;
    page.OnEvent(port, {SpaceballView::kIdInit, EventKind::Click});
    EXPECT_EQ(port.SerialBytes(), row.sent);
    EXPECT_EQ(port.serialWrites.size(), row.writes);
    // Traced only: nothing is shown.
    EXPECT_TRUE(port.sink.statuses.empty());
    EXPECT_TRUE(port.sink.boxes.empty());
  }
}

}  // namespace
}  // namespace ondrel
