// The whole window on the offscreen platform, with real sockets on loopback: what a
// user clicks and types reaches the main dialog, and what arrives reaches the screen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/app_settings.h"
#include "app/app_window.h"
#include "app/line_list.h"
#include "app/my_tab_ctrl.h"
#include "app/term_app.h"
#include "app/window_binder.h"
#include "ondrel_version.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/page_table.h"

using namespace ondrel;
using ondrel::app::AppWindow;

namespace {

constexpr int kWaitMs = 5000;  // for a loopback datagram, ample

// A socket closed on scope exit.
struct Fd {
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port that was free a moment ago: the kernel's choice for a socket bound to 0.
uint16_t PortFromKernel(int type) {
  Fd socket(::socket(AF_INET, type, 0));
  sockaddr_in address = Loopback(0);
  if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  socklen_t length = sizeof address;
  ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool SendDatagram(uint16_t port, const std::string& bytes) {
  Fd socket(::socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in to = Loopback(port);
  return ::sendto(socket.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(bytes.size());
}

// Runs check on every modal box that comes up, then closes it; boxes nobody expected
// are closed too, so a test fails instead of hanging.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> check = {}) : m_check(std::move(check)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == m_handled) return;
      m_handled = modal;
      ++seen;
      if (m_check) m_check(modal);
      if (!m_keepOpen) modal->close();
    });
    m_timer.start(20);
  }
  // Leaves the boxes for the check to close.
  void KeepOpen() { m_keepOpen = true; }
  int seen = 0;

 private:
  std::function<void(QWidget*)> m_check;
  QTimer m_timer;
  QPointer<QWidget> m_handled;
  bool m_keepOpen = false;
};

// The window as the program starts it.
struct Started {
  Started() {
    window.OnInitDialog();
    window.show();
    window.activateWindow();
    // The keyboard filter listens while the window is the active one.
    active = QTest::qWaitForWindowActive(&window);
  }
  ~Started() { window.Dialog().CloseLinks(); }

  QWidget* Main(int id) const { return window.MainBinder().WidgetFor(id); }
  QWidget* OnPage(int id) const { return window.PageBinder() ? window.PageBinder()->WidgetFor(id) : nullptr; }
  app::LineListView* PageList(int id) const { return qobject_cast<app::LineListView*>(OnPage(id)); }
  QString Status() const { return qobject_cast<QLabel*>(Main(MainDialogModel::kIdStatus))->text(); }

  // Types the port as a user would, then presses the button.
  void Open(int buttonId, uint16_t port) {
    auto* edit = qobject_cast<QLineEdit*>(Main(MainDialogModel::kIdRemotePort));
    edit->clear();
    QTest::keyClicks(edit, QString::number(port));
    QTest::mouseClick(Main(buttonId), Qt::LeftButton);
  }
  void SelectTab(const char* label) {
    const PageTableEntry* entry = FindPage(label);
    window.Tabs()->Bar()->setCurrentIndex(entry->tab);
  }

  AppWindow window;
  bool active = false;
};

QStringList Lines(const app::LineListView* list) {
  QStringList lines;
  for (int i = 0; list != nullptr && i < list->count(); ++i) lines << list->LineText(i);
  return lines;
}

}  // namespace

class TermDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void startsOnAsciiAndShowsTheFirstDatagram();
  void switchingPagesShowsAFreshListAndMovesTheReceiver();
  void burstPastTheListLimitLeavesTheNewestLinesInOrder();
  void statusLineShowsTheLatestMessageOnly();
  void boxFromAReceiveEntryHoldsDispatchUntilItCloses();
  void messageBoxesShowCaptionIconAndText();
  void enterPressesNoButton();
  void aboutBoxTexts();
  void cancelEscAndClosingEndTheDialog();
  void stopAllOnOscOutPage();
  void withoutADisplayTheProgramSaysHowToRunIt();
  void commandLine();
  void settingsSurviveTheStore();
  void screenshotsOfEveryTab();
  void screenshotsOnAFullDiskLeaveNoUnfinishedFiles();
};

