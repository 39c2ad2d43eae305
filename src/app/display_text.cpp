#include "app/display_text.h"

namespace ondrel::app {

QString DisplayLine(std::string_view bytes) {
  QString line;
  line.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      line += QChar(static_cast<char16_t>(0x2400 + byte));  // the Control Pictures block
    } else if (byte == 0x7f) {
      line += QChar(static_cast<char16_t>(0x2421));
    } else {
      line += QChar(static_cast<char16_t>(byte));  // Latin-1: one character per byte
    }
  }
  return line;
}

}  // namespace ondrel::app
