#include "protocols/tracker/tracker_state.h"

#include <cmath>

#include "core/ignore_case.h"
#include "report/reporter.h"

namespace ondrel {
namespace {

bool IsRealsense(const std::string& source) { return StartsWithIgnoringCase(source, "Realsense"); }

}  // namespace

TrackerUpdate TrackerState::Apply(const TrackerRecord& record, AngleHistory& history, Reporter* report) {
  TrackerUpdate update;
  version = record.version;
  if (version < kTrackerMinVersion) {
    if (report) report->TracePrintf("Ignoring track information it is version %4.3f\n", version);
    update.ignored = true;
    return update;
  }
  if (record.sourceText) source = std::string(record.sourceText->substr(0, kTrackerSourceChars));
  dataType = record.dataType;
  units = record.units;
  axesMode = record.axesMode;
  rotations = record.rotations;
  mode = record.mode;
  frameCount = record.frameCount;
  timeStamp = record.timeStamp;
  if (record.hasExtraSection) {
    if (record.readsSectionMode) mode = record.sectionMode;
    if (record.readsProportional) proportional = record.proportional;
    if (record.readsFocus) focus = record.focus;
    if (record.readsZoom) zoom = record.zoom;
    for (int i = 0; i < record.extraStored; ++i) extra[static_cast<size_t>(i)] = record.extra[static_cast<size_t>(i)];
    if (record.extraMissing && report) {
      report->TracePrintf("Error processing expected extra input value beyond fZoomDemand\n");
    }
  }
  dataCount = record.dataCount;
  for (int i = 0; i < record.dataCount; ++i) {
    values[static_cast<size_t>(i)] = i < record.valuesRead ? record.values[static_cast<size_t>(i)] : 0.0f;
  }
  if (record.Incomplete() && report) {
    report->TracePrintf("Tracker Only got %d data values, expected %d\n%s", record.valuesRead, record.dataCount,
                        std::string(record.text.substr(0, 256)).c_str());
  }

  const bool reset = dataType == kQuat && values[3] == 1.0f && values[0] == 0.0f;
  if (!record.Incomplete() && !reset) {
    ComputePose();
    update.recomputed = true;
  }

  if (dataType == kEulers || dataType == kEuler3Node) {
    if (update.recomputed) update.angles = {eulerAngles.x, eulerAngles.y, eulerAngles.z};
  } else {
    update.angles = PanTiltRollFromPoints(history, position, target, upPoint, report);
  }

  for (size_t i = 0; i < update.buttonChanged.size(); ++i) update.buttonChanged[i] = extra[i] != previousExtra[i];
  previousExtra = extra;
  return update;
}

void TrackerState::ComputePose() {
  const float scale = kTrackerUnitScale[static_cast<size_t>(units)];
  const bool realsense = IsRealsense(source);
  // Where the line of sight and the up direction lie in the tracker's own frame.
  const Point3 targetOffset = realsense ? Point3{0, 0, -3} : Point3{0, 3, 0};
  const Point3 upOffset = realsense ? Point3{0, 1, 0} : Point3{0, 0, -1};
  const auto& v = values;

  position = Point3{v[0], v[1], v[2]} * scale;
  float roll = 0;
  switch (dataType) {
    case kCarts:
      target = Point3{v[3], v[4], v[5]} * scale;
      roll = v[6] * kDegToRad;
      break;
    case kEulers:
    case kEuler3Node:
      eulerAngles = Point3{v[3], v[4], v[5]} * kDegToRad;
      target = RotatePointByAngles(eulerAngles, targetOffset) + position;
      upPoint = RotatePointByAngles(eulerAngles, upOffset) + position;
      break;
    case kThreeNode:
      // Three nodes fill the nine values: eye, target, then the up point.
      target = Point3{v[3], v[4], v[5]} * scale;
      upPoint = Point3{v[6], v[7], v[8]} * scale;
      break;
    case kQuat:
      orientation = Quaternion{v[3], v[4], v[5], v[6]};
      target = RotateByQuaternion(orientation, targetOffset) + position;
      upPoint = RotateByQuaternion(orientation, upOffset) + position;
      break;
    default: break;
  }
  ShuffleAxes(position, axesMode);
  ShuffleAxes(target, axesMode);
  ShuffleAxes(upPoint, axesMode);

  // Carts records carry a roll rather than an up point: derive it in the program's axes
  // (whatever the tracker's axes were). Eulers derive it there too when unshuffled.
  if (dataType == kCarts || (dataType == kEulers && axesMode == 0)) {
    float pan = eulerAngles.x, tilt = eulerAngles.y;
    if (dataType == kCarts) {
      const float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
      pan = std::atan2(dy, dx);
      tilt = std::atan2(dz, std::sqrt(dx * dx + dy * dy));
    } else {
      roll = eulerAngles.z;
    }
    Point3 up{0, 0, 1};
    RotateByAngles(up, pan, tilt, roll);
    upPoint = position + up;
  }
}

}  // namespace ondrel
