// The hand held box link: status packets in any cut give the same inputs and counters;
// LCD lines from any text stay within the LCD.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/hhb/hhb_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ondrel::HhbLink lcd;
  for (int line = 0; line < 3; ++line) {
    const std::string text = in.ConsumeRandomLengthString(48);
    (void)lcd.UpdateLcdLine(in.ConsumeIntegralInRange<int>(-1, 4), text);
    (void)ondrel::HhbLink::ToLcdText(text);
  }
  const auto seen = ondrel::fuzz::WholeAndCut<ondrel::HhbLink>(
      in, 90, [] { return ondrel::HhbLink{}; },
      [](ondrel::HhbLink& link, const uint8_t* bytes, size_t n) { (void)link.Feed(bytes, n); },
      [](const ondrel::HhbLink& link) {
        return std::make_tuple(link.Inputs(), link.GoodPackets(), link.BadChecksums(), link.DroppedBytes(),
                               link.BufferedBytes());
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "a good status packet");
  return 0;
}
