#pragma once
// Angles against their history: unwrapping a new angle towards the previous one, and
// pan, tilt and roll from three points (eye, target, up point).
#include "geometry/geometry.h"

namespace ondrel {

class Reporter;

enum class UnwrapOutcome {
  kWithin,     // already within the limit of the previous angle, or brought there
  kGaveUp,     // 50 turns were not enough; the angle after them is returned
  kNotFinite,  // the angle or the previous one is NaN or infinite: returned unchanged
};

struct UnwrappedAngle {
  float angle = 0;
  UnwrapOutcome outcome = UnwrapOutcome::kWithin;
};

// Adds or subtracts whole turns until |last - angle| <= limit, at most 50 turns.
UnwrappedAngle UnwrapAngle(float angle, float last, float limit);

// The previous pan and roll. One object for the whole program, shared by every page
// that shows pan, tilt and roll, so a pose shown on one page is the reference for the
// next pose on any of them.
struct AngleHistory {
  float lastPan = 0;
  float lastRoll = 0;
};

struct PanTiltRoll {
  float pan = 0, tilt = 0, roll = 0;
};

// The inverse of RotateByAngles: for a target along eye + RotateByAngles((1,0,0), p, t, r)
// and an up point eye + RotateByAngles((0,0,1), p, t, r), |t| < pi/2, gives (p, t, r)
// when the history is near. A pan more than pi/2 from the previous one is taken over
// the top (pan +- pi, tilt -pi - tilt). Updates history; traces an unwrap that gave up
// when report is given.
PanTiltRoll PanTiltRollFromPoints(AngleHistory& history, const Point3& eye, const Point3& target, const Point3& up,
                                  Reporter* report = nullptr);

}  // namespace ondrel
