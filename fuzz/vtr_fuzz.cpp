// The VTR emulator: its framing through the one decoder shape, and the deck's replies
// and counters the same whole or cut, with button presses and the clock from the input.
#include <memory>
#include <string>
#include <tuple>

#include "fuzz_support.h"
#include "protocols/vtr/vtr_machine.h"

namespace {
struct Seen : ondrel::VtrSink {
  ondrel::VtrMachine machine;
  std::string replies;
  void Reply(const uint8_t* bytes, size_t length) override {
    replies.append(reinterpret_cast<const char*>(bytes), length);
  }
  void Show(ondrel::VtrField, std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto button = static_cast<ondrel::VtrButton>(in.ConsumeIntegralInRange<int>(0, 3));
  const uint64_t now = in.ConsumeIntegralInRange<uint64_t>(0, uint64_t{1} << 40);
  const std::vector<std::string> chunks = ondrel::fuzz::Chunks(in, 90);
  ondrel::fuzz::DecoderWholeAndCut(
      chunks, [] { return ondrel::VtrFrameDecoder{}; }, [](const ondrel::VtrFrame& f) { return f.str(); },
      [](const ondrel::VtrFrameDecoder& d) { return std::to_string(d.Pending()); });
  const auto seen = ondrel::fuzz::WholeAndCut<std::unique_ptr<Seen>>(
      chunks,
      [&] {
        auto s = std::make_unique<Seen>();
        s->machine.Press(button, now);
        return s;
      },
      [&](std::unique_ptr<Seen>& s, const uint8_t* bytes, size_t n) {
        s->machine.Feed(ondrel::ByteSpan(bytes, n), now, *s);
      },
      [&](const std::unique_ptr<Seen>& s) {
        return std::make_tuple(s->replies, s->machine.AnsweredCount(), s->machine.ChecksumErrors(),
                               s->machine.UnknownCommands(), s->machine.Counter(now));
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) > 0, "an answered command");
  return 0;
}
