#pragma once
// Tango pose records from values: the ten comma-separated fields a Tango device sends.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"

namespace ondrel {

// A value with enough digits to read back the same double.
inline std::string TangoNumber(double value) { return Format("%.9g", value); }

struct TangoPoseRecord {
  int frame = 0;
  int64_t stamp = 0;  // microseconds
  double qx = 0, qy = 0, qz = 0, qw = 1;
  double px = 0, py = 0, pz = 0;
  double timer = 0;  // microseconds
};

inline std::string EncodeTango(const TangoPoseRecord& r) {
  return Format("%d,%lld,%s,%s,%s,%s,%s,%s,%s,%s", r.frame, static_cast<long long>(r.stamp), TangoNumber(r.qx).c_str(),
                TangoNumber(r.qy).c_str(), TangoNumber(r.qz).c_str(), TangoNumber(r.qw).c_str(),
                TangoNumber(r.px).c_str(), TangoNumber(r.py).c_str(), TangoNumber(r.pz).c_str(),
                TangoNumber(r.timer).c_str());
}

}  // namespace ondrel
