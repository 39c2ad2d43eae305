/*
 * Builds the text stamp put before each list line: the local time of day to the millisecond, then
 * the signed gap since the previous line, then two spaces.
 */
#include "app/line_stamp.h"

#include <QDateTime>

namespace ondrel::app {
namespace {

constexpr int kGapWidth = 10;  // "+99999.999" and shorter gaps, right-aligned

}  // namespace

QString GapText(int64_t timeUs, int64_t previousUs) {
  if (previousUs == 0) return QString(kGapWidth, QLatin1Char(' '));
  // Whole milliseconds, rounded towards the earlier one so that 0.9995 s is not 1.000.
  const int64_t gapMs = (timeUs - previousUs) / 1000;
  // Sign and magnitude are formatted apart so that -1500 ms reads "-1.500"; splitting a negative
  // count directly would give -1 and -500.
  const int64_t magnitude = gapMs < 0 ? -gapMs : gapMs;
  const QString text = QStringLiteral("%1%2.%3")
                           .arg(gapMs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(magnitude / 1000)
                           .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
  // For example, a gap of 20400 us becomes 20 ms, "+0.020", which is padded on the left to "
  // +0.020".
  return text.rightJustified(kGapWidth, QLatin1Char(' '));
}

QString LineStamp(int64_t timeUs, int64_t previousUs) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(timeUs / 1000);
  return at.toString(QStringLiteral("HH:mm:ss.zzz")) + GapText(timeUs, previousUs) + QStringLiteral("  ");
}

}  // namespace ondrel::app
