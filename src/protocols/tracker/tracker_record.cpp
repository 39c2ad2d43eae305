#include "protocols/tracker/tracker_record.h"

#include "core/numbers.h"
#include "core/tokenizer.h"

namespace ondrel {
namespace {

float ReadFloat(std::string_view token) { return ToFloat32(LeadingDouble(token)); }

}  // namespace

TrackerRecord ParseTrackerRecord(std::string_view text) {
  TrackerRecord record;
  record.text = text;
  Tokenizer tokens(text, kTrackerDelimiters);
  std::string_view token;
  if (!tokens.Next(token)) return record;  // the tag
  if (!tokens.Next(token)) return record;
  record.versionText = token;
  record.version = ReadFloat(token);

  // The header: each absent token keeps its default.
  auto next = [&]() -> std::optional<std::string_view> {
    std::string_view t;
    if (tokens.Next(t)) return t;
    return std::nullopt;
  };
  record.sourceText = next();
  record.dataTypeText = next();
  record.unitsText = next();
  record.axesText = next();
  record.rotationsText = next();
  record.modeText = next();
  record.frameCountText = next();
  record.timeStampText = next();
  if (record.dataTypeText) record.dataType = LookupKeyword(*record.dataTypeText, kTrackerDataTypes);
  if (record.unitsText) record.units = LookupKeyword(*record.unitsText, kTrackerUnits);
  if (record.axesText) record.axesMode = LookupKeyword(*record.axesText, kTrackerAxes);
  if (record.rotationsText) record.rotations = LookupKeyword(*record.rotationsText, kTrackerRotations);
  if (record.modeText) record.mode = LeadingInt(*record.modeText);
  if (record.frameCountText) record.frameCount = LeadingInt(*record.frameCountText);
  if (record.timeStampText) record.timeStamp = LeadingDouble(*record.timeStampText);

  if (record.version >= kTrackerExtraSectionVersion) {
    record.hasExtraSection = true;
    if (const auto count = next()) record.extraCount = static_cast<int16_t>(LeadingInt(*count));
    const int n = record.extraCount;
    record.readsSectionMode = n >= 1;
    record.readsProportional = n >= 2;
    record.readsFocus = n >= 3;
    record.readsZoom = n >= 4;
    if (record.readsSectionMode && (record.sectionModeText = next())) {
      record.sectionMode = LeadingInt(*record.sectionModeText);
    }
    if (record.readsProportional && (record.proportionalText = next())) {
      record.proportional = ReadFloat(*record.proportionalText);
    }
    if (record.readsFocus && (record.focusText = next())) record.focus = ReadFloat(*record.focusText);
    if (record.readsZoom && (record.zoomText = next())) record.zoom = ReadFloat(*record.zoomText);
    // N - 4 more; a negative N runs until the record ends. Each read takes a token,
    // so the loop is bounded by the text.
    const int announced = n - 4;
    for (int i = 0; n < 0 || i < announced; ++i) {
      const auto value = next();
      if (!value) {
        record.extraMissing = true;
        break;
      }
      if (i < kTrackerMaxExtra) {
        record.extra[static_cast<size_t>(i)] = static_cast<int16_t>(LeadingInt(*value));
        record.extraStored = i + 1;
      }
    }
  }

  if (const auto count = next()) {
    const int m = LeadingInt(*count);
    record.dataCount = m < 0 ? 0 : (m > kTrackerMaxValues ? kTrackerMaxValues : m);
  }
  for (int i = 0; i < record.dataCount; ++i) {
    const auto value = next();
    if (!value) break;
    record.values[static_cast<size_t>(i)] = ReadFloat(*value);
    record.valuesRead = i + 1;
  }
  return record;
}

}  // namespace ondrel