void TermDlgTest::startsOnAsciiAndShowsTheFirstDatagram() {
  Started s;
  QCOMPARE(s.window.windowTitle(), QString("Ondrel v2.5 - 1 Sept 2025"));
  QCOMPARE(s.window.Tabs()->CurrentTab(), 0);
  QCOMPARE(s.window.Dialog().CurrentPageId(), static_cast<int>(AsciiView::kPageId));
  QVERIFY(s.PageList(AsciiView::kIdList) != nullptr);
  QVERIFY(s.PageList(AsciiView::kIdList)->isVisible());
  QCOMPARE(qobject_cast<QLineEdit*>(s.Main(MainDialogModel::kIdRemotePort))->text(), QString("55535"));
  QCOMPARE(qobject_cast<QLineEdit*>(s.Main(MainDialogModel::kIdRemoteIp))->text(), QString("127.0.0.1"));

  const uint16_t port = PortFromKernel(SOCK_DGRAM);
  QVERIFY(port != 0);
  s.Open(MainDialogModel::kIdOpenUdp, port);
  QCOMPARE(s.window.Dialog().BoundUdpPort(), port);
  QVERIFY(SendDatagram(port, "first"));
  QTRY_COMPARE_WITH_TIMEOUT(Lines(s.PageList(AsciiView::kIdList)), QStringList{"first"}, kWaitMs);
  QCOMPARE(s.window.Tabs()->CurrentTab(), 0);
}

void TermDlgTest::switchingPagesShowsAFreshListAndMovesTheReceiver() {
  Started s;
  const uint16_t port = PortFromKernel(SOCK_DGRAM);
  s.Open(MainDialogModel::kIdOpenUdp, port);
  QVERIFY(SendDatagram(port, "to ascii"));
  QTRY_COMPARE_WITH_TIMEOUT(s.PageList(AsciiView::kIdList)->count(), 1, kWaitMs);

  s.SelectTab("Hexadecimal");
  QCOMPARE(s.window.Dialog().CurrentPageId(), static_cast<int>(HexView::kPageId));
  QVERIFY(s.PageList(AsciiView::kIdList) == nullptr);  // the old page's widgets are gone
  QVERIFY(SendDatagram(port, "AB"));
  QTRY_COMPARE_WITH_TIMEOUT(s.PageList(HexView::kIdList)->count(), 1, kWaitMs);
  QCOMPARE(s.PageList(HexView::kIdList)->LineText(0), QString("41 42 "));

  s.SelectTab("Ascii");
  QCOMPARE(s.window.Dialog().CurrentPageId(), static_cast<int>(AsciiView::kPageId));
  QCOMPARE(s.PageList(AsciiView::kIdList)->count(), 0);
  QVERIFY(SendDatagram(port, "back"));
  QTRY_COMPARE_WITH_TIMEOUT(Lines(s.PageList(AsciiView::kIdList)), QStringList{"back"}, kWaitMs);
}

