// The Doggicam decoder: any stream, cut anywhere, gives the same packets and counters.
#include <string>

#include "fuzz_support.h"
#include "protocols/doggicam/doggicam_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<std::string> packets = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::DoggicamDecoder{}; },
      [](const ondrel::DoggiPacket& p) {
        // Each packet's bytes as the decoder kept them, and its length.
        return std::string(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size()) + std::to_string(p.size);
      },
      [](const ondrel::DoggicamDecoder& d) { return std::to_string(d.Escapes()); });
  ondrel::fuzz::SeedReaches(size, !packets.empty(), "a decoded packet");
  return 0;
}
