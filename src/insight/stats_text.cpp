#include "insight/stats_text.h"

#include <cstdint>

#include "insight/number_text.h"

namespace ondrel {
namespace {

void AppendCount(std::string& out, const char* name, uint64_t value) {
  out.append("\"").append(name).append("\":").append(std::to_string(value)).append(",");
}

void AppendMs(std::string& out, const char* name, double ms) {
  out.append("\"").append(name).append("\":");
  AppendFixed(out, ms, 3);  // microseconds: the clock's resolution
}

// "1.5 kB/s" and the like: three figures a person takes in at a glance.
void AppendBytesPerSecond(std::string& out, double rate) {
  if (rate >= 1e6) {
    AppendFixed(out, rate / 1e6, 2);
    out.append(" MB/s");
  } else if (rate >= 1e3) {
    AppendFixed(out, rate / 1e3, 1);
    out.append(" kB/s");
  } else {
    AppendFixed(out, rate, 0);
    out.append(" B/s");
  }
}

}  // namespace

std::string StatsJson(const LinkStats& stats) {
  std::string out = "\"stats\":{";
  AppendCount(out, "records", stats.records);
  AppendCount(out, "bytes", stats.bytes);
  AppendCount(out, "bad", stats.bad);
  AppendCount(out, "dropped", stats.dropped);
  out.append("\"rate\":");
  AppendFixed(out, stats.recordsPerSecond, 1);
  out.append(",\"interval_ms\":{");
  AppendMs(out, "min", stats.intervalMinMs);
  out.append(",");
  AppendMs(out, "mean", stats.intervalMeanMs);
  out.append(",");
  AppendMs(out, "max", stats.intervalMaxMs);
  out.append(",");
  AppendMs(out, "p99", stats.intervalP99Ms);
  out.append("}}");
  return out;
}

std::string StatsLine(const LinkStats& stats) {
  std::string out;
  AppendFixed(out, stats.recordsPerSecond, 1);
  out.append(" rec/s, ");
  AppendBytesPerSecond(out, stats.bytesPerSecond);
  out.append(", ").append(std::to_string(stats.records)).append(" records, ");
  out.append(std::to_string(stats.bad)).append(" bad, ");
  out.append(std::to_string(stats.dropped)).append(" B dropped");
  if (stats.intervals == 0) return out + ", interval -";
  out.append(", interval ");
  AppendFixed(out, stats.intervalMinMs, 3);
  out.append("/");
  AppendFixed(out, stats.intervalMeanMs, 3);
  out.append("/");
  AppendFixed(out, stats.intervalMaxMs, 3);
  out.append(" ms, p99 ");
  AppendFixed(out, stats.intervalP99Ms, 3);
  out.append(" ms");
  return out;
}

std::string SummaryJson(const LinkStats& stats) {
  std::string out = "\"summary\":{\"seconds\":";
  AppendFixed(out, stats.seconds, 3);
  out.append(",");
  AppendCount(out, "records", stats.records);
  AppendCount(out, "bytes", stats.bytes);
  AppendCount(out, "bad", stats.bad);
  AppendCount(out, "dropped", stats.dropped);
  out.append("\"rate\":");
  AppendFixed(out, stats.seconds > 0 ? static_cast<double>(stats.records) / stats.seconds : 0.0, 1);
  out.append(",\"interval_ms\":{");
  AppendMs(out, "min", stats.runIntervalMinMs);
  out.append(",");
  AppendMs(out, "mean", stats.runIntervalMeanMs);
  out.append(",");
  AppendMs(out, "max", stats.runIntervalMaxMs);
  out.append("}}");
  return out;
}

std::string SummaryLine(const LinkStats& stats) {
  std::string out = std::to_string(stats.records) + " records in ";
  AppendFixed(out, stats.seconds, 3);
  out.append(" s (");
  AppendFixed(out, stats.seconds > 0 ? static_cast<double>(stats.records) / stats.seconds : 0.0, 1);
  out.append(" rec/s), ").append(std::to_string(stats.bytes)).append(" bytes, ");
  out.append(std::to_string(stats.bad)).append(" bad, ");
  out.append(std::to_string(stats.dropped)).append(" B dropped");
  if (stats.runIntervals == 0) return out;
  out.append(", interval ");
  AppendFixed(out, stats.runIntervalMinMs, 3);
  out.append("/");
  AppendFixed(out, stats.runIntervalMeanMs, 3);
  out.append("/");
  AppendFixed(out, stats.runIntervalMaxMs, 3);
  out.append(" ms");
  return out;
}

}  // namespace ondrel