void TermDlgTest::burstPastTheListLimitLeavesTheNewestLinesInOrder() {
  Started s;
  const uint16_t port = PortFromKernel(SOCK_DGRAM);
  s.Open(MainDialogModel::kIdOpenUdp, port);
  int dispatched = 0;
  s.window.Dialog().SetChunkObserver([&](int, const char*, int, unsigned) { ++dispatched; });
  const int total = static_cast<int>(kMaxListLines) + 150;
  constexpr int kInFlight = 200;  // well inside any socket buffer: none is lost
  Fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in to = Loopback(port);
  QStringList expected;
  for (int i = 0; i < total; ++i) {
    const std::string line = "burst " + std::to_string(i);
    QVERIFY(::sendto(sender.fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
            static_cast<ssize_t>(line.size()));
    if (i >= total - static_cast<int>(kMaxListLines)) expected << QString::fromStdString(line);
    if ((i + 1) % kInFlight == 0 || i + 1 == total) QTRY_COMPARE_WITH_TIMEOUT(dispatched, i + 1, kWaitMs);
  }
  const app::LineListView* list = s.PageList(AsciiView::kIdList);
  QTRY_COMPARE_WITH_TIMEOUT(list->LineText(list->count() - 1), expected.back(), kWaitMs);
  QCOMPARE(Lines(list), expected);
  QCOMPARE(list->currentRow(), list->count() - 1);
  s.window.Dialog().SetChunkObserver({});
}

void TermDlgTest::statusLineShowsTheLatestMessageOnly() {
  Started s;
  QCOMPARE(s.Status(), QString("Status"));
  const uint16_t udpPort = PortFromKernel(SOCK_DGRAM);
  s.Open(MainDialogModel::kIdOpenUdp, udpPort);
  QVERIFY(s.Status().startsWith("Open UDP Port"));

  // Nothing listens on a port the kernel just handed out and took back.
  const uint16_t closedPort = PortFromKernel(SOCK_STREAM);
  QSignalSpy reported(&s.window.Dialog(), &MainDialogModel::StatusReported);
  ModalWatcher boxes;  // a refused connection opens none; if one comes, it fails below
  s.Open(MainDialogModel::kIdOpenTcp, closedPort);
  QCOMPARE(boxes.seen, 0);
  QVERIFY(reported.count() >= 2);  // "Opening TCP Connection", then the failure
  const QString refused = QString::asprintf(
      " TCP Socket - Host 0x7f000001., port %d could not be connected The attempt to connect was forcefully rejected.",
      closedPort);
  QCOMPARE(s.Status(), refused);
  QCOMPARE(s.Main(MainDialogModel::kIdStatus)->toolTip(), refused.trimmed());
}

void TermDlgTest::boxFromAReceiveEntryHoldsDispatchUntilItCloses() {
  Started s;
  const uint16_t port = PortFromKernel(SOCK_DGRAM);
  s.Open(MainDialogModel::kIdOpenUdp, port);
  MainDialogModel& dialog = s.window.Dialog();

  // The first chunk opens a box from inside the dispatch, before the page gets it.
  int chunks = 0;
  dialog.SetChunkObserver([&](int, const char*, int, unsigned) {
    if (++chunks == 1) dialog.Report().MessageBoxPrintf("Stopped at %d\n", 1);
  });
  QString caption, text;
  bool warning = false, pausedWhileUp = false;
  int chunksWhileUp = -1;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    caption = box->windowTitle();
    text = box->text();
    warning = box->icon() == QMessageBox::Warning;
    for (const char* queued : {"two", "three", "four"}) SendDatagram(port, queued);
    // Let the box's event loop run for a few display ticks with the datagrams
    // waiting, then close.
    QTimer::singleShot(8 * MainDialogModel::kNetworkTickMs, box, [&, box] {
      pausedWhileUp = dialog.ReceivePaused();
      chunksWhileUp = chunks;
      box->accept();
    });
  });
  watcher.KeepOpen();

  QVERIFY(SendDatagram(port, "one"));
  QTRY_COMPARE_WITH_TIMEOUT(Lines(s.PageList(AsciiView::kIdList)), (QStringList{"one", "two", "three", "four"}),
                            kWaitMs);
  QCOMPARE(watcher.seen, 1);
  QCOMPARE(caption, QString("Ondrel"));
  QCOMPARE(text, QString("Stopped at 1"));
  QVERIFY(warning);
  QVERIFY(pausedWhileUp);
  QCOMPARE(chunksWhileUp, 1);  // nothing else was read while the box was up
  QVERIFY(!dialog.ReceivePaused());
  dialog.SetChunkObserver({});
}

void TermDlgTest::messageBoxesShowCaptionIconAndText() {
  Started s;
  Reporter& report = s.window.Dialog().Report();
  struct Row {
    const char* name;
    std::function<void()> open;
    QString caption;
    QMessageBox::Icon icon;
    QString text;
  };
  const std::vector<Row> rows = {
      {"MessageBoxPrintf", [&] { report.MessageBoxPrintf("Error Opening port com %d\n", 3); }, "Ondrel",
       QMessageBox::Warning, "Error Opening port com 3"},
      {"ShowLastError", [&] { report.ShowLastError("Could not open port", ENOENT); }, "Could not open port",
       QMessageBox::Information, QString::fromLocal8Bit(strerror(ENOENT))},
  };
  for (const Row& row : rows) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool mainWindowBlocked = false;
    ModalWatcher watcher([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return;
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      mainWindowBlocked = QApplication::activeModalWidget() == box && box->isModal();
    });
    row.open();  // returns when the box has closed
    QVERIFY2(watcher.seen == 1, row.name);
    QCOMPARE(caption, row.caption);
    QCOMPARE(icon, row.icon);
    QVERIFY2(text.startsWith(row.text), qPrintable(text));
    QVERIFY2(mainWindowBlocked, row.name);
  }
}

