#include "app/display_text.h"

#include "dialog/byte_text.h"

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
      line += QChar(static_cast<char16_t>(ByteCharacter(c)));
    }
  }
  return line;
}

QString ModelText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  for (size_t i = 0; i < bytes.size(); ++i)
    text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(ByteCharacter(bytes[i])));
  return text;
}

std::string ModelBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (const QChar c : text) bytes += c.unicode() <= 0xff ? static_cast<char>(c.unicode()) : '?';
  return bytes;
}

}  // namespace ondrel::app
