#pragma once
// Tracker records from values, token by token: what a tracker sends, for tests and generators.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"

namespace ondrel {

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

// A value as a record carries it: enough digits to read back the same double.
inline std::string RecordNumber(double value) { return Format("%.9g", value); }

inline std::string EncodeTracker(const TrackerPose& pose) {
  std::vector<std::string> tokens = {pose.tag,
                                     pose.version,
                                     pose.source,
                                     pose.dataType,
                                     pose.units,
                                     pose.axes,
                                     pose.rotations,
                                     Format("%d", pose.mode),
                                     Format("%d", pose.frameCount),
                                     pose.timeStamp};
  const bool withSection =
      !pose.section.empty() || pose.extraCount.has_value() || std::strtof(pose.version.c_str(), nullptr) >= 1.2f;
  if (withSection) {
    tokens.push_back(Format("%d", pose.extraCount.value_or(static_cast<int>(pose.section.size()))));
    tokens.insert(tokens.end(), pose.section.begin(), pose.section.end());
  }
  tokens.push_back(Format("%d", pose.dataCount.value_or(static_cast<int>(pose.values.size()))));
  for (double value : pose.values) tokens.push_back(RecordNumber(value));
  std::string text;
  for (const std::string& token : tokens) {
    if (!text.empty()) text += pose.separator;
    text += token;
  }
  return text;
}

}  // namespace ondrel
