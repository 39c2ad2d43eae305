#pragma once
// What the tracker has said so far, and the pose it gives: position, target and up
// point in the program's axes (metres), the orientation, and pan, tilt and roll.
// One per program; only records change it.
#include <array>
#include <cstdint>
#include <string>

#include "geometry/angles.h"
#include "geometry/geometry.h"
#include "protocols/tracker/tracker_record.h"

namespace ondrel {

class Reporter;

// What one record did.
struct TrackerUpdate {
  bool ignored = false;                 // below version 1.1: nothing changed but the version
  bool recomputed = false;              // the pose was computed from this record
  PanTiltRoll angles;                   // radians, for display
  std::array<bool, 4> buttonChanged{};  // extra values 1 to 4 differ from the last display
};

class TrackerState {
 public:
  // Applies a parsed record (which must hold a version). history is the program's
  // previous pan and roll; report receives the traces, when given.
  TrackerUpdate Apply(const TrackerRecord& record, AngleHistory& history, Reporter* report);

  float version = 0;
  std::string source;  // first 32 characters
  int dataType = 0, units = 0, axesMode = 0, rotations = 0, mode = 0, frameCount = 0;
  double timeStamp = 0;
  int dataCount = 0;
  float proportional = 1.0f, focus = 0, zoom = 0;
  std::array<float, kTrackerMaxValues> values{};
  std::array<int16_t, kTrackerMaxExtra> extra{};
  std::array<int16_t, kTrackerMaxExtra> previousExtra{};

  Point3 position, target, upPoint;
  Point3 eulerAngles;
  Quaternion orientation;

 private:
  void ComputePose();
};

inline constexpr size_t kTrackerSourceChars = 32;

}  // namespace ondrel
