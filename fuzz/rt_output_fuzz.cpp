// The real-time output decoder at an axis count from the input: the same frames and
// counters whole or cut.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/rt_output/rt_output_decoder.h"

namespace {
struct Seen {
  ondrel::RtOutputDecoder decoder;
  ondrel::RtFrame frame;
  std::vector<uint32_t> checksums;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int axes = in.ConsumeIntegralInRange<int>(-1, ondrel::RtFrame::kMaxAxes + 1);
  const auto seen = ondrel::fuzz::WholeAndCut<Seen>(
      in, 90,
      [axes] {
        Seen s;
        s.decoder.SetAxes(axes);
        return s;
      },
      [](Seen& s, const uint8_t* bytes, size_t n) {
        s.decoder.Feed(bytes, n, s.frame, [&](const ondrel::RtFrame& f) { s.checksums.push_back(f.checksum); });
      },
      [](const Seen& s) {
        return std::make_tuple(s.checksums, s.decoder.Frames(), s.decoder.BadFrames(), s.decoder.DroppedBytes(),
                               s.decoder.Buffered());
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "a decoded frame");
  return 0;
}
