// The real-time output decoder at an axis count from the input: the same frames and
// counters whole or cut.
#include <string>

#include "core/format.h"
#include "fuzz_support.h"
#include "protocols/rt_output/rt_output_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int axes = in.ConsumeIntegralInRange<int>(-1, ondrel::RtFrame::kMaxAxes + 1);
  const std::vector<std::string> frames = ondrel::fuzz::DecoderWholeAndCut(
      in, 90,
      [axes] {
        ondrel::RtOutputDecoder decoder;
        decoder.SetAxes(axes);
        return decoder;
      },
      [](const ondrel::RtFrame& f) {
        return ondrel::Format("%08x %d %d", f.checksum, f.frameCount, f.checksumOk ? 1 : 0) +
               std::string(reinterpret_cast<const char*>(f.forward.data()), f.forwardLength);
      },
      [](const ondrel::RtOutputDecoder& d) { return std::to_string(d.Buffered()); });
  ondrel::fuzz::SeedReaches(size, !frames.empty(), "a decoded frame");
  return 0;
}
