#pragma once
// What the window remembers from one run to the next, in the settings store: the
// last link's settings (serial device, speed, data bits, stop bits, parity; remote
// address and port), the tab on show and the window's size and place. Restoring
// puts the settings back in the link boxes; it opens no link. ondrel-cli never reads
// these: its runs depend on their command line only.
#include <QSettings>

namespace ondrel::app {

class AppWindow;

class WindowMemory {
 public:
  // After the window's OnInitDialog, before it is shown. A value that no longer fits
  // (a device that is gone, an index out of range, an address that does not parse)
  // leaves what the window starts with.
  static void Restore(QSettings& store, AppWindow& window);
  // When the window closes.
  static void Save(QSettings& store, AppWindow& window);
  // --reset-settings: forgets all of the above (the other settings stay).
  static void Forget(QSettings& store);
};

}  // namespace ondrel::app
