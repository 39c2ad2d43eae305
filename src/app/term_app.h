#pragma once
// The application: reads the command line, makes sure there is a screen to show the
// window on, runs the main window until it closes, or renders every page to files.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "core/settings.h"

namespace ondrel::app {

struct CommandLine {
  QStringList serialDevices;            // --port DEVICE, in the order given
  QString screenshotDir;                // --screenshots DIR
  std::optional<AtemDcAddress> atemDc;  // --atem-dc IPV4[:PORT], stored in the settings
  std::optional<bool> serialReconnect;  // --serial-reconnect on|off, stored in the settings
  std::optional<VtrFrameRate> vtrRate;  // --vtr-rate 24|25|29.97df|30, stored in the settings
  bool resetSettings = false;           // --reset-settings: forget the remembered link, tab and window
  bool help = false;
  bool version = false;
  QString error;  // set when the arguments cannot be used: one line
};

// arguments as main() has them, the program's name first.
CommandLine ParseCommandLine(const QStringList& arguments);
// What --help prints.
QString UsageText();

// Empty when a window can be shown; otherwise the one line that says how to run the
// program. Reads DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
std::string MissingDisplayMessage();

class CTermApp {
 public:
  // The program: returns its exit status.
  static int Main(int argc, char** argv);
};

}  // namespace ondrel::app
