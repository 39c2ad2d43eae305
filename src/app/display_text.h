#pragma once
// How received bytes read in a list: every byte is one 8-bit character. A chunk is
// one line, so its carriage returns and line feeds end nothing and show as nothing
// (a terminal shows "Hello World\n" as Hello World; the hex page's byte separators
// vanish); a tab shows as a space, and every other control character as \xHH, since
// fonts have no glyph for it.
#include <QString>
#include <string_view>

namespace ondrel::app {

QString DisplayLine(std::string_view bytes);

}  // namespace ondrel::app
