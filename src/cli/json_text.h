#pragma once
#include <string>
#include <string_view>

namespace ondrel::cli {

// A JSON string literal (quotes included) for any bytes: control characters become
// \u00XX, and a byte that does not start a well-formed UTF-8 sequence becomes \u00XX
// (read as Latin-1), so the line is valid JSON whatever a device sent.
std::string JsonString(std::string_view bytes);

// The same for the readable output, with the familiar \n, \r and \t.
std::string ReadableString(std::string_view bytes);

}  // namespace ondrel::cli
