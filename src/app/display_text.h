#pragma once
// How received bytes read in a list: every byte is one 8-bit character. A chunk is
// one line, so its carriage returns and line feeds end nothing and show as nothing
// (a terminal shows "Hello World\n" as Hello World; the hex page's byte separators
// vanish); a tab shows as a space, and every other control character as \xHH, since
// fonts have no glyph for it.
#include <QString>
#include <string>
#include <string_view>

namespace ondrel::app {

QString DisplayLine(std::string_view bytes);

// Model text as Qt text under the one byte rule (dialog/byte_text.h): each byte one
// character, its code point the byte's value.
QString ModelText(std::string_view bytes);
// What the user typed, back into bytes: each character up to U+00FF is its byte;
// a character beyond that has no byte and becomes '?'.
std::string ModelBytes(const QString& text);

}  // namespace ondrel::app
