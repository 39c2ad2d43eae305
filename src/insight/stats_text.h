#pragma once
// The link statistics as text: the JSON object ondrel-cli prints once a second,
//   "stats":{"records":N,"bytes":N,"bad":N,"dropped":N,"rate":R,
//            "interval_ms":{"min":..,"mean":..,"max":..,"p99":..}}
// (records, bytes, bad and dropped since the link opened; rate in records a second and
// the intervals over the last second), and the one line a person reads, which the
// window's status area shows too.
#include <string>

#include "insight/link_statistics.h"

namespace ondrel {

// The member text without braces around it: "stats":{...}.
std::string StatsJson(const LinkStats& stats);
// "250.0 rec/s, 7.3 kB/s, 1234 records, 0 bad, 0 B dropped, interval 3.9/4.0/4.1 ms, p99 4.1 ms"
std::string StatsLine(const LinkStats& stats);
// What a run saw in all: "summary":{"seconds":S,"records":N,"bytes":N,"bad":N,
// "dropped":N,"rate":R,"interval_ms":{"min":..,"mean":..,"max":..}} over the whole run.
std::string SummaryJson(const LinkStats& stats);
std::string SummaryLine(const LinkStats& stats);

}  // namespace ondrel
