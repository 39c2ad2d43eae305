#pragma once
// The application's icon, drawn in code: the window uses it, and the build writes the
// installed PNG sizes from the same drawing (packaging/icon_png.cpp).
#include <QIcon>
#include <QImage>

namespace ondrel::app {

QIcon AppIcon();
// The icon at size x size pixels, on a transparent background.
QImage AppIconImage(int size);

}  // namespace ondrel::app
