// The FreeD datagram parser: any chunk, each parsed on its own; only a whole message
// parses, and a parse reads nothing past the datagram (ASan).
#include "core/decoder.h"
#include "fuzz_support.h"
#include "protocols/freed/freed_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  bool decoded = false;
  for (const std::string& chunk : ondrel::fuzz::Chunks(in, 64)) {
    const auto message = ondrel::ParseFreed(ondrel::AsBytes(chunk));
    decoded = decoded || message.has_value();
    if (message.has_value() != (chunk.size() == ondrel::FreedDecoder::kSize))
      ondrel::fuzz::Finding("a message not 29 bytes long");
  }
  ondrel::fuzz::SeedReaches(size, decoded, "a decoded message");
  return 0;
}
