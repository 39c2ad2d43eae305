#pragma once
// Tracker and Tango records from poses, so tests read as poses rather than strings.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"

namespace ondrel::test {

// A tracker record; the section (versions 1.2 and above) and the values as text.
struct TrackerPose {
  std::string tag = "TRK";
  std::string version = "1.2";
  std::string source = "Realsense";
  std::string dataType = "Quat";
  std::string units = "Metres";
  std::string axes = "XYZ";
  std::string rotations = "PTR";
  int mode = 0;
  int frameCount = 100;
  std::string timeStamp = "12.5";
  // Mode, proportional, focus, zoom, then extra input values; the count written is
  // their number unless extraCount says otherwise. Left out below version 1.2.
  std::vector<std::string> section;
  std::optional<int> extraCount;
  std::vector<double> values;
  std::optional<int> dataCount;  // the number of values unless set
  std::string separator = " ";
};

inline std::string Number(double value) { return Format("%.9g", value); }

inline std::string EncodeTracker(const TrackerPose& pose) {
  std::vector<std::string> tokens = {pose.tag,         pose.version,       pose.source,
                                     pose.dataType,    pose.units,         pose.axes,
                                     pose.rotations,   Format("%d", pose.mode), Format("%d", pose.frameCount),
                                     pose.timeStamp};
  const bool withSection = !pose.section.empty() || pose.extraCount.has_value() || std::strtof(pose.version.c_str(), nullptr) >= 1.2f;
  if (withSection) {
    tokens.push_back(Format("%d", pose.extraCount.value_or(static_cast<int>(pose.section.size()))));
    tokens.insert(tokens.end(), pose.section.begin(), pose.section.end());
  }
  tokens.push_back(Format("%d", pose.dataCount.value_or(static_cast<int>(pose.values.size()))));
  for (double value : pose.values) tokens.push_back(Number(value));
  std::string text;
  for (const std::string& token : tokens) {
    if (!text.empty()) text += pose.separator;
    text += token;
  }
  return text;
}

struct TangoPoseRecord {
  int frame = 0;
  int64_t stamp = 0;  // microseconds
  double qx = 0, qy = 0, qz = 0, qw = 1;
  double px = 0, py = 0, pz = 0;
  double timer = 0;  // microseconds
};

inline std::string EncodeTango(const TangoPoseRecord& r) {
  return Format("%d,%lld,%s,%s,%s,%s,%s,%s,%s,%s", r.frame, static_cast<long long>(r.stamp), Number(r.qx).c_str(),
                Number(r.qy).c_str(), Number(r.qz).c_str(), Number(r.qw).c_str(), Number(r.px).c_str(),
                Number(r.py).c_str(), Number(r.pz).c_str(), Number(r.timer).c_str());
}

}  // namespace ondrel::test
