#pragma once
// Hand-wheel records as a wheel box sends them (for tests and generators).
#include <cstddef>
#include <string>

#include "core/format.h"
#include "protocols/wheels/wheel_decoder.h"

namespace ondrel {

// "<marker><sequence> <v1> ... <vN>" with the record's values; a float round-trips
// through "%.9g". The next record's marker ends it; nothing follows the last value.
inline std::string EncodeWheelRecord(const WheelRecord& record, char marker = 'X') {
  std::string text = Format("%c%d", marker, record.sequence);
  for (size_t i = 0; i < record.valueCount && i < WheelRecord::kValueCount; ++i) {
    text += Format(" %.9g", static_cast<double>(record.values[i]));
  }
  return text;
}

}  // namespace ondrel
