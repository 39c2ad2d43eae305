// Writes the application's icon as PNG files for the hicolor icon theme:
// icon_png DIR NAME SIZE... writes DIR/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icon_png DIR NAME SIZE...\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    const QString folder = QString("%1/%2x%2/apps").arg(root).arg(size);
    const QString path = folder + "/" + name + ".png";
    if (size <= 0 || !QDir().mkpath(folder) || !ondrel::app::AppIconImage(size).save(path, "PNG")) {
      std::fprintf(stderr, "icon_png: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
