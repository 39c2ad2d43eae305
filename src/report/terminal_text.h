#pragma once
// Text for a terminal from bytes that may come from a peer or a user (error lines, the
// trace): a terminal acts on control characters, C0 (ESC starts a sequence), DEL and C1
// (0x9B alone, or U+009B in UTF-8, is CSI), so none may pass. Well-formed UTF-8
// characters from U+00A0 up (a file's name) pass as they are; every control character
// and every byte that is not part of such a character becomes \xHH. The result is
// valid UTF-8 on one line.
#include <string>
#include <string_view>

namespace ondrel {

std::string TerminalSafe(std::string_view bytes);

}  // namespace ondrel
