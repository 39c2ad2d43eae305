// The Spaceball decoder: the same packets whole or cut.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/spaceball/spaceball_decoder.h"

namespace {
struct Seen {
  ondrel::SpaceballDecoder decoder;
  size_t packets = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seen = ondrel::fuzz::WholeAndCut<Seen>(
      in, 90, [] { return Seen{}; },
      [](Seen& s, const uint8_t* bytes, size_t n) {
        std::vector<ondrel::SpaceballPacket> packets;
        s.decoder.Feed(bytes, n, &packets);
        s.packets += packets.size();
      },
      [](const Seen& s) { return std::make_tuple(s.packets, s.decoder.PacketCount(), s.decoder.DroppedBytes()); });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "a decoded packet");
  return 0;
}
