#pragma once
// Shared by the fuzz targets: each input is cut into chunks whose sizes come from the
// input itself, so the fuzzer explores how a stream is split as well as what it holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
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

}  // namespace ondrel::fuzz
