// The reassembly buffer: appends under both overflow rules, sync search across appends,
// frames taken out whole with the tail kept, and the counters.
#include "core/reassembly_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ondrel {
namespace {

template <size_t N>
void Append(ReassemblyBuffer<N>& buffer, std::string_view bytes) {
  buffer.Append(bytes.data(), bytes.size());
}

// Appends of a buffer of 8 from empty, or after a partly consumed start (so the held
// bytes do not begin at the front of the storage): what is held, what each append
// took, and what was dropped.
TEST(ReassemblyBuffer, OverflowRules) {
  struct Row {
    const char* name;
    OverflowRule rule;
    std::vector<std::string> appends;
    size_t consumeAfterFirst;
    std::vector<size_t> taken;
    std::string held;
    uint64_t dropped;
  } rows[] = {
      {"fits", OverflowRule::kDropOldest, {"abc", "de"}, 0, {3, 2}, "abcde", 0},
      {"exactly full", OverflowRule::kDropOldest, {"abcde", "fgh"}, 0, {5, 3}, "abcdefgh", 0},
      {"one past full drops the oldest", OverflowRule::kDropOldest, {"abcde", "fghi"}, 0, {5, 4}, "bcdefghi", 1},
      {"one append of exactly the capacity", OverflowRule::kDropOldest, {"xy", "abcdefgh"}, 0, {2, 8}, "abcdefgh", 2},
      {"an append larger than the capacity keeps its newest bytes",
       OverflowRule::kDropOldest,
       {"xy", "0123456789"},
       0,
       {2, 8},
       "23456789",
       4},
      {"free room partly before the held bytes", OverflowRule::kDropOldest, {"abcdef", "ghij"}, 4, {6, 4}, "efghij", 0},
      {"drop after a consume", OverflowRule::kDropOldest, {"abcdef", "ghijklm"}, 2, {6, 7}, "fghijklm", 3},
      {"exactly full, rejecting", OverflowRule::kRejectNew, {"abcde", "fgh"}, 0, {5, 3}, "abcdefgh", 0},
      {"one past full rejects the newest", OverflowRule::kRejectNew, {"abcde", "fghi"}, 0, {5, 3}, "abcdefgh", 1},
      {"full rejects all", OverflowRule::kRejectNew, {"abcdefgh", "ij"}, 0, {8, 0}, "abcdefgh", 2},
      {"larger than the capacity, rejecting", OverflowRule::kRejectNew, {"0123456789"}, 0, {8}, "01234567", 2},
      {"free room partly before the held bytes, rejecting",
       OverflowRule::kRejectNew,
       {"abcdef", "ghijk"},
       3,
       {6, 5},
       "defghijk",
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ReassemblyBuffer<8> buffer(row.rule);
    for (size_t i = 0; i < row.appends.size(); ++i) {
      EXPECT_EQ(buffer.Append(row.appends[i].data(), row.appends[i].size()), row.taken[i]) << "append " << i;
      if (i == 0) buffer.Consume(row.consumeAfterFirst);
    }
    EXPECT_EQ(buffer.view(), row.held);
    EXPECT_EQ(buffer.size(), row.held.size());
    EXPECT_EQ(buffer.space(), 8 - row.held.size());
    EXPECT_EQ(buffer.full(), row.held.size() == 8);
    EXPECT_EQ(buffer.DroppedBytes(), row.dropped);
    EXPECT_EQ(buffer.BadFrames(), 0u);
    EXPECT_EQ(buffer.Append(nullptr, 0), 0u);  // an empty append changes nothing
    EXPECT_EQ(buffer.view(), row.held);
  }
}

// The sync pattern wherever a chunk boundary puts it: at the end of a chunk, split
// across two appends, after garbage.
TEST(ReassemblyBuffer, FindsSyncAcrossAppends) {
  struct Row {
    const char* name;
    std::vector<std::string> appends;
    size_t found;  // after all appends
  } rows[] = {
      {"sync at the end of a chunk", {"xx\x55\xAA", "payload"}, 2},
      {"sync split across two appends", {"xxx\x55", "\xAApayload"}, 3},
      {"garbage before sync", {"garbage\x55", "\x55\x55\xAA"}, 9},
      {"no sync", {"\x55", "\x55"}, ReassemblyBuffer<64>::npos},
      {"empty", {}, ReassemblyBuffer<64>::npos},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ReassemblyBuffer<64> buffer;
    for (const std::string& chunk : row.appends) Append(buffer, chunk);
    EXPECT_EQ(buffer.Find("\x55\xAA"), row.found);
  }
}

TEST(ReassemblyBuffer, FindLimits) {
  ReassemblyBuffer<16> buffer;
  Append(buffer, "ab\rcd\rab");
  EXPECT_EQ(buffer.Find("ab"), 0u);
  EXPECT_EQ(buffer.Find("ab", 1), 6u);
  EXPECT_EQ(buffer.Find("ab", 7), buffer.npos);  // one byte of the pattern left
  EXPECT_EQ(buffer.Find("ab", 8), buffer.npos);
  EXPECT_EQ(buffer.Find("ab", 100), buffer.npos);
  EXPECT_EQ(buffer.Find(""), buffer.npos);
  EXPECT_EQ(buffer.Find("ab\rcd\rab!"), buffer.npos);  // longer than what is held
  EXPECT_EQ(buffer.FindByte('\r'), 2u);
  EXPECT_EQ(buffer.FindByte('\r', 3), 5u);
  EXPECT_EQ(buffer.FindByte('\r', 6), buffer.npos);
  EXPECT_EQ(buffer.FindByte('a', 8), buffer.npos);
  // A zero byte is a byte like any other.
  const char withZero[] = {'x', '\0', 'y'};
  ReassemblyBuffer<4> zeros;
  zeros.Append(withZero, 3);
  EXPECT_EQ(zeros.FindByte(0), 1u);
  EXPECT_EQ(zeros.Find(std::string_view("\0y", 2)), 1u);
}

// A frame decoder's loop: drop garbage before the sync, take whole frames, keep the
// incomplete tail for the next chunk.
TEST(ReassemblyBuffer, TakesWholeFramesAndKeepsTheTail) {
  ReassemblyBuffer<32> buffer;
  std::vector<std::string> frames;
  auto drain = [&] {
    for (int guard = 0; guard < 100; ++guard) {
      const size_t sync = buffer.FindByte('#');
      if (sync == buffer.npos) {
        buffer.Discard(buffer.size());
        return;
      }
      buffer.Discard(sync);
      if (buffer.size() < 4) return;
      if (buffer[3] != ';') {  // a frame whose end is not where it must be
        buffer.CountBadFrame();
        buffer.Discard(1);
        continue;
      }
      char frame[4];
      ASSERT_TRUE(buffer.TakeFrame(frame, 4));
      frames.emplace_back(frame, 4);
    }
  };
  for (std::string_view chunk : {"zz#a", "b;#c", "d;#", "xyz#e", "f;#g"}) {
    Append(buffer, chunk);
    drain();
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"#ab;", "#cd;", "#ef;"}));
  EXPECT_EQ(buffer.view(), "#g");
  EXPECT_EQ(buffer.DroppedBytes(), 2u + 1u + 3u);  // "zz", the bad frame's '#', "xyz"
  EXPECT_EQ(buffer.BadFrames(), 1u);

