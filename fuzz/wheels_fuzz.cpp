// The hand-wheel decoder: the same records and counters whole or cut.
#include <cstring>
#include <string>

#include "core/format.h"
#include "fuzz_support.h"
#include "protocols/wheels/wheel_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<std::string> records = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::WheelDecoder{}; },
      [](const ondrel::WheelRecord& r) {
        // The values' bit patterns: NaN compares equal to itself here.
        std::string text = std::to_string(r.sequence) + ":" + std::to_string(r.valueCount);
        for (float v : r.values) {
          uint32_t bits = 0;
          std::memcpy(&bits, &v, sizeof bits);
          text += ondrel::Format(" %08x", bits);
        }
        return text;
      },
      [](const ondrel::WheelDecoder& d) {
        return ondrel::Format("%llu %llu %llu %d %zu", static_cast<unsigned long long>(d.RepeatCount()),
                              static_cast<unsigned long long>(d.EmptyCount()),
                              static_cast<unsigned long long>(d.OverlongCount()), d.LastSequence(), d.Buffered());
      });
  ondrel::fuzz::SeedReaches(size, !records.empty(), "a decoded record");
  return 0;
}
