// The ASCII, hexadecimal and Misc pages: what a chunk becomes on screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/format.h"
#include "feed_chunk.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/rig/misc_view.h"
#include "recording_host.h"

namespace ondrel {
namespace {

class BasicPages : public ::testing::Test {
 protected:
  void SetUp() override { Window::SetStrictIds(true); }
  void TearDown() override { Window::SetStrictIds(false); }

  void Feed(Page& page, const std::string& bytes) { test::FeedChunk(page, host, bytes); }

  test::RecordingHost host;
};

TEST_F(BasicPages, AsciiShowsOneLinePerChunkNewestSelected) {
  AsciiView page;
  Window& win = page.CreateWindow(host);
  for (const char* chunk : {"a", "b", "c"}) Feed(page, chunk);
  ASSERT_EQ(win.LineCount(AsciiView::kIdList), 3);
  EXPECT_EQ(win.Line(AsciiView::kIdList, 0), "a");
  EXPECT_EQ(win.Line(AsciiView::kIdList, 2), "c");
  EXPECT_EQ(win.Selection(AsciiView::kIdList), 2);
}

TEST_F(BasicPages, AsciiLineEndsAtTheFirstZeroByteAndKeepsControlCharacters) {
  struct Row {
    std::string chunk;
    std::string line;
  } rows[] = {
      {std::string("AB\0CD", 5), "AB"},
      {"one\ntwo\r", "one\ntwo\r"},
      {std::string("\0x", 2), ""},
      {"\xff\x80", "\xff\x80"},
  };
  AsciiView page;
  Window& win = page.CreateWindow(host);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Feed(page, row.chunk);
    EXPECT_EQ(win.Line(AsciiView::kIdList, win.LineCount(AsciiView::kIdList) - 1), row.line);
  }
}

TEST_F(BasicPages, AsciiWithoutAWindowIgnoresChunksAndANewWindowStartsEmpty) {
  AsciiView page;
  Feed(page, "before any window");
  Window& first = page.CreateWindow(host);
  Feed(page, "shown");
  EXPECT_EQ(first.LineCount(AsciiView::kIdList), 1);
  page.DestroyWindow();
  Window& second = page.CreateWindow(host);
  EXPECT_EQ(second.LineCount(AsciiView::kIdList), 0);
}

TEST_F(BasicPages, AsciiButtonsClearAndSendTheGreetings) {
  AsciiView page;
  Window& win = page.CreateWindow(host);
  Feed(page, "x");
  page.OnEvent(host, {AsciiView::kIdClear, EventKind::Click});
  EXPECT_EQ(win.LineCount(AsciiView::kIdList), 0);
  page.OnEvent(host, {AsciiView::kIdSendHello, EventKind::Click});
  page.OnEvent(host, {AsciiView::kIdSend, EventKind::Click});
  EXPECT_EQ(host.helloCount, 1);
  EXPECT_EQ(host.goodbyeCount, 1);
}

TEST_F(BasicPages, HexLineMatchesThePrintfFormForEveryByte) {
  for (int value = 0; value < 256; ++value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    ASSERT_EQ(HexView::HexLine(&byte, 1), Format("%2x ", value) + "\n\r") << value;
  }
}

TEST_F(BasicPages, HexShowsFiveCharactersPerByte) {
  HexView page;
  Window& win = page.CreateWindow(host);
  Feed(page, "\x41\x0a\xff");
  ASSERT_EQ(win.LineCount(HexView::kIdList), 1);
  EXPECT_EQ(win.Line(HexView::kIdList, 0), "41 \n\r a \n\rff \n\r");
  Feed(page, "\x01");
  EXPECT_EQ(win.Selection(HexView::kIdList), 1);
}

TEST_F(BasicPages, HexCutsAFullDatagramTo1023BytesAndIgnoresEmptyChunks) {
  HexView page;
  Window& win = page.CreateWindow(host);
  Feed(page, std::string(1024, '\x10'));
  ASSERT_EQ(win.LineCount(HexView::kIdList), 1);
  EXPECT_EQ(win.Line(HexView::kIdList, 0).size(), 5u * 1023u);
  std::vector<char> buffer(1025);
  page.OnData(host, buffer.data(), 0);
  page.OnData(host, buffer.data(), -4);
  EXPECT_EQ(win.LineCount(HexView::kIdList), 1);
}

TEST_F(BasicPages, HexOkHidesThePageWhichKeepsReceiving) {
  HexView page;
  Window& win = page.CreateWindow(host);
  page.OnEvent(host, {HexView::kIdOk, EventKind::Click});
  // The whole window goes, its caption with it: not its controls one by one.
  EXPECT_FALSE(win.IsWindowVisible());
  Feed(page, "A");
  EXPECT_EQ(win.LineCount(HexView::kIdList), 1);
}

TEST_F(BasicPages, MiscConsumesEverythingAndShowsNothing) {
  MiscView page;
  Window& win = page.CreateWindow(host);
  std::string timePacket = "\xff\x01\x02\x03\x04\x05\x12\x34\x56\x23";
  Feed(page, timePacket);
  Feed(page, std::string(1024, '\xff'));
  EXPECT_EQ(win.ControlCount(), 0u);
  EXPECT_FALSE(win.HasChanges());
  EXPECT_TRUE(host.sink.statuses.empty());
}

}  // namespace
}  // namespace ondrel
