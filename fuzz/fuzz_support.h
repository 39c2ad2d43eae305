#pragma once
// Shared by the fuzz targets: each input is cut into chunks whose sizes come from the
// input itself, so the fuzzer explores how a stream is split as well as what it holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ondrel::fuzz {

// The rest of the input as chunks of 1 to maxChunk bytes; sizes taken from the front.
inline std::vector<std::string> Chunks(FuzzedDataProvider& in, size_t maxChunk) {
  std::vector<std::string> chunks;
  const size_t sizes = in.ConsumeIntegralInRange<size_t>(0, 16);
  std::vector<size_t> cuts;
  for (size_t i = 0; i < sizes; ++i) cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, maxChunk));
  std::string rest = in.ConsumeRemainingBytesAsString();
  for (size_t at = 0, k = 0; at < rest.size(); ++k) {
    const size_t n = std::min(cuts.empty() ? maxChunk : cuts[k % cuts.size()], rest.size() - at);
    chunks.push_back(rest.substr(at, n));
    at += n;
  }
  return chunks;
}

// A failed property: abort, so that the fuzzer keeps the input as a finding.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// The seed check runs each seed once with ONDREL_FUZZ_SEED_CHECK set: a seed that does
// not reach the code its target is for (a capture that replays no record, arguments the
// parser never sees) gives the fuzzer nothing to grow from, and is a finding there.
// libFuzzer runs an empty input before the seeds; it is no seed.
inline void SeedReaches(size_t inputSize, bool reached, const char* what) {
  static const bool checking = std::getenv("ONDREL_FUZZ_SEED_CHECK") != nullptr;
  if (checking && inputSize > 0 && !reached) {
    std::fprintf(stderr, "a seed does not reach %s\n", what);
    std::abort();
  }
}

}  // namespace ondrel::fuzz

namespace ondrel::fuzz {

// Feeds the same bytes whole and in the chunks the input asks for, each into a fresh
// decoder, and compares what the two saw: a decoder's results may not depend on how
// the stream was cut. feed(decoder, bytes, length) feeds one chunk; summary(decoder)
// returns what must match (counters, the last values, replies). Returns the summary of
// the whole stream.
template <typename Decoder, typename Make, typename Feed, typename Summary>
auto WholeAndCut(FuzzedDataProvider& in, size_t maxChunk, Make make, Feed feed, Summary summary) {
  const std::vector<std::string> chunks = Chunks(in, maxChunk);
  std::string whole;
  for (const std::string& chunk : chunks) whole += chunk;
  Decoder cut = make();
  Decoder once = make();
  for (const std::string& chunk : chunks) feed(cut, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
  if (!whole.empty()) feed(once, reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
  auto seen = summary(once);
  if (summary(cut) != seen) Finding("results depend on how the stream was cut");
  return seen;
}

}  // namespace ondrel::fuzz
