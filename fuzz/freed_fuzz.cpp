// The FreeD decoder: any chunks, each decoded on its own; counters stay consistent.
#include "fuzz_support.h"
#include "protocols/freed/freed_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ondrel::FreedDecoder decoder;  // fresh per input
  uint32_t chunks = 0;
  for (const std::string& chunk : ondrel::fuzz::Chunks(in, 64)) {
    decoder.Decode(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    ++chunks;
  }
  ondrel::fuzz::SeedReaches(size, decoder.DecodedCount() > 0, "a decoded message");
  if (decoder.DecodedCount() + decoder.IgnoredCount() > chunks) ondrel::fuzz::Finding("more results than chunks");
  return 0;
}
