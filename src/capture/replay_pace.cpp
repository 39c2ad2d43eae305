#include "capture/replay_pace.h"

#include "core/format.h"
#include "core/numbers.h"

namespace ondrel {

std::optional<ReplayPace> ParseReplayPace(std::string_view text) {
  ReplayPace pace;
  if (text == "max") {
    pace.asFastAsPossible = true;
    return pace;
  }
  if (text == "step") {
    pace.asFastAsPossible = true;
    pace.stepped = true;
    return pace;
  }
  // Digits first: no sign or space.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const std::optional<double> factor = WholeNumber(text);
  if (!factor || *factor < 0.01 || *factor > 1000) return std::nullopt;
  pace.factor = *factor;
  return pace;
}

std::string PaceText(const ReplayPace& pace) {
  if (pace.stepped) return "step";
  if (pace.asFastAsPossible) return "max";
  return Format("x%g", pace.factor);
}

}  // namespace ondrel
