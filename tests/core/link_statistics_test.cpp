// Link statistics on a stream of known rate with a known gap and known bad chunks, fed
// through the FreeD page as the host feeds it: every chunk counted as it arrives, every
// decoded record timed by the page's hook, bad records and dropped bytes from the
// page's counters.
#include "insight/link_statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "feed_chunk.h"
#include "insight/stats_text.h"
#include "pages/rig/freed_view.h"
#include "recording_host.h"

namespace ondrel {
namespace {

// A host that times each record on its clock, as the main dialog does.
class TimingHost : public test::RecordingHost {
 public:
  void RecordDecoded(std::span<const double>) override { statistics.OnRecord(nowUs); }
  LinkStatistics statistics;
};

// Pan +1 deg, X 1 m, zoom 4095, camera 7 (written from the message layout).
std::string Message() {
  std::string bytes(29, '\0');
  for (auto [offset, value] : {std::pair{0, 0xD1}, {1, 7}, {3, 0x80}, {12, 0xFA}, {21, 0x0F}, {22, 0xFF}, {28, 0xE0}}) {
    bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
  }
  return bytes;
}

// 1000 records a second for 3 s: message i at i ms, except a gap (2501 to 2520 ms
// missing: 21 ms from 2500 to 2521) and a 5-byte chunk that is no message in place
// of every message i with i % 100 == 50 (30 bad records, 150 bytes dropped).
class StatisticsOfAKnownStream : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string message = Message();
    page.CreateWindow(host);
    host.statistics.Start(0, *page.Counters());
    for (uint64_t i = 0; i < 3000; ++i) {
      if (i >= 2501 && i <= 2520) continue;
      host.nowUs = i * 1000;
      const std::string chunk = i % 100 == 50 ? std::string(5, 'x') : message;
      host.statistics.OnChunk(host.nowUs, chunk.size());
      test::FeedChunk(page, host, chunk);
    }
  }
  LinkStats ReadAt(uint64_t us) const { return host.statistics.Read(us, *page.Counters()); }

  TimingHost host;
  FreedView page;
};

TEST_F(StatisticsOfAKnownStream, CountsEverythingSinceTheStart) {
  const LinkStats stats = ReadAt(2'999'999);
  EXPECT_EQ(stats.records, 3000u - 20u - 30u);
  EXPECT_EQ(stats.bytes, (3000u - 20u - 30u) * 29u + 30u * 5u);
  EXPECT_EQ(stats.bad, 30u);
  EXPECT_EQ(stats.dropped, 150u);
  EXPECT_NEAR(stats.seconds, 3.0, 1e-5);
  // The whole run: 1 ms apart, 2 ms around a bad chunk, the gap's 21 ms.
  EXPECT_EQ(stats.runIntervals, stats.records - 1);
  EXPECT_DOUBLE_EQ(stats.runIntervalMinMs, 1.0);
  EXPECT_DOUBLE_EQ(stats.runIntervalMaxMs, 21.0);
  EXPECT_NEAR(stats.runIntervalMeanMs, 2999.0 / (stats.records - 1), 1e-9);
}

