#pragma once
// The arrival stamp the ASCII and Hex lists can show before each line: the time of
// day to the millisecond and the time since the line before, as a terminal logger
// does, so that a gap or a burst reads off the list.
//
//   14:03:27.415    +0.020  text
#include <QString>
#include <cstdint>

namespace ondrel::app {

// timeUs and previousUs are microseconds since the epoch; previousUs 0 for the first
// line, whose gap is left blank. The time of day is local time. Every stamp has the
// same width, so the lines' texts stay in one column.
QString LineStamp(int64_t timeUs, int64_t previousUs);

// The gap part alone, "+0.020" right-aligned in its column (blank for no previous).
QString GapText(int64_t timeUs, int64_t previousUs);

}  // namespace ondrel::app
