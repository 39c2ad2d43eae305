#pragma once
// Tango record: ten comma-separated numbers, as scanf reads
// "%d,%d,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf" (white space allowed before a number, each
// comma exactly there; reading stops at the first field that does not match):
//
//   frame, stamp_us, qx, qy, qz, qw, px, py, pz, timer_us
//
// The time stamp is read in 64 bits: a 32-bit microsecond counter passes 2^31 after
// 35.8 minutes. Values beyond 64 bits saturate. Senders keep their stamp in 32 bits,
// signed or not, and let it wrap: while two successive stamps fit in 32 bits their
// difference is taken modulo 2^32 (a wrap is a step forward), otherwise in 64 bits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/angles.h"
#include "geometry/geometry.h"

namespace ondrel {

class Reporter;

inline constexpr int kTangoFields = 10;
inline constexpr int kTangoPoseFields = 9;  // all but the timer

struct TangoRecord {
  int fieldsRead = 0;  // fields before the first that did not match; the rest are 0
  int frame = 0;
  int64_t stamp = 0;  // microseconds
  double qx = 0, qy = 0, qz = 0, qw = 0;
  double px = 0, py = 0, pz = 0;
  double timer = 0;  // microseconds

  bool HasPose() const { return fieldsRead >= kTangoPoseFields; }
};

TangoRecord ParseTangoRecord(std::string_view text);

// The pose in the program's axes and the record rate.
struct TangoPose {
  double seconds = 0;   // since the first record
  float frequency = 0;  // records per second from the last two stamps; 0 for equal stamps
  Quaternion orientation;
  Point3 position, target, up;
  PanTiltRoll angles;
  double timerSeconds = 0;
};

// The rate reference and the pose computation. One per program.
class TangoState {
 public:
  // record must hold its pose (HasPose). relative drops the position, so that only
  // the orientation counts.
  TangoPose Apply(const TangoRecord& record, bool relative, AngleHistory& history, Reporter* report);

  // From one stamp to the next, microseconds: modulo 2^32 when both fit in 32 bits.
  static int64_t StampDifference(int64_t from, int64_t to);

  std::optional<int64_t> firstStamp;  // set by the first record with a pose
  int64_t lastStamp = 0;
  int64_t lastRelative = 0;  // microseconds since the first record, the sum of the differences
};

}  // namespace ondrel
