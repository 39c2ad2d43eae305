#include "app/display_text.h"

namespace ondrel::app {

QString DisplayLine(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  QString line;
  line.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n') continue;
    if (byte == '\t') {
      line += QChar(' ');
    } else if (byte < 0x20 || byte == 0x7f) {
      line += QLatin1String("\\x");
      line += QChar(kDigits[byte >> 4]);
      line += QChar(kDigits[byte & 15]);
    } else {
      line += QChar(static_cast<char16_t>(byte));  // Latin-1: one character per byte
    }
  }
  return line;
}

}  // namespace ondrel::app
