// The chunk-independence helper: a stream decoder built on the toolkit passes it, and a
// decoder whose results follow the chunks fails it.
#include "chunk_independence.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/numbers.h"
#include "core/reassembly_buffer.h"
#include "core/tokenizer.h"

namespace ondrel {
namespace {

// Lines of comma-separated integers, each ended by a line feed: the shape of several
// serial protocols. Lines longer than the buffer are dropped and counted.
class LineSumDecoder {
 public:
  void Feed(std::string_view chunk) {
    while (!chunk.empty()) {
      const size_t taken = m_buffer.AppendWhatFits(chunk.data(), chunk.size());
      chunk.remove_prefix(taken);
      Drain();
      if (taken == 0) {  // full with no line end: the line is too long
        m_buffer.CountBadFrame();
        m_buffer.Discard(m_buffer.size());
        m_skipping = true;
      }
    }
  }
  std::string Describe() const {
    return m_sums + "| bad " + std::to_string(m_buffer.BadFrames()) + " dropped " +
           std::to_string(m_buffer.DroppedBytes());
  }

 private:
  void Drain() {
    for (size_t end = m_buffer.FindByte('\n'); end != m_buffer.npos; end = m_buffer.FindByte('\n')) {
      if (!m_skipping) {
        Tokenizer tokens(m_buffer.view().substr(0, end), ", ");
        long long sum = 0;
        for (std::string_view token; tokens.Next(token);) sum += ReadInt(token).value;
        m_sums += std::to_string(sum) + " ";
      }
      m_skipping = false;
      m_buffer.Consume(end + 1);
    }
  }

  ReassemblyBuffer<16> m_buffer;
  bool m_skipping = false;  // the rest of a line that was too long
  std::string m_sums;
};

const std::string kLines = "1,2,3\n,,10, 20,\n\n-5\nthis line is far too long, 1, 2\n7,x8\n 4 \n";

void FeedLines(LineSumDecoder& decoder, std::string_view chunk) { decoder.Feed(chunk); }
std::string DescribeLines(const LineSumDecoder& decoder) { return decoder.Describe(); }

TEST(ChunkIndependence, AReassemblingDecoderPasses) {
  LineSumDecoder whole;
  whole.Feed(kLines);
  EXPECT_EQ(whole.Describe(), "6 30 0 -5 7 4 | bad 1 dropped 16");
  test::ExpectChunkIndependent(
      kLines, [] { return LineSumDecoder(); }, FeedLines, DescribeLines);
}

// A decoder that takes each chunk as one line, as a naive page would.
struct ChunkPerLine {
  std::string sums;
};
void FeedChunkPerLine(ChunkPerLine& decoder, std::string_view chunk) {
  decoder.sums += std::to_string(ReadInt(chunk).value) + " ";
}
std::string DescribeChunkPerLine(const ChunkPerLine& decoder) { return decoder.sums; }
void CheckChunkPerLine() {
  test::ExpectChunkIndependent(
      "12\n34\n", [] { return ChunkPerLine(); }, FeedChunkPerLine, DescribeChunkPerLine);
}

TEST(ChunkIndependence, ADecoderThatFollowsTheChunksFails) {
  EXPECT_NONFATAL_FAILURE(CheckChunkPerLine(), "byte by byte");
}

TEST(ChunkIndependence, RandomCutsAreFixedAndCoverTheStream) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const std::vector<size_t> cuts = test::chunk_detail::RandomCuts(100, seed, 7);
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts.back(), 100u);
    for (size_t i = 0; i < cuts.size(); ++i) {
      const size_t from = i ? cuts[i - 1] : 0;
      EXPECT_GE(cuts[i], from + 1);
      EXPECT_LE(cuts[i], from + 7);
    }
    EXPECT_EQ(cuts, test::chunk_detail::RandomCuts(100, seed, 7));
  }
  EXPECT_NE(test::chunk_detail::RandomCuts(100, 1, 7), test::chunk_detail::RandomCuts(100, 2, 7));
  EXPECT_TRUE(test::chunk_detail::RandomCuts(0, 1, 7).empty());
}

}  // namespace
}  // namespace ondrel
