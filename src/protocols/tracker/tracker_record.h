#pragma once
// Tracker record: one text record, tokens split at space , ? ; : ! = LF TAB and the
// double quote (a carriage return stays inside its token):
//
//   TAG VERSION SOURCE DATATYPE UNITS AXES ROTATIONS MODE FRAMECOUNT TIMESTAMP
//   version >= 1.2 only:  N [MODE [PROPORTIONAL [FOCUS [ZOOM [EXTRA ... (N - 4 of them)]]]]]
//   M VALUE_1 ... VALUE_M            (M above 9 reads 9 values, M below 0 reads none)
//
// The tag is not checked. Keywords are looked up in the tables below (an absent or
// unknown keyword gives 0); integers read as atoi, decimals as atof. A negative N reads
// every remaining token as an extra input value.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "geometry/keyword.h"

namespace ondrel {

enum TrackerDataType { kCarts = 0, kEulers = 1, kThreeNode = 2, kQuat = 3, kEuler3Node = 4 };

inline constexpr KeywordEntry kTrackerDataTypes[] = {
    {kCarts, "Carts"}, {kEulers, "Eulers"}, {kThreeNode, "3Node"}, {kQuat, "Quat"}, {kEuler3Node, "Euler3Node"}};
inline constexpr KeywordEntry kTrackerUnits[] = {{0, "Metres"}, {1, "CM"}, {2, "MM"}, {3, "Inches"}, {4, "Feet"}};
inline constexpr KeywordEntry kTrackerAxes[] = {{0, "XYZ"}, {0, "TAVO"}, {1, "-Z-XY"}, {2, "-ZXY"}};
inline constexpr KeywordEntry kTrackerRotations[] = {{0, "PTR"}, {1, "PRT"}};
// Metres per unit, by unit code.
inline constexpr std::array<float, 5> kTrackerUnitScale = {1.0f, 0.01f, 0.001f, 0.0254f, 0.3048f};

inline constexpr std::string_view kTrackerDelimiters = " ,?;:!=\n\t\"";
inline constexpr float kTrackerMinVersion = 1.1f;
inline constexpr float kTrackerExtraSectionVersion = 1.2f;
inline constexpr int kTrackerMaxValues = 9;
inline constexpr int kTrackerMaxExtra = 8;

// Views into the parsed text: valid while it is.
struct TrackerRecord {
  std::string_view text;

  std::optional<std::string_view> versionText;  // absent: the chunk held no record
  float version = 0;

  // Tokens 3 to 10 as received, each absent when the record ended before it.
  std::optional<std::string_view> sourceText, dataTypeText, unitsText, axesText, rotationsText, modeText,
      frameCountText, timeStampText;
  int dataType = 0, units = 0, axesMode = 0, rotations = 0, mode = 0, frameCount = 0;
  double timeStamp = 0;

  // The extra-input section, read for versions 1.2 and above.
  bool hasExtraSection = false;
  int16_t extraCount = 0;
  // Read when the count reaches them; absent within the count: the record ended.
  bool readsSectionMode = false, readsProportional = false, readsFocus = false, readsZoom = false;
  std::optional<std::string_view> sectionModeText, proportionalText, focusText, zoomText;
  int sectionMode = 0;
  float proportional = 1.0f, focus = 0, zoom = 0;
  std::array<int16_t, kTrackerMaxExtra> extra{};
  int extraStored = 0;        // extra[0 .. extraStored - 1] were read
  bool extraMissing = false;  // the record ended before the announced extra values

  int dataCount = 0;  // 0 .. 9
  int valuesRead = 0;
  std::array<float, kTrackerMaxValues> values{};  // values[0 .. valuesRead - 1] were read

  bool Incomplete() const { return valuesRead < dataCount; }
};

TrackerRecord ParseTrackerRecord(std::string_view text);

}  // namespace ondrel
