// The Spaceball decoder: the same packets whole or cut.
#include <string>

#include "fuzz_support.h"
#include "protocols/spaceball/spaceball_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<std::string> packets = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::SpaceballDecoder{}; },
      [](const ondrel::SpaceballPacket& p) {
        return std::string(reinterpret_cast<const char*>(p.bytes.data()), p.length);
      },
      [](const ondrel::SpaceballDecoder& d) { return std::to_string(d.Queued()); });
  ondrel::fuzz::SeedReaches(size, !packets.empty(), "a decoded packet");
  return 0;
}
