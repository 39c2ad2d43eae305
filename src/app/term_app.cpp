#include "app/term_app.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QMessageLogContext>
#include <cstdio>
#include <cstdlib>

#include "app/app_icon.h"
#include "app/app_settings.h"
#include "app/app_window.h"
#include "app/window_memory.h"
#include "ondrel_version.h"

namespace ondrel::app {
namespace {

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

// The window's options, for parsing and for --help (and so for its man page).
struct WindowOptions {
  QCommandLineOption port{
      "port", "List a serial DEVICE (for example /dev/ttyUSB0) beside the ones found; repeat for more.", "DEVICE"};
  QCommandLineOption atemDc{
      "atem-dc", "The ATEM page's DC link address, IPV4[:PORT] (port 8898 if left out); remembered.", "IPV4[:PORT]"};
  QCommandLineOption serialReconnect{
      "serial-reconnect", "Reopen a serial device that went away when it is back (on or off, default on); remembered.",
      "on|off"};
  QCommandLineOption vtrRate{
      "vtr-rate", "The VTR emulator's frame rate: 24, 25, 29.97df or 30 (default 25); remembered.", "24|25|29.97df|30"};
  QCommandLineOption screenshots{"screenshots", "Save every page as DIR/NN-label.png and exit (needs no display).",
                                 "DIR"};
  QCommandLineOption resetSettings{"reset-settings",
                                   "Forget the remembered link, tab and window size and place, then start."};
  QCommandLineOption help{QStringList{"h", "help"}, "Show this help and exit."};
  QCommandLineOption version{"version", "Show the version and exit."};

  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(
        "Ondrel: diagnostics for camera motion-control rigs. Opens a serial port, a TCP connection or a UDP "
        "port and shows what arrives, decoded by the protocol of the page on show.");
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({port, atemDc, serialReconnect, vtrRate, screenshots, resetSettings, help, version});
  }
};

}  // namespace

QString UsageText() {
  QCommandLineParser parser;
  WindowOptions options;
  options.AddTo(parser);
  // Without an application object the parser does not know the program's name.
  QString text = parser.helpText();
  text.replace("<executable_name>", "ondrel");
  return text;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  QCommandLineParser parser;
  WindowOptions options;
  options.AddTo(parser);
  if (!parser.parse(arguments)) {
    line.error = parser.errorText();
    return line;
  }
  if (!parser.positionalArguments().isEmpty()) {
    line.error = QString("unexpected argument '%1'").arg(parser.positionalArguments().first());
    return line;
  }
  line.help = parser.isSet(options.help);
  line.version = parser.isSet(options.version);
  line.resetSettings = parser.isSet(options.resetSettings);
  line.serialDevices = parser.values(options.port);
  for (const QString& device : line.serialDevices) {
    if (device.isEmpty()) {
      line.error = "--port needs a device";
      return line;
    }
  }
  if (parser.isSet(options.atemDc)) {
    line.atemDc = ParseAtemDcAddress(parser.value(options.atemDc).toStdString());
    if (!line.atemDc) {
      line.error = "--atem-dc needs IPV4[:PORT], for example 192.168.1.20 or 192.168.1.20:8898";
      return line;
    }
  }
  if (parser.isSet(options.serialReconnect)) {
    const QString state = parser.value(options.serialReconnect);
    if (state != "on" && state != "off") {
      line.error = "--serial-reconnect must be on or off";
      return line;
    }
    line.serialReconnect = state == "on";
  }
  if (parser.isSet(options.vtrRate)) {
    line.vtrRate = ParseVtrFrameRate(parser.value(options.vtrRate).toStdString());
    if (!line.vtrRate) {
      line.error = "--vtr-rate must be 24, 25, 29.97df or 30";
      return line;
    }
  }
  if (parser.isSet(options.screenshots)) {
    line.screenshotDir = parser.value(options.screenshots);
    if (line.screenshotDir.isEmpty()) {
      line.error = "--screenshots needs a directory";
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
    std::fprintf(stderr, "ondrel: %s (ondrel --help lists the options)\n", qPrintable(line.error));
    return 2;
  }
  if (line.help) {
    std::fputs(qPrintable(UsageText()), stdout);
    return 0;
  }
  if (line.version) {
    std::puts("ondrel " ONDREL_VERSION);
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
  QApplication::setApplicationVersion(ONDREL_VERSION);
  QGuiApplication::setDesktopFileName("org.ondrel.Ondrel");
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

  if (line.resetSettings) WindowMemory::Forget(store);

  AppWindow window;
  window.Dialog().SetAppSettings(LoadSettings(store));
  window.SetListStamps(LoadListStamps(store));
  QObject::connect(&window, &AppWindow::ListStampsChanged, &window, [&store](bool on) { StoreListStamps(store, on); });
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
  // The user's window comes back as it was left (the pictures above show it as it
  // first opens, whatever was remembered).
  WindowMemory::Restore(store, window);
  // The dialog is the program: when it closes, the program ends.
  window.exec();
  WindowMemory::Save(store, window);
  return 0;
}

}  // namespace ondrel::app
