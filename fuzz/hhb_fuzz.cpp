// The hand held box link: status packets in any cut give the same inputs and counters;
// LCD lines from any text stay within the LCD.
#include <string>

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
  const std::vector<std::string> packets = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::HhbLink{}; },
      [](const ondrel::HhbInputs& inputs) {
        return std::string(inputs.keySwitch.begin(), inputs.keySwitch.end()) +
               std::string(inputs.analog.begin(), inputs.analog.end()) + std::to_string(inputs.encoder);
      },
      [](const ondrel::HhbLink& link) { return std::to_string(link.BufferedBytes()); });
  ondrel::fuzz::SeedReaches(size, !packets.empty(), "a good status packet");
  return 0;
}
