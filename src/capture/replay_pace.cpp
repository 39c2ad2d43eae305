#include "capture/replay_pace.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"

namespace ondrel {

std::optional<ReplayPace> ParseReplayPace(std::string_view text) {
  ReplayPace pace;
  if (text == "max") {
    pace.asFastAsPossible = true;
    return pace;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double factor = std::strtod(copy.c_str(), &end);
  // Digits first: no sign, space, "inf" or "nan".
  if (copy.empty() || copy[0] < '0' || copy[0] > '9' || end == nullptr || *end != '\0' || !std::isfinite(factor) || factor < 0.01 || factor > 1000) {
    return std::nullopt;
  }
  pace.factor = factor;
  return pace;
}

std::string PaceText(const ReplayPace& pace) {
  if (pace.asFastAsPossible) return "max";
  return Format("x%g", pace.factor);
}

}  // namespace ondrel