// The last second is the slice of 100 ms now running and the nine before it. Rates are
// exact to the microsecond clock; min, mean and max exact; the 99th percentile (nearest
// rank) within 1/64 of itself, the histogram's resolution.
TEST_F(StatisticsOfAKnownStream, FiguresOfTheLastSecond) {
  struct Row {
    const char* name;
    uint64_t nowUs;
    double span;  // seconds the window covers
    uint64_t records, bytes;
    double minMs, meanMs, maxMs, p99Ms;
  };
  const Row rows[] = {
      // 2.0 to 3.0 s: 1000 chunks less the 20 of the gap, 10 of them bad; 959 intervals
      // of 1 ms, 10 of 2 ms and the gap's 21 ms, adding up to 1999 to 2999 ms. The
      // 961st of 970 (99 %) is one of the 2 ms.
      {"the last second", 2'999'999, 0.999999, 970, 970 * 29 + 10 * 5, 1.0, 1000.0 / 970, 21.0, 2.0},
      // Half a second after the end: 2.6 to 3.5 s holds 400 chunks, 4 bad; 392
      // intervals of 1 ms and 4 of 2 ms: the 393rd of 396 is 2 ms.
      {"the stream's end in the window", 3'500'000, 0.9, 396, 396 * 29 + 4 * 5, 1.0, 400.0 / 396, 2.0, 2.0},
      {"a second after the end", 4'500'000, 0.9, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LinkStats stats = ReadAt(row.nowUs);
    EXPECT_NEAR(stats.recordsPerSecond, static_cast<double>(row.records) / row.span, 1e-6);
    EXPECT_NEAR(stats.bytesPerSecond, static_cast<double>(row.bytes) / row.span, 1e-6);
    EXPECT_EQ(stats.intervals, row.records);  // the first record's interval reaches back before the window
    EXPECT_DOUBLE_EQ(stats.intervalMinMs, row.minMs);
    EXPECT_NEAR(stats.intervalMeanMs, row.meanMs, 1e-9);
    EXPECT_DOUBLE_EQ(stats.intervalMaxMs, row.maxMs);
    EXPECT_NEAR(stats.intervalP99Ms, row.p99Ms, row.p99Ms / 64);
    EXPECT_EQ(stats.records, 2950u);  // the totals stay
    EXPECT_EQ(stats.bad, 30u);
  }
}

TEST_F(StatisticsOfAKnownStream, PrintsTheObjectOfTheCommandLine) {
  EXPECT_EQ(StatsJson(ReadAt(2'999'999)),
            "\"stats\":{\"records\":2950,\"bytes\":85700,\"bad\":30,\"dropped\":150,\"rate\":970.0,"
            "\"interval_ms\":{\"min\":1.000,\"mean\":1.031,\"max\":21.000,\"p99\":2.000}}");
}

// A p99 far above the rest: one slow record in a hundred is the percentile.
TEST(LinkStatistics, NinetyNinthPercentileIsTheNearestRank) {
  struct Row {
    const char* name;
    int fast, slow;      // intervals of 1 ms, then of slowMs
    double slowMs, p99;  // the expected p99 in ms
  };
  const Row rows[] = {
      {"one slow in a hundred: rank 99 is fast", 99, 1, 50.0, 1.0},
      {"two slow in a hundred: rank 99 is slow", 98, 2, 50.0, 50.0},
      {"all the same", 100, 0, 0.0, 1.0},
      {"a single interval", 0, 1, 7.3, 7.3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LinkStatistics statistics;
    statistics.Start(0, {});
    uint64_t t = 10'000;
    statistics.OnRecord(t);
    for (int i = 0; i < row.fast; ++i) statistics.OnRecord(t += 1000);
    for (int i = 0; i < row.slow; ++i) statistics.OnRecord(t += static_cast<uint64_t>(row.slowMs * 1000));
    const LinkStats stats = statistics.Read(t, {});
    EXPECT_EQ(stats.intervals, static_cast<uint64_t>(row.fast + row.slow));
    EXPECT_NEAR(stats.intervalP99Ms, row.p99, row.p99 / 64);
  }
}

// The histogram's bins cover every interval once, each within 1/32 of its lower edge.
TEST(LinkStatistics, BinsAreContiguousAndNarrow) {
  uint64_t expectedLow = 0;
  for (size_t bin = 0; LinkStatistics::BinLow(bin) < (uint64_t{1} << 39); ++bin) {
    const uint64_t low = LinkStatistics::BinLow(bin), high = LinkStatistics::BinHigh(bin);
    ASSERT_EQ(low, expectedLow) << bin;
    ASSERT_EQ(LinkStatistics::Bin(low), bin);
    ASSERT_EQ(LinkStatistics::Bin(high), bin);
    ASSERT_LE((high - low) * 32, low) << bin;
    expectedLow = high + 1;
  }
  // Longer intervals share the last bin rather than run past the table.
  EXPECT_EQ(LinkStatistics::Bin(UINT64_MAX), LinkStatistics::Bin((uint64_t{1} << 40) - 1));
}

}  // namespace
}  // namespace ondrel
