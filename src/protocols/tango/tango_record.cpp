#include "protocols/tango/tango_record.h"

#include <climits>
#include <cstdint>

#include "core/numbers.h"
#include "report/reporter.h"

namespace ondrel {
namespace {

// A %d field in 64 bits; used is 0 when the text does not start with a number.
NumberRead<int64_t> ReadInt64(std::string_view text) {
  const LeadingDigits scanned = ScanLeadingDigits(text);
  if (scanned.digits.empty()) return {};
  // Accumulate the magnitude negatively: INT64_MIN has no positive counterpart.
  int64_t value = 0;
  for (char digit : scanned.digits) {
    const int d = digit - '0';
    if (value < (INT64_MIN + d) / 10) {
      value = INT64_MIN;
    } else {
      value = value * 10 - d;
    }
  }
  if (!scanned.negative) value = value == INT64_MIN ? INT64_MAX : -value;
  return {value, static_cast<size_t>(scanned.digits.data() + scanned.digits.size() - text.data())};
}

int64_t SaturatingSubtract(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) return b < 0 ? INT64_MAX : INT64_MIN;
  return result;
}

}  // namespace

TangoRecord ParseTangoRecord(std::string_view text) {
  TangoRecord record;
  size_t pos = 0;
  // Each field after the first needs its comma right where the previous one ended.
  auto field = [&](int index) -> bool {
    if (index > 0) {
      if (pos >= text.size() || text[pos] != ',') return false;
      ++pos;
    }
    return true;
  };
  if (!field(0)) return record;
  const NumberRead<int> frame = ReadInt(text.substr(pos));
  if (frame.used == 0) return record;
  record.frame = frame.value;
  pos += frame.used;
  record.fieldsRead = 1;

  if (!field(1)) return record;
  const NumberRead<int64_t> stamp = ReadInt64(text.substr(pos));
  if (stamp.used == 0) return record;
  record.stamp = stamp.value;
  pos += stamp.used;
  record.fieldsRead = 2;

  double* decimals[] = {&record.qx, &record.qy, &record.qz, &record.qw,
                        &record.px, &record.py, &record.pz, &record.timer};
  for (double* out : decimals) {
    if (!field(record.fieldsRead)) return record;
    const NumberRead<double> value = ReadDouble(text.substr(pos));
    if (value.used == 0) return record;
    *out = value.value;
    pos += value.used;
    ++record.fieldsRead;
  }
  return record;
}

int64_t TangoState::StampDifference(int64_t from, int64_t to) {
  constexpr int64_t kLowest = INT32_MIN;
  constexpr int64_t kHighest = UINT32_MAX;
  const bool fit32 = from >= kLowest && from <= kHighest && to >= kLowest && to <= kHighest;
  if (!fit32) return SaturatingSubtract(to, from);
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

TangoPose TangoState::Apply(const TangoRecord& record, bool relative, AngleHistory& history, Reporter* report) {
  TangoPose pose;
  if (!firstStamp) {
    firstStamp = record.stamp;
    lastStamp = record.stamp;
  }
  const int64_t difference = StampDifference(lastStamp, record.stamp);
  lastStamp = record.stamp;
  int64_t relativeStamp = 0;
  if (__builtin_add_overflow(lastRelative, difference, &relativeStamp)) {
    relativeStamp = difference < 0 ? INT64_MIN : INT64_MAX;
  }
  pose.frequency = difference != 0 ? static_cast<float>(1000000.0 / static_cast<double>(difference)) : 0.0f;
  if (report) {
    report->TracePrintf("Tango rate %4.3f Hz, %lld us since the last record\n", pose.frequency,
                        static_cast<long long>(difference));
  }
  lastRelative = relativeStamp;
  pose.seconds = static_cast<double>(relativeStamp) / 1000000.0;

  Point3 p = relative ? Point3{} : Point3{ToFloat32(record.px), ToFloat32(record.py), ToFloat32(record.pz)};
  const Quaternion q{ToFloat32(record.qw), ToFloat32(record.qx), ToFloat32(record.qy), ToFloat32(record.qz)};
  pose.orientation = q;
  // The device looks along its -Z, 4 units out, with +Y up.
  const Quaternion sight = QuatMultiply(q, QuatMultiply({0, 0, 0, -4}, QuatConjugate(q)));
  const Quaternion upward = QuatMultiply(q, QuatMultiply({0, 0, 1, 0}, QuatConjugate(q)));
  Point3 t = p + Point3{sight.x, sight.y, sight.z};
  Point3 u = p + Point3{upward.x, upward.y, upward.z};
  // The program's axes: the device's (x, y, z) becomes (y, -x, z).
  auto toProgram = [](const Point3& v) { return Point3{v.y, -v.x, v.z}; };
  pose.position = toProgram(p);
  pose.target = toProgram(t);
  pose.up = toProgram(u);
  pose.angles = PanTiltRollFromPoints(history, pose.position, pose.target, pose.up, report);
  pose.timerSeconds = record.timer / 1000000.0;
  return pose;
}

}  // namespace ondrel
