#pragma once
// The application's icon, drawn at run time so that no image file has to travel with
// the binary.
#include <QIcon>

namespace ondrel::app {

QIcon AppIcon();

}  // namespace ondrel::app
