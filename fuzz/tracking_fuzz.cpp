// The tracker and Tango records on a stream link: lines joined across reads, each
// parsed and turned into a pose. The same lines whole or cut, and no input may read past
// a record or divide by zero.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "geometry/angles.h"
#include "protocols/tango/tango_record.h"
#include "protocols/tracker/record_lines.h"
#include "protocols/tracker/tracker_record.h"
#include "protocols/tracker/tracker_state.h"

namespace {

// Each line parsed and applied, in order: no input may read past a record or divide by zero.
// Returns whether a line was a tracker record or a Tango pose.
bool ApplyLines(const std::vector<std::string>& lines) {
  ondrel::AngleHistory trackerHistory, tangoHistory;
  ondrel::TrackerState tracker;
  ondrel::TangoState tango;
  size_t trackerRecords = 0, tangoPoses = 0;
  for (const std::string& line : lines) {
    const ondrel::TrackerRecord record = ondrel::ParseTrackerRecord(line);
    if (record.versionText) {
      ++trackerRecords;
      (void)tracker.Apply(record, trackerHistory, nullptr);
    }
    const ondrel::TangoRecord parsed = ondrel::ParseTangoRecord(line);
    if (parsed.HasPose()) {
      ++tangoPoses;
      (void)tango.Apply(parsed, tangoPoses % 2 == 0, tangoHistory, nullptr);
    }
  }
  return trackerRecords + tangoPoses > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The same lines whole or cut, so the same poses: the poses are a function of the lines.
  const std::vector<std::string> lines = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::RecordLines<1024>{}; }, [](std::string_view line) { return std::string(line); },
      [](const ondrel::RecordLines<1024>& l) { return std::to_string(l.HoldsPartialLine()); });
  ondrel::fuzz::SeedReaches(size, ApplyLines(lines), "a tracker record or a Tango pose");
  return 0;
}
