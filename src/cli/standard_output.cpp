#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ondrel::cli {
namespace {

bool g_failed = false;

}  // namespace

bool WriteStandardOutput(std::string_view text) {
  if (g_failed) return false;  // nobody reads it: dropped
  if (text.empty()) return true;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return true;
  const int error = errno;
  g_failed = true;
  std::fprintf(stderr, "ondrel-cli: standard output cannot be written: %s\n", std::strerror(error));
  std::fflush(stderr);
  return false;
}

bool StandardOutputFailed() { return g_failed; }

int ExitCodeWithOutput(int code) { return code == 0 && g_failed ? 1 : code; }

}  // namespace ondrel::cli
