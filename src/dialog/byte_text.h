#pragma once
// The one rule for reading the model's texts as characters, in every host: each byte
// is one character whose code point is the byte's value (ISO 8859-1, so 0xE9 reads
// as U+00E9). Devices send bytes, not UTF-8; read this way no byte is lost or merged
// with its neighbours, a cut after n bytes is a cut after n characters, and two
// different byte strings never read the same.
#include <string>
#include <string_view>

namespace ondrel {

constexpr char32_t ByteCharacter(char byte) { return static_cast<unsigned char>(byte); }

// Appends the character of one byte, encoded as UTF-8 (one or two bytes).
void AppendByteCharacterUtf8(std::string& out, char byte);

// The characters of bytes, encoded as UTF-8: for terminals and UTF-8 text files.
std::string ByteTextToUtf8(std::string_view bytes);

}  // namespace ondrel
