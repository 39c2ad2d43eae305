// The hand-wheel decoder: the same records and counters whole or cut.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/wheels/wheel_decoder.h"

namespace {
struct Seen {
  ondrel::WheelDecoder decoder;
  size_t records = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seen = ondrel::fuzz::WholeAndCut<Seen>(
      in, 90, [] { return Seen{}; },
      [](Seen& s, const uint8_t* bytes, size_t n) {
        std::vector<ondrel::WheelRecord> records;
        s.decoder.Feed(reinterpret_cast<const char*>(bytes), n, &records);
        s.records += records.size();
      },
      [](const Seen& s) {
        return std::make_tuple(s.records, s.decoder.DecodedCount(), s.decoder.RepeatCount(), s.decoder.EmptyCount(),
                               s.decoder.OverlongCount(), s.decoder.DroppedBytes(), s.decoder.LastSequence());
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "a decoded record");
  return 0;
}
