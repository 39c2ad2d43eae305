#pragma once
#include <string>
#include <string_view>

namespace ondrel::cli {

// A JSON string literal (quotes included) for any bytes, each byte its own character
// (dialog/byte_text.h): control characters and every byte from 0x80 up become \u00XX,
// so the line is ASCII and valid JSON whatever a device sent.
std::string JsonString(std::string_view bytes);

// The same for the readable output, with the familiar \n, \r and \t, and the
// characters from U+00A0 up written as UTF-8 (the C1 controls below stay escapes).
std::string ReadableString(std::string_view bytes);

// The same, appended to out.
void AppendJsonString(std::string& out, std::string_view bytes);
// The JSON form with \n, \r and \t for those three: the same string to a JSON
// reader, in a third of the bytes for a line full of line ends.
void AppendCompactJsonString(std::string& out, std::string_view bytes);
void AppendReadableString(std::string& out, std::string_view bytes);
// The readable form without the quotes: a control's name, which a page may set.
void AppendReadableText(std::string& out, std::string_view bytes);

}  // namespace ondrel::cli