void TermDlgTest::enterPressesNoButton() {
  Started s;
  int clicks = 0;
  for (QPushButton* button : s.window.findChildren<QPushButton*>()) {
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  }
  const std::vector<QWidget*> focused = {
      s.Main(MainDialogModel::kIdRemotePort), s.Main(MainDialogModel::kIdRemoteIp), s.Main(MainDialogModel::kIdSpeed),
      s.Main(MainDialogModel::kIdOpenTcp),    s.OnPage(AsciiView::kIdClear),        s.window.Tabs()->Bar(),
  };
  for (QWidget* widget : focused) {
    QVERIFY(widget != nullptr);
    widget->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(widget, key);
  }
  QCOMPARE(clicks, 0);
  QVERIFY(s.window.isVisible());
}

void TermDlgTest::aboutBoxTexts() {
  const std::string history =
      "v1.8 Added OSC reader.\n\rv1.9 Added Doggicam protocol reader.\n\rv2.0 Tracker & SpaceMouse protocol reader\n"
      "v2.1 Display 2 local IP addresses\nv2.2 Show FreeD user bits\nv2.3 Add Atem Page\nv2.4 OSC Output\n"
      "v2.5 OSC RunSections\n";
  Started s;
  QString title, version, okText;
  std::string shownHistory;
  bool historyOnScreen = false, versionOnScreen = false;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* about = qobject_cast<app::CAboutDlg*>(modal);
    if (about == nullptr) return;
    title = about->windowTitle();
    version = QString::fromStdString(about->Model().Text(app::CAboutDlg::kIdVersion));
    shownHistory = about->Model().Text(app::CAboutDlg::kIdHistory);
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (label->text().startsWith("v1.8 Added OSC reader.") && label->text().contains("v2.5 OSC RunSections")) {
        historyOnScreen = true;
      }
      if (label->text() == "Ondrel v" ONDREL_VERSION) versionOnScreen = true;
    }
    for (QPushButton* button : about->findChildren<QPushButton*>()) okText = button->text();
  });
  QTest::mouseClick(s.window.AboutButton(), Qt::LeftButton);  // returns when the box has closed
  QCOMPARE(watcher.seen, 1);
  QCOMPARE(title, QString("About Ondrel"));
  QCOMPARE(version, QString("Ondrel v" ONDREL_VERSION));
  QCOMPARE(shownHistory, history);
  QVERIFY(historyOnScreen);
  QVERIFY(versionOnScreen);
  QCOMPARE(okText, QString("OK"));
  QVERIFY(s.window.isVisible());  // closing the box leaves the program running
}

void TermDlgTest::cancelEscAndClosingEndTheDialog() {
  struct Row {
    const char* name;
    std::function<void(Started&)> act;
  };
  const std::vector<Row> rows = {
      {"Cancel button", [](Started& s) { QTest::mouseClick(s.Main(MainDialogModel::kIdCancel), Qt::LeftButton); }},
      {"Esc on a control",
       [](Started& s) {
         QWidget* edit = s.Main(MainDialogModel::kIdRemotePort);
         edit->setFocus();
         QTest::keyClick(edit, Qt::Key_Escape);
       }},
      {"closing the window", [](Started& s) { s.window.close(); }},
  };
  for (const Row& row : rows) {
    Started s;
    QSignalSpy finished(&s.window, &QDialog::finished);
    row.act(s);
    QVERIFY2(finished.count() == 1, row.name);
    QVERIFY2(!s.window.isVisible(), row.name);
  }
}

