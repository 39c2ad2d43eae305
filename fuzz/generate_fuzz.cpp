// The generators and the 9-pin controller's reply check: any parameters and any message
// number build a message without undefined behaviour, and a reply's verdict does not
// depend on how the reply was cut.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "generate/generator.h"

namespace {

using Verdict = ondrel::ReplyChecker::Verdict;

struct Checked {
  std::vector<Verdict> verdicts;  // one per command, Pending for none
  std::vector<bool> partial;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto& table = ondrel::GeneratorTable();
  const ondrel::GeneratorInfo& info = table[in.ConsumeIntegralInRange<size_t>(0, table.size() - 1)];
  std::vector<std::string> params;
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, 4);
  for (size_t i = 0; i < count; ++i) params.push_back(in.ConsumeRandomLengthString(24));
  const double rate = in.ConsumeFloatingPoint<double>();
  const uint64_t n = in.ConsumeIntegral<uint64_t>();
  std::string error;
  const auto made = ondrel::ResolveGeneratorValues(info.name, params, rate, error);
  ondrel::fuzz::SeedReaches(size, made.has_value(), "a generator made from its parameters");
  if (const auto& values = made) {
    const auto generator = ondrel::MakeGenerator(info.name, *values);
    if (!generator) ondrel::fuzz::Finding("a listed generator was not made");
    if (generator->Message(n).empty()) ondrel::fuzz::Finding("an empty message");
    if (generator->Message(n) != generator->Message(n)) ondrel::fuzz::Finding("a message that is not a function of n");
    (void)generator->Trailer();
  } else if (error.empty()) {
    ondrel::fuzz::Finding("a refusal without its reason");
  }

  // Replies to a few commands, each reply's bytes whole and cut.
  const auto values = ondrel::ResolveGeneratorValues("vtr", {}, 25, error);
  const uint64_t command = in.ConsumeIntegralInRange<uint64_t>(0, 100);
  const std::vector<std::string> chunks = ondrel::fuzz::Chunks(in, 20);
  std::string whole;
  for (const std::string& chunk : chunks) whole += chunk;
  const auto check = [&](const std::vector<std::string>& pieces) {
    const auto checker = ondrel::MakeReplyChecker("vtr", *values);
    checker->Expect(command);
    Verdict verdict = Verdict::Pending;
    for (const std::string& piece : pieces) {
      const Verdict now = checker->Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
      if (now != Verdict::Pending) {
        if (verdict != Verdict::Pending) ondrel::fuzz::Finding("two verdicts for one reply");
        verdict = now;
      }
    }
    return std::make_pair(verdict, checker->PartialAtTimeout());
  };
  if (check(chunks) != check({whole})) ondrel::fuzz::Finding("the verdict depends on the cut");
  return 0;
}
