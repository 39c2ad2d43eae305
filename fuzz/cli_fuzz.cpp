// ondrel-cli's option and command parsers: one command line up to the first line feed,
// then the arguments, split at zero bytes. Either a result or a reason, never both empty.
#include "cli/cli_options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = std::min(input.find('\n'), input.size());
  const std::string line = input.substr(0, lineEnd);
  std::string error;
  const auto command = ondrel::cli::ParseCommand(line, error);
  if (!command && error.empty()) ondrel::fuzz::Finding("command refused without a reason");

  std::vector<std::string> args;
  const std::string rest = lineEnd < input.size() ? input.substr(lineEnd + 1) : std::string();
  for (size_t at = 0; at < rest.size() && args.size() < 32;) {
    const size_t end = std::min(rest.find('\0', at), rest.size());
    args.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  error.clear();
  const auto options = ondrel::cli::ParseOptions(args, error);
  if (!options && error.empty()) ondrel::fuzz::Finding("arguments refused without a reason");
  ondrel::fuzz::SeedReaches(size, command && options && args.size() > 1, "a command and arguments that parse");
  const std::string escaped = ondrel::cli::EscapeControls(error);
  for (char c : escaped) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) ondrel::fuzz::Finding("control character in a message");
  }
  return 0;
}
