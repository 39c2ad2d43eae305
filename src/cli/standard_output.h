#pragma once
// Every mode of ondrel-cli writes standard output through here, so that output nobody can
// read (a full disk, a closed pipe) is said once, in one line on standard error, and the
// run's exit code tells it.
#include <string_view>

namespace ondrel::cli {

// Writes and flushes text. False when it could not be written; the first such failure
// is said on standard error, later output is dropped.
bool WriteStandardOutput(std::string_view text);

// True once any output could not be written.
bool StandardOutputFailed();

// The exit code of a run that would end with code: 1 instead of 0 when output was lost.
int ExitCodeWithOutput(int code);

}  // namespace ondrel::cli
