#pragma once
// How received bytes read on screen: every byte is one 8-bit character, and control
// characters show as their visible symbols, so a line feed inside a chunk neither
// splits a list line nor vanishes.
#include <QString>
#include <string_view>

namespace ondrel::app {

QString DisplayLine(std::string_view bytes);

}  // namespace ondrel::app
