#include "app/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace ondrel::app {

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x1f, 0x4e, 0x79));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  // A camera track with its dolly: the rigs this tool looks after.
  const qreal unit = size / 16.0;
  painter.setBrush(QColor(0xf2, 0xb1, 0x34));
  painter.drawRect(QRectF(2 * unit, 11 * unit, 12 * unit, 1.5 * unit));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(5 * unit, 4 * unit, 6 * unit, 6 * unit), unit, unit);
  painter.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace ondrel::app
