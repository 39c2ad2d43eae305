#include "app/term_app.h"

#include <QApplication>
#include <QList>
#include <QMessageLogContext>
#include <cstdio>
#include <cstdlib>

#include "app/app_icon.h"
#include "app/app_settings.h"
#include "app/term_dlg.h"

namespace ondrel::app {
namespace {

constexpr const char* kUsage =
    "usage: ondrel [--port DEVICE]... [--atem-dc IPV4[:PORT]] [--serial-reconnect on|off]\n"
    "             [--vtr-rate 24|25|29.97df|30] [--screenshots DIR]\n"
    "  --port DEVICE          list a serial device (for example /dev/ttyUSB0) beside the ones found\n"
    "  --atem-dc IPV4[:PORT]  the ATEM page's DC link address (port 8898 if left out); remembered\n"
    "  --serial-reconnect on|off  reopen a serial device that went away when it is back (on); remembered\n"
    "  --vtr-rate 24|25|29.97df|30  the VTR emulator's frame rate (25); remembered\n"
    "  --screenshots DIR      save every page as DIR/NN-label.png and exit\n";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

QtMessageHandler g_previousHandler = nullptr;
struct HeldMessage {
  QtMsgType type;
  QString category;
  QString text;
};
QList<HeldMessage> g_heldMessages;

// While the toolkit starts, its messages are held back: when it cannot reach the
// display it was told to use it aborts, and the user gets one line saying how to run
// the program instead of a toolkit's log and a core dump.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const QString reason = g_heldMessages.isEmpty() ? message.section('\n', 0, 0) : g_heldMessages.first().text;
    std::fprintf(stderr,
                 "ondrel: cannot open the window (%s); run it in a desktop session, with "
                 "QT_QPA_PLATFORM=offscreen, or use ondrel-cli\n",
                 qPrintable(reason));
    std::_Exit(1);
  }
  g_heldMessages.push_back({type, QString::fromLatin1(context.category ? context.category : ""), message});
}

// The toolkit started: what it said meanwhile goes out as usual.
void ReleaseStartupMessages() {
  qInstallMessageHandler(g_previousHandler);
  for (const HeldMessage& held : g_heldMessages) {
    const QByteArray category = held.category.toLatin1();
    const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
    qt_message_output(held.type, context, held.text);
  }
  g_heldMessages.clear();
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool takesValue = argument == "--port" || argument == "--screenshots" || argument == "--atem-dc" ||
                            argument == "--serial-reconnect" || argument == "--vtr-rate";
    if (takesValue && i + 1 >= arguments.size()) {
      line.error = QString("%1 needs a value").arg(argument);
      return line;
    }
    if (argument == "--port") {
      line.serialDevices << arguments[++i];
    } else if (argument == "--atem-dc") {
      line.atemDc = ParseAtemDcAddress(arguments[++i].toStdString());
      if (!line.atemDc) {
        line.error = "--atem-dc needs IPV4[:PORT], for example 192.168.1.20 or 192.168.1.20:8898";
        return line;
      }
    } else if (argument == "--serial-reconnect") {
      const QString state = arguments[++i];
      if (state != "on" && state != "off") {
        line.error = "--serial-reconnect must be on or off";
        return line;
      }
      line.serialReconnect = state == "on";
    } else if (argument == "--vtr-rate") {
      line.vtrRate = ParseVtrFrameRate(arguments[++i].toStdString());
      if (!line.vtrRate) {
        line.error = "--vtr-rate must be 24, 25, 29.97df or 30";
        return line;
      }
    } else if (argument == "--screenshots") {
      line.screenshotDir = arguments[++i];
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else {
      line.error = QString("unknown argument %1").arg(argument);
      return line;
    }
  }
  return line;
}

std::string MissingDisplayMessage() {
#if defined(__linux__) || defined(__FreeBSD__)
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
  return "ondrel: no display found; run it in a desktop session, with QT_QPA_PLATFORM=offscreen, or use ondrel-cli";
#else
  return {};
#endif
}

int CTermApp::Main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "ondrel: %s\n%s", qPrintable(line.error), kUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Pictures of the pages need no screen.
  if (!line.screenshotDir.isEmpty() && !MissingDisplayMessage().empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (const std::string problem = MissingDisplayMessage(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  g_previousHandler = qInstallMessageHandler(StartupMessageHandler);
  QApplication application(argc, argv);
  ReleaseStartupMessages();
  QApplication::setOrganizationName("Ondrel");
  QApplication::setApplicationName("Ondrel");
  QApplication::setApplicationVersion("2.5");
  QApplication::setWindowIcon(AppIcon());

  QSettings store;
  if (line.atemDc || line.serialReconnect || line.vtrRate) {
    Settings changed = LoadSettings(store);
    if (line.atemDc) {
      changed.atemDcIp = line.atemDc->ip;
      changed.atemDcPort = line.atemDc->port;
    }
    if (line.serialReconnect) changed.serialReconnect = *line.serialReconnect;
    if (line.vtrRate) changed.vtrRate = *line.vtrRate;
    StoreSettings(store, changed);
  }

  CTermDlg window;
  window.Dialog().SetAppSettings(LoadSettings(store));
  for (const QString& device : line.serialDevices) window.Dialog().AddSerialDevice(device.toStdString());
  window.OnInitDialog();

  if (!line.screenshotDir.isEmpty()) {
    window.show();
    QApplication::processEvents();
    QString error;
    const int written = window.RenderScreenshots(line.screenshotDir, &error);
    std::printf("%d screenshots in %s\n", written, qPrintable(line.screenshotDir));
    if (!error.isEmpty()) std::fprintf(stderr, "ondrel: %s\n", qPrintable(error));
    window.Dialog().OnCancel();
    return error.isEmpty() ? 0 : 1;
  }
  // The dialog is the program: when it closes, the program ends.
  window.exec();
  return 0;
}

}  // namespace ondrel::app
