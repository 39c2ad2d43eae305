// The tokenizer and the number readers on any text: every token lies inside the text,
// and every reader stops inside it.
#include "core/numbers.h"
#include "core/tokenizer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string delimiters = in.ConsumeRandomLengthString(4);
  const std::string text = in.ConsumeRemainingBytesAsString();
  ondrel::Tokenizer tokens(text, delimiters);
  std::string_view token;
  size_t tokenCount = 0;
  for (size_t i = 0; i <= text.size() && tokens.Next(token); ++i) {
    if (token.empty() || token.data() < text.data() || token.data() + token.size() > text.data() + text.size()) {
      ondrel::fuzz::Finding("token outside the text");
    }
    const auto whole = ondrel::ReadInt(token);
    const auto real = ondrel::ReadDouble(token);
    if (whole.used > token.size() || real.used > token.size()) ondrel::fuzz::Finding("reader stopped past the end");
    (void)ondrel::ToFloat32(real.value);
    ++tokenCount;
  }
  ondrel::fuzz::SeedReaches(size, tokenCount > 1, "a text of several tokens");
  (void)ondrel::LeadingInt(text);
  (void)ondrel::ToFloat32(ondrel::LeadingDouble(text));
  (void)ondrel::ScanLeadingDigits(text);
  return 0;
}