  char out[8];
  EXPECT_FALSE(buffer.TakeFrame(out, 3));  // only two held: nothing taken
  EXPECT_EQ(buffer.view(), "#g");
  buffer.Consume(100);  // more than held: takes what there is, not counted as dropped
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.DroppedBytes(), 6u);
  buffer.Discard(5);  // nothing held: nothing counted
  EXPECT_EQ(buffer.DroppedBytes(), 6u);
  buffer.ResetCounters();
  EXPECT_EQ(buffer.DroppedBytes(), 0u);
  EXPECT_EQ(buffer.BadFrames(), 0u);
}

// Appending in turns: what does not fit stays with the caller, is not counted as
// dropped, and goes in once a frame is out, under either rule.
TEST(ReassemblyBuffer, AppendWhatFitsLeavesTheRestWithTheCaller) {
  for (OverflowRule rule : {OverflowRule::kDropOldest, OverflowRule::kRejectNew}) {
    SCOPED_TRACE(rule == OverflowRule::kDropOldest ? "drop oldest" : "reject new");
    ReassemblyBuffer<4> buffer(rule);
    std::string_view rest = "abcdefghij";
    std::string out;
    for (int guard = 0; guard < 10 && !rest.empty(); ++guard) {
      rest.remove_prefix(buffer.AppendWhatFits(rest.data(), rest.size()));
      char frame[3];
      if (buffer.TakeFrame(frame, 3)) out.append(frame, 3);
    }
    EXPECT_EQ(out, "abcdefghi");
    EXPECT_EQ(buffer.view(), "j");
    EXPECT_EQ(buffer.DroppedBytes(), 0u);
    buffer.AppendWhatFits("xyz", 3);
    EXPECT_EQ(buffer.AppendWhatFits("!", 1), 0u);  // full: nothing taken, nothing counted
    EXPECT_EQ(buffer.view(), "jxyz");
    EXPECT_EQ(buffer.DroppedBytes(), 0u);
  }
}

// Wrapping round the storage many times keeps the bytes in order.
TEST(ReassemblyBuffer, ManyAppendsAndConsumesKeepOrder) {
  ReassemblyBuffer<7> buffer;
  std::string expected;
  unsigned next = 0;
  for (int round = 0; round < 200; ++round) {
    std::string chunk;
    for (int i = 0; i < round % 5 + 1; ++i) chunk += static_cast<char>('a' + next++ % 26);
    if (chunk.size() <= buffer.space()) {
      Append(buffer, chunk);
      expected += chunk;
    }
    const size_t consume = static_cast<size_t>(round % 3);
    buffer.Consume(consume);
    expected.erase(0, consume);
    ASSERT_EQ(buffer.view(), expected) << "round " << round;
  }
  buffer.Clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.space(), 7u);
}

}  // namespace
}  // namespace ondrel
