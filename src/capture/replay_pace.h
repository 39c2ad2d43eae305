#pragma once
// How fast a capture is replayed: at the recorded pace times a factor, or as fast
// as the receiver takes it.
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

struct ReplayPace {
  double factor = 1.0;  // 2: twice as fast as recorded
  bool asFastAsPossible = false;
};

// "1", "4", "0.5" (a factor from 0.01 to 1000) or "max".
std::optional<ReplayPace> ParseReplayPace(std::string_view text);
// "x1", "x4", "x0.5" or "max".
std::string PaceText(const ReplayPace& pace);

}  // namespace ondrel
