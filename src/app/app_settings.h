#pragma once
// Where the window keeps the program's settings: QSettings under the organisation and
// application name "Ondrel" (on Linux ~/.config/Ondrel/Ondrel.conf).
#include <QSettings>

#include "core/settings.h"

namespace ondrel::app {

// Reads the settings; a missing or unreadable value leaves its default.
Settings LoadSettings(QSettings& store);
void StoreSettings(QSettings& store, const Settings& settings);

// The window's own: whether the ASCII and Hex lists show each line's arrival stamp
// (key "lists/timeStamps"; no key means off).
bool LoadListStamps(QSettings& store);
void StoreListStamps(QSettings& store, bool on);

}  // namespace ondrel::app
