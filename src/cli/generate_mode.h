#pragma once
// ondrel-cli's generate mode: a protocol generator sent to an outbound link at a rate,
// ending with one summary line.
#include <string>
#include <vector>

namespace ondrel::cli {

extern const char* const kGenerateUsage;

// True when the arguments ask for generate mode (--generate anywhere among them).
bool IsGenerateMode(const std::vector<std::string>& args);
// Runs generate mode; returns the process's exit code: 0 all sent (and every reply
// good), 1 a failure on the way, 2 a bad command line.
int RunGenerate(const std::vector<std::string>& args);

}  // namespace ondrel::cli
