#include "geometry/angles.h"

#include <cmath>

#include "report/reporter.h"

namespace ondrel {
namespace {

constexpr int kMaxTurns = 50;

}  // namespace

UnwrappedAngle UnwrapAngle(float angle, float last, float limit) {
  // NaN or infinity never comes within the limit: stepping would only spin.
  if (!std::isfinite(angle) || !std::isfinite(last)) return {angle, UnwrapOutcome::kNotFinite};
  if (std::fabs(last - angle) <= limit) return {angle, UnwrapOutcome::kWithin};
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    angle = last > angle ? angle + kTwoPi : angle - kTwoPi;
    if (std::fabs(last - angle) <= limit) return {angle, UnwrapOutcome::kWithin};
  }
  return {angle, UnwrapOutcome::kGaveUp};
}

PanTiltRoll PanTiltRollFromPoints(AngleHistory& history, const Point3& eye, const Point3& target, const Point3& up,
                                  Reporter* report) {
  const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
  const float h = std::sqrt(dx * dx + dy * dy);
  float tilt = std::atan2(dz, h);
  float pan = std::atan2(dy, dx);

  const float panIn = pan;
  const UnwrappedAngle unwrappedPan = UnwrapAngle(pan, history.lastPan, kThreePiOverTwo);
  pan = unwrappedPan.angle;
  if (unwrappedPan.outcome == UnwrapOutcome::kGaveUp && report != nullptr) {
    report->TracePrintf("Large angle loop error - INput %4.3f, last was %4.3f\n", panIn, history.lastPan);
  }
  if (std::fabs(history.lastPan - pan) > kPiOverTwo) {
    // The same line of sight, reached over the top.
    pan = history.lastPan > pan ? pan + kPi : pan - kPi;
    tilt = -kPi - tilt;
  }

  // Bring the line of sight onto +X, then the up point's direction gives the roll.
  const Matrix4 unpan = AnglesToMatrix(-pan, 0, 0);
  const Matrix4 untilt = AnglesToMatrix(0, -tilt, 0);
  const Point3 e = TransformPoint(untilt, TransformPoint(unpan, eye));
  const Point3 u = TransformPoint(untilt, TransformPoint(unpan, up));
  float roll = std::atan2(u.y - e.y, u.z - e.z);

  const UnwrappedAngle nearRoll = UnwrapAngle(roll, history.lastRoll, kPi);
  if (nearRoll.outcome == UnwrapOutcome::kGaveUp && report != nullptr) {
    report->TracePrintf("Largish angle loop error - last was %4.3f\n", history.lastRoll);
  }
  const float rollIn = nearRoll.angle;
  const UnwrappedAngle farRoll = UnwrapAngle(rollIn, history.lastRoll, kThreePiOverTwo);
  if (farRoll.outcome == UnwrapOutcome::kGaveUp && report != nullptr) {
    report->TracePrintf("Large angle loop error - INput %4.3f, last was %4.3f\n", rollIn, history.lastRoll);
  }
  roll = farRoll.angle;

  history.lastPan = pan;
  history.lastRoll = roll;
  return {pan, tilt, roll};
}

}  // namespace ondrel
