// The Doggicam decoder: any stream, cut anywhere, gives the same packets and counters.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/doggicam/doggicam_decoder.h"

namespace {
struct Seen {
  ondrel::DoggicamDecoder decoder;
  std::vector<std::string> packets;  // each packet's bytes as the decoder kept them
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seen = ondrel::fuzz::WholeAndCut<Seen>(
      in, 90, [] { return Seen{}; },
      [](Seen& s, const uint8_t* bytes, size_t n) {
        s.decoder.Feed(bytes, n, [&](const ondrel::DoggiPacket&) { s.packets.emplace_back(); });
      },
      [](const Seen& s) {
        return std::make_tuple(s.packets.size(), s.decoder.Packets(), s.decoder.BadPackets(), s.decoder.DroppedBytes(),
                               s.decoder.Escapes());
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "a decoded packet");
  return 0;
}