void TermDlgTest::stopAllOnOscOutPage() {
  Fd receiver(::socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in address = Loopback(7003);
  if (::bind(receiver.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    QSKIP("127.0.0.1:7003 is in use");
  }
  Started s;
  QVERIFY(s.active);
  s.SelectTab("Osc Out");
  QVERIFY(s.window.Dialog().CurrentPage()->SupportsStopAll());

  const std::string stopAll("/mokra/move/all\0,f\0\0\0\0\0\0", 24);
  auto received = [&]() -> std::string {
    char buffer[256];
    timeval wait{5, 0};
    ::setsockopt(receiver.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const ssize_t n = ::recv(receiver.fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  };
  struct Row {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Row> rows = {
      {"Space on the tabs",
       [&] {
         s.window.Tabs()->Bar()->setFocus();
         QTest::keyClick(s.window.Tabs()->Bar(), Qt::Key_Space);
       }},
      {"grave accent",
       [&] {
         s.window.Tabs()->Bar()->setFocus();
         QTest::keyClick(s.window.Tabs()->Bar(), Qt::Key_QuoteLeft);
       }},
      {"middle click on the status line",
       [&] { QTest::mouseClick(s.Main(MainDialogModel::kIdStatus), Qt::MiddleButton); }},
  };
  auto nothingMore = [&] {
    char buffer[64];
    return ::recv(receiver.fd, buffer, sizeof buffer, MSG_DONTWAIT) == -1;
  };
  for (const Row& row : rows) {
    row.act();
    QVERIFY2(received() == stopAll, row.name);
    QVERIFY2(nothingMore(), row.name);  // one press, one stop, however far the event travels
  }
  // Esc stops all and, as always, closes the program.
  QSignalSpy finished(&s.window, &QDialog::finished);
  s.window.Tabs()->Bar()->setFocus();
  QTest::keyClick(s.window.Tabs()->Bar(), Qt::Key_Escape);
  QVERIFY(received() == stopAll);
  QCOMPARE(finished.count(), 1);

  // On any other page the same keys send nothing.
  Started other;
  QVERIFY(other.active);
  other.window.Tabs()->Bar()->setFocus();
  QTest::keyClick(other.window.Tabs()->Bar(), Qt::Key_Space);
  QTest::mouseClick(other.Main(MainDialogModel::kIdStatus), Qt::MiddleButton);
  QVERIFY(nothingMore());
}

void TermDlgTest::withoutADisplayTheProgramSaysHowToRunIt() {
#ifndef ONDREL_APP_PATH
  QSKIP("the ondrel program is not built");
#else
  struct Row {
    const char* name;
    const char* display;  // DISPLAY, or nullptr for none
  };
  const std::vector<Row> rows = {
      {"no display at all", nullptr},
      {"a display nobody serves", ":4093"},
  };
  for (const Row& row : rows) {
    if (row.display != nullptr && QFile::exists("/tmp/.X11-unix/X4093")) continue;  // someone serves it
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    if (row.display != nullptr) environment.insert("DISPLAY", row.display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ONDREL_APP_PATH, {});
    QVERIFY2(program.waitForFinished(30000), row.name);
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, row.name);  // no toolkit abort
    QCOMPARE(program.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(output.count('\n') == 1 && output.endsWith('\n'), qPrintable(output));
    for (const char* hint : {"desktop session", "QT_QPA_PLATFORM=offscreen", "ondrel-cli"}) {
      QVERIFY2(output.contains(hint), qPrintable(output));
    }
  }
#endif
}

void TermDlgTest::commandLine() {
  struct Row {
    const char* name;
    QStringList arguments;
    QStringList devices;
    QString screenshotDir;
    bool help;
    bool error;
  };
  const std::vector<Row> rows = {
      {"nothing", {}, {}, {}, false, false},
      {"ports in order",
       {"--port", "/dev/ttyUSB1", "--port", "/dev/pts/3"},
       {"/dev/ttyUSB1", "/dev/pts/3"},
       {},
       false,
       false},
      {"screenshots", {"--screenshots", "docs/screenshots"}, {}, "docs/screenshots", false, false},
      {"help", {"--help"}, {}, {}, true, false},
      {"a port without its device", {"--port"}, {}, {}, false, true},
      {"screenshots without a directory", {"--port", "/dev/a", "--screenshots"}, {}, {}, false, true},
      {"unknown", {"--udp"}, {}, {}, false, true},
      {"dc link", {"--atem-dc", "10.0.0.9:9000"}, {}, {}, false, false},
      {"dc link without its address", {"--atem-dc"}, {}, {}, false, true},
      {"dc link, bad port", {"--atem-dc", "10.0.0.9:0"}, {}, {}, false, true},
      {"dc link, three fields", {"--atem-dc", "10.0.9"}, {}, {}, false, true},
  };
  for (const Row& row : rows) {
    const app::CommandLine line = app::ParseCommandLine(QStringList{"ondrel"} + row.arguments);
    QVERIFY2(line.serialDevices == row.devices, row.name);
    QVERIFY2(line.screenshotDir == row.screenshotDir, row.name);
    QVERIFY2(line.help == row.help, row.name);
    QVERIFY2(line.error.isEmpty() != row.error, row.name);
  }
}

void TermDlgTest::settingsSurviveTheStore() {
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString path = directory.filePath("Ondrel.conf");
  {
    QSettings store(path, QSettings::IniFormat);
    const Settings fresh = app::LoadSettings(store);
    QVERIFY(!fresh.HasAtemDcAddress());
    QCOMPARE(fresh.atemDcPort, uint16_t{8898});
    Settings chosen;
    chosen.atemDcIp = 0x0A000009;
    chosen.atemDcPort = 9000;
    app::StoreSettings(store, chosen);
  }
  {
    QSettings store(path, QSettings::IniFormat);
    const Settings loaded = app::LoadSettings(store);
    QCOMPARE(loaded.atemDcIp, uint32_t{0x0A000009});
    QCOMPARE(loaded.atemDcPort, uint16_t{9000});
    store.setValue("atem/dcLink", "10.0.0");  // edited by hand into something unusable
  }
  QSettings store(path, QSettings::IniFormat);
  QVERIFY(!app::LoadSettings(store).HasAtemDcAddress());
}

void TermDlgTest::screenshotsOfEveryTab() {
#ifndef ONDREL_APP_PATH
  QSKIP("the ondrel program is not built");
#else
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString target = directory.filePath("shots");  // made by the program
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(ONDREL_APP_PATH, {"--screenshots", target});
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitCode(), 0);
  for (const PageTableEntry& entry : kPageTable) {
    const QString name =
        QString::asprintf("%02d-", entry.tab + 1) + QString(entry.label).toLower().replace(' ', '-') + ".png";
    const QImage image(QDir(target).filePath(name));
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), QSize(MainDialogModel::Template().width, MainDialogModel::Template().height));
  }
  // After the tabs, the FreeD page's live plot.
  const QString plotName = QString::asprintf("%02d-freed-plot.png", static_cast<int>(kPageCount) + 1);
  QVERIFY2(!QImage(QDir(target).filePath(plotName)).isNull(), qPrintable(plotName));
  QCOMPARE(QDir(target).entryList(QDir::Files).size(), static_cast<qsizetype>(kPageCount) + 1);
#endif
}

void TermDlgTest::screenshotsOnAFullDiskLeaveNoUnfinishedFiles() {
#ifndef ONDREL_APP_PATH
  QSKIP("the ondrel program is not built");
#else
  // A file size limit stands in for a full disk: writes past 2 kB fail (EFBIG, with the
  // signal that would end the program ignored), as they would with no space left.
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString target = directory.filePath("shots");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start("/bin/sh",
                {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" --screenshots \"$1\"", ONDREL_APP_PATH, target});
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitCode(), 1);
  QVERIFY(program.readAllStandardError().contains("cannot write"));
  // Whatever is left is a whole picture; nothing half-written or empty stays behind.
  const QStringList left = QDir(target).entryList(QDir::Files | QDir::Hidden);
  QVERIFY2(left.size() < static_cast<qsizetype>(kPageCount), qPrintable(left.join(' ')));
  for (const QString& name : left) {
    QVERIFY2(name.endsWith(".png"), qPrintable(name));
    QVERIFY2(!QImage(QDir(target).filePath(name)).isNull(), qPrintable(name));
  }
#endif
}

QTEST_MAIN(TermDlgTest)
#include "term_dlg_test.moc"
