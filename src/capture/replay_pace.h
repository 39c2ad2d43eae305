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
  // Round by round as fast as possible, the display shown after every round and the
  // page clock reading the recorded times: the same file gives the same output on
  // any machine at any load (what golden tests and frame-by-frame study need).
  bool stepped = false;
};

// "1", "4", "0.5" (a factor from 0.01 to 1000), "max" or "step".
std::optional<ReplayPace> ParseReplayPace(std::string_view text);
// "x1", "x4", "x0.5", "max" or "step".
std::string PaceText(const ReplayPace& pace);

}  // namespace ondrel
