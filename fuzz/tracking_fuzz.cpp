// The tracker and Tango records on a stream link: lines joined across reads, each
// parsed and turned into a pose. The same lines and poses whole or cut, and no input
// may read past a record or divide by zero.
#include <cstring>
#include <string>
#include <tuple>

#include "fuzz_support.h"
#include "geometry/angles.h"
#include "protocols/tango/tango_record.h"
#include "protocols/tracker/record_lines.h"
#include "protocols/tracker/tracker_record.h"
#include "protocols/tracker/tracker_state.h"

namespace {

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Seen {
  ondrel::RecordLines<1024> lines;
  ondrel::AngleHistory trackerHistory, tangoHistory;
  ondrel::TrackerState tracker;
  ondrel::TangoState tango;
  size_t records = 0, trackerRecords = 0, tangoPoses = 0;
  std::string last;  // the last poses' bit patterns: NaN compares equal to itself here
};

void OnLine(Seen& s, std::string_view line) {
  ++s.records;
  const ondrel::TrackerRecord record = ondrel::ParseTrackerRecord(line);
  if (record.versionText) {
    ++s.trackerRecords;
    const ondrel::TrackerUpdate update = s.tracker.Apply(record, s.trackerHistory, nullptr);
    s.last = std::to_string(Bits(update.angles.pan)) + "," + std::to_string(Bits(update.angles.tilt)) + "," +
             std::to_string(Bits(update.angles.roll));
  }
  const ondrel::TangoRecord tango = ondrel::ParseTangoRecord(line);
  if (tango.HasPose()) {
    ++s.tangoPoses;
    const ondrel::TangoPose pose = s.tango.Apply(tango, s.tangoPoses % 2 == 0, s.tangoHistory, nullptr);
    s.last += ";" + std::to_string(Bits(pose.frequency)) + "," + std::to_string(Bits(pose.angles.pan));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seen = ondrel::fuzz::WholeAndCut<Seen>(
      in, 90, [] { return Seen{}; },
      [](Seen& s, const uint8_t* bytes, size_t n) {
        s.lines.Feed(std::string_view(reinterpret_cast<const char*>(bytes), n),
                     [&s](std::string_view line) { OnLine(s, line); });
      },
      [](const Seen& s) {
        return std::make_tuple(s.records, s.trackerRecords, s.tangoPoses, s.lines.DroppedBytes(),
                               s.lines.OverlongLines(), s.last);
      });
  ondrel::fuzz::SeedReaches(size, std::get<1>(seen) + std::get<2>(seen) > 0, "a tracker record or a Tango pose");
  return 0;
}
