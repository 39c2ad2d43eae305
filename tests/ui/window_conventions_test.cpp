// The window as a desktop program: its command line, the version it tells, the size
// it can take, what it remembers between runs, its keys, and the question before a
// quit that would stop a recording. Real widgets on the offscreen platform.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/app_window.h"
#include "app/capture_controls.h"
#include "app/line_list.h"
#include "app/my_tab_ctrl.h"
#include "app/term_app.h"
#include "app/window_binder.h"
#include "app/window_growth.h"
#include "app/window_memory.h"
#include "dialog/template_builders.h"
#include "loopback_udp.h"
#include "ondrel_version.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/page_table.h"
#include "pages/rig/freed_view.h"

using namespace ondrel;
using ondrel::app::AppWindow;

namespace {

constexpr int kWaitMs = 5000;

using uitest::FreeUdpPort;
using uitest::SendDatagram;

// Answers the next modal message box with button (and notes its text); other boxes
// are closed, so that a test fails instead of hanging.
class BoxAnswer {
 public:
  explicit BoxAnswer(QMessageBox::StandardButton button) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      texts << box->text();
      if (QAbstractButton* chosen = box->button(button)) {
        chosen->click();
      } else {
        box->close();
      }
    });
    m_timer.start(20);
  }
  QStringList texts;

 private:
  QTimer m_timer;
};

struct Shown {
  Shown() {
    window.OnInitDialog();
    window.show();
    window.activateWindow();
    active = QTest::qWaitForWindowActive(&window);
  }
  ~Shown() { window.Dialog().CloseLinks(); }

  QWidget* Main(int id) const { return window.MainBinder().WidgetFor(id); }
  QWidget* OnPage(int id) const { return window.PageBinder() ? window.PageBinder()->WidgetFor(id) : nullptr; }
  app::LineListView* AsciiList() const { return qobject_cast<app::LineListView*>(OnPage(AsciiView::kIdList)); }
  void OpenUdp(uint16_t port) {
    window.Dialog().MainWindow().InputText(MainDialogModel::kIdRemotePort, std::to_string(port));
    window.Dialog().OnMainEvent({MainDialogModel::kIdRemotePort, EventKind::TextChanged});
    window.Dialog().OpenUdp();
    window.ApplyChanges();
  }

  AppWindow window;
  bool active = false;
};

QRect TemplateRect(const Window& window, int id) {
  const Rect r = window.Find(id)->rect;
  return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

class WindowConventionsTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLineOptions();
  void programTellsItsVersionAndRefusesUnknownOptions();
  void aboutBoxShowsTheVersionAndTheKeys();
  void growthRules();
  void opensAtTheTemplateSizeAndGrowsItsListsAndRows();
  void remembersTheLinkTabAndGeometry();
  void storedValuesThatNoLongerFitAreIgnored();
  void quittingWhileRecordingAsksFirst();
  void keysSwitchTabsRecordAndClear();
};

void WindowConventionsTest::commandLineOptions() {
  struct Row {
    const char* name;
    QStringList arguments;
    QStringList devices;
    bool reset;
    bool version;
    bool error;
  };
  const std::vector<Row> rows = {
      {"ports in order, both spellings",
       {"--port", "/dev/ttyUSB1", "--port=/dev/pts/3"},
       {"/dev/ttyUSB1", "/dev/pts/3"},
       false,
       false,
       false},
      {"reset", {"--reset-settings"}, {}, true, false, false},
      {"version", {"--version"}, {}, false, true, false},
      {"value after =", {"--atem-dc=10.0.0.9:9000", "--serial-reconnect=off"}, {}, false, false, false},
      {"unknown option", {"--bogus"}, {}, false, false, true},
      {"a stray word", {"ttyUSB0"}, {}, false, false, true},
      {"an empty device", {"--port="}, {}, false, false, true},
      {"reconnect neither on nor off", {"--serial-reconnect", "yes"}, {}, false, false, true},
      {"screenshots without a directory", {"--screenshots"}, {}, false, false, true},
  };
  for (const Row& row : rows) {
    const app::CommandLine line = app::ParseCommandLine(QStringList{"ondrel"} + row.arguments);
    QVERIFY2(line.error.isEmpty() != row.error, row.name);
    if (row.error) {
      QVERIFY2(!line.error.contains('\n'), row.name);
      continue;
    }
    QVERIFY2(line.serialDevices == row.devices, row.name);
    QVERIFY2(line.resetSettings == row.reset, row.name);
    QVERIFY2(line.version == row.version, row.name);
  }
  const app::CommandLine both = app::ParseCommandLine({"ondrel", "--atem-dc=10.0.0.9:9000", "--serial-reconnect=off"});
  QVERIFY(both.atemDc.has_value());
  QCOMPARE(both.atemDc->port, uint16_t{9000});
  QCOMPARE(both.serialReconnect, std::optional<bool>(false));
  // Every option is in the help, which the man page is made from.
  const QString usage = app::UsageText();
  for (const char* option :
       {"--port", "--atem-dc", "--serial-reconnect", "--screenshots", "--reset-settings", "--help", "--version"}) {
    QVERIFY2(usage.contains(option), option);
  }
}

void WindowConventionsTest::programTellsItsVersionAndRefusesUnknownOptions() {
#ifndef ONDREL_APP_PATH
  QSKIP("the program is not built");
#else
  struct Row {
    const char* name;
    QStringList arguments;
    int exitCode;
    QByteArray out;  // exactly, when not empty
    int errLines;
  };
  const std::vector<Row> rows = {
      {"version", {"--version"}, 0, "ondrel " ONDREL_VERSION "\n", 0},
      {"unknown option", {"--bogus"}, 2, {}, 1},
      {"missing value", {"--port"}, 2, {}, 1},
  };
  for (const Row& row : rows) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(ONDREL_APP_PATH, row.arguments);
    QVERIFY2(program.waitForFinished(30000), row.name);
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, row.name);
    QVERIFY2(program.exitCode() == row.exitCode, row.name);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    if (!row.out.isEmpty()) QVERIFY2(out == row.out, qPrintable(QString("%1: %2").arg(row.name, out)));
    QVERIFY2(err.count('\n') == row.errLines, qPrintable(QString("%1: %2").arg(row.name, err)));
  }
#endif
}

void WindowConventionsTest::aboutBoxShowsTheVersionAndTheKeys() {
  app::CAboutDlg about;
  QCOMPARE(QString::fromStdString(about.Model().Text(app::CAboutDlg::kIdVersion)), QString("Ondrel v" ONDREL_VERSION));
  QString keys;
  for (QLabel* label : about.findChildren<QLabel*>()) {
    if (label->objectName() == "aboutKeys") keys = label->text();
  }
  for (const char* key : {"Ctrl+1", "Ctrl+PgDn", "Ctrl+PgUp", "Ctrl+R", "Ctrl+L"}) QVERIFY2(keys.contains(key), key);
  // The window's title carries the same version.
  AppWindow window;
  QVERIFY(window.windowTitle().startsWith("Ondrel v" ONDREL_VERSION_SHORT " "));
}

void WindowConventionsTest::growthRules() {
  // A 400 x 300 window: what grows, what moves with an edge, what stays.
  struct Row {
    const char* name;
    std::vector<ControlTemplate> controls;
    size_t probe;  // the position of the control looked at
    app::Growth expected;
  };
  using namespace tpl;
  const std::vector<Row> rows = {
      {"a list alone grows both ways", {List(1, {10, 10, 300, 200})}, 0, {true, true, false, false}},
      {"a button beside a list keeps the list from growing right",
       {List(1, {10, 10, 300, 200}), Button(2, "B", {320, 10, 60, 30})},
       0,
       {false, true, false, false}},
      {"a button under a list moves down",
       {List(1, {10, 10, 300, 200}), Button(2, "B", {10, 220, 60, 30})},
       1,
       {false, false, false, true}},
      {"a button under a list but beside it stays",
       {List(1, {10, 10, 200, 200}), Button(2, "B", {250, 220, 60, 30})},
       1,
       {false, false, false, false}},
      {"a long row grows right", {Label(1, "", {10, 10, 200, 20})}, 0, {true, false, false, false}},
      {"a short row stays", {Label(1, "", {10, 10, 100, 20})}, 0, {false, false, false, false}},
      {"a button right of a long row moves right",
       {Label(1, "", {10, 10, 200, 20}), Button(2, "B", {300, 10, 60, 20})},
       1,
       {false, false, true, false}},
      {"of two long rows side by side, the right one moves",
       {Label(1, "", {0, 10, 180, 20}), Label(2, "", {200, 10, 180, 20})},
       1,
       {false, false, true, false}},
      {"a group box grows with the list it frames",
       {Group("G", {5, 5, 320, 220}), List(1, {10, 20, 300, 200})},
       0,
       {true, true, false, false}},
  };
  for (const Row& row : rows) {
    Window window(Dialog(900, row.controls, 400, 300));
    const std::vector<app::Growth> growth = app::ComputeGrowth(window);
    QVERIFY2(growth.size() == row.controls.size(), row.name);
    const app::Growth& got = growth[row.probe];
    QVERIFY2(got.growRight == row.expected.growRight, row.name);
    QVERIFY2(got.growDown == row.expected.growDown, row.name);
    QVERIFY2(got.moveRight == row.expected.moveRight, row.name);
    QVERIFY2(got.moveDown == row.expected.moveDown, row.name);
  }
}

void WindowConventionsTest::opensAtTheTemplateSizeAndGrowsItsListsAndRows() {
  Shown s;
  const DialogTemplate& tmpl = MainDialogModel::Template();
  QCOMPARE(s.window.size(), QSize(tmpl.width, tmpl.height));
  QCOMPARE(s.window.minimumSize(), QSize(tmpl.width, tmpl.height));
  Window& page = *s.window.Dialog().CurrentPage()->window();
  Window& main = s.window.Dialog().MainWindow();
  // At the template's size every control is where its template puts it.
  const int kIds[] = {AsciiView::kIdList, AsciiView::kIdClear};
  for (int id : kIds) QCOMPARE(s.OnPage(id)->geometry(), TemplateRect(page, id));
  for (int id : {MainDialogModel::kIdStatus, MainDialogModel::kIdCancel, MainDialogModel::kIdOpenUdp}) {
    QCOMPARE(s.Main(id)->geometry(), TemplateRect(main, id));
  }
  const QRect aboutAtStart = s.window.AboutButton()->geometry();

  const QSize extra(240, 130);
  s.window.resize(QSize(tmpl.width, tmpl.height) + extra);
  QTRY_COMPARE(s.window.size(), QSize(tmpl.width, tmpl.height) + extra);
  // The list takes the room; the buttons under it stay under it; the link settings stay.
  QCOMPARE(s.OnPage(AsciiView::kIdList)->geometry(),
           TemplateRect(page, AsciiView::kIdList).adjusted(0, 0, extra.width(), extra.height()));
  QCOMPARE(s.OnPage(AsciiView::kIdClear)->geometry(),
           TemplateRect(page, AsciiView::kIdClear).translated(0, extra.height()));
  QCOMPARE(s.Main(MainDialogModel::kIdOpenUdp)->geometry(), TemplateRect(main, MainDialogModel::kIdOpenUdp));
  // The status line grows; Cancel and About keep to the bottom right corner.
  QCOMPARE(s.Main(MainDialogModel::kIdStatus)->geometry(),
           TemplateRect(main, MainDialogModel::kIdStatus).adjusted(0, extra.height(), extra.width(), extra.height()));
  QCOMPARE(s.Main(MainDialogModel::kIdCancel)->geometry(),
           TemplateRect(main, MainDialogModel::kIdCancel).translated(extra.width(), extra.height()));
  QCOMPARE(s.window.AboutButton()->geometry(), aboutAtStart.translated(extra.width(), extra.height()));
  // The record buttons stay inside the status line, at its right end.
  const QWidget* status = s.Main(MainDialogModel::kIdStatus);
  const int rightEnd = std::max(s.window.Capture()->RecordButton()->geometry().right(),
                                s.window.Capture()->ReplayButton()->geometry().right());
  QVERIFY2(rightEnd < status->width() && rightEnd > status->width() - 40, qPrintable(QString::number(rightEnd)));

  // A page shown while the window is large is laid out for it at once.
  s.window.Tabs()->Bar()->setCurrentIndex(FindPage("Hexadecimal")->tab);
  Window& hex = *s.window.Dialog().CurrentPage()->window();
  QCOMPARE(s.OnPage(HexView::kIdList)->geometry(),
           TemplateRect(hex, HexView::kIdList).adjusted(0, 0, extra.width(), extra.height()));

  // Back at the smallest size, the template's places again.
  s.window.resize(tmpl.width, tmpl.height);
  QTRY_COMPARE(s.OnPage(HexView::kIdList)->geometry(), TemplateRect(hex, HexView::kIdList));
  s.window.resize(tmpl.width - 100, tmpl.height - 100);
  QCOMPARE(s.window.size(), QSize(tmpl.width, tmpl.height));
}

void WindowConventionsTest::remembersTheLinkTabAndGeometry() {
  QTemporaryDir directory;
  QSettings store(directory.filePath("Ondrel.conf"), QSettings::IniFormat);
  const QSize size(1200, 800);
  {
    Shown s;
    MainDialogModel& dialog = s.window.Dialog();
    for (auto [id, index] : {std::pair{MainDialogModel::kIdSpeed, 9},
                             {MainDialogModel::kIdDataBits, 3},
                             {MainDialogModel::kIdStopBits, 2},
                             {MainDialogModel::kIdParity, 1}}) {
      dialog.MainWindow().InputSelection(id, index);
      dialog.OnMainEvent({id, EventKind::SelectionChanged});
    }
    dialog.MainWindow().InputText(MainDialogModel::kIdRemoteIp, "10.1.2.3");
    dialog.OnMainEvent({MainDialogModel::kIdRemoteIp, EventKind::TextChanged});
    dialog.MainWindow().InputText(MainDialogModel::kIdRemotePort, "4000");
    dialog.OnMainEvent({MainDialogModel::kIdRemotePort, EventKind::TextChanged});
    s.window.Tabs()->Bar()->setCurrentIndex(FindPage("Free D")->tab);
    s.window.resize(size);
    QTRY_COMPARE(s.window.size(), size);
    app::WindowMemory::Save(store, s.window);
  }
  {
    Shown s;
    app::WindowMemory::Restore(store, s.window);
    const MainDialogModel& dialog = s.window.Dialog();
    QCOMPARE(dialog.SerialSelection().speedIndex, 9);
    QCOMPARE(dialog.SerialSelection().dataBitsIndex, 3);
    QCOMPARE(dialog.SerialSelection().stopBitsIndex, 2);
    QCOMPARE(dialog.SerialSelection().parityIndex, 1);
    QCOMPARE(s.window.Dialog().MainWindow().Selection(MainDialogModel::kIdSpeed), 9);
    QCOMPARE(dialog.RemoteIp(), uint32_t{0x0A010203});
    QCOMPARE(dialog.RemotePort(), uint16_t{4000});
    QCOMPARE(s.window.Dialog().MainWindow().Text(MainDialogModel::kIdRemotePort), std::string("4000"));
    QCOMPARE(dialog.CurrentPageId(), int{FreedView::kPageId});
    QCOMPARE(s.window.Tabs()->CurrentTab(), FindPage("Free D")->tab);
    QTRY_COMPARE(s.window.size(), size);
    QVERIFY(!dialog.LinkOpen());  // the settings come back; no link opens by itself
  }
  // --reset-settings forgets them, and leaves the other settings alone.
  store.setValue("serial/reconnect", false);
  app::WindowMemory::Forget(store);
  QVERIFY(!store.contains("window/tab"));
  QVERIFY(store.contains("serial/reconnect"));
  Shown fresh;
  app::WindowMemory::Restore(store, fresh.window);
  QCOMPARE(fresh.window.Dialog().SerialSelection().speedIndex, MainDialogModel::SerialChoice{}.speedIndex);
  QCOMPARE(fresh.window.Dialog().CurrentTab(), 0);
  QCOMPARE(fresh.window.Dialog().RemotePort(), uint16_t{kDefaultRemotePort});
}

void WindowConventionsTest::storedValuesThatNoLongerFitAreIgnored() {
  QTemporaryDir directory;
  QSettings store(directory.filePath("Ondrel.conf"), QSettings::IniFormat);
  store.setValue("window/speedIndex", 99);
  store.setValue("window/parityIndex", "odd");
  store.setValue("window/tab", 16);
  store.setValue("window/remoteIp", "not an address");
  store.setValue("window/remotePort", "0");
  store.setValue("window/serialDevice", "/dev/gone-long-ago");
  store.setValue("window/geometry", QByteArray("not a geometry"));
  Shown s;
  app::WindowMemory::Restore(store, s.window);
  const MainDialogModel& dialog = s.window.Dialog();
  const MainDialogModel::SerialChoice defaults;
  QCOMPARE(dialog.SerialSelection().speedIndex, defaults.speedIndex);
  QCOMPARE(dialog.SerialSelection().parityIndex, defaults.parityIndex);
  QCOMPARE(dialog.SerialSelection().portIndex, defaults.portIndex);
  QCOMPARE(dialog.CurrentTab(), 0);
  QCOMPARE(dialog.RemoteIp(), uint32_t{kLoopbackIp});
  QCOMPARE(dialog.RemotePort(), uint16_t{kDefaultRemotePort});
  const DialogTemplate& tmpl = MainDialogModel::Template();
  QCOMPARE(s.window.size(), QSize(tmpl.width, tmpl.height));
}

void WindowConventionsTest::quittingWhileRecordingAsksFirst() {
  QTemporaryDir directory;
  const std::string path = directory.filePath("quit.pcapng").toStdString();
  struct Row {
    const char* name;
    bool recording;
    QMessageBox::StandardButton answer;
    std::function<void(Shown&)> quit;
    bool asked;
    bool closed;
  };
  auto cancel = [](Shown& s) { QTest::mouseClick(s.Main(MainDialogModel::kIdCancel), Qt::LeftButton); };
  auto escape = [](Shown& s) { QTest::keyClick(&s.window, Qt::Key_Escape); };
  auto close = [](Shown& s) { s.window.close(); };
  const std::vector<Row> rows = {
      {"Cancel, recording, No", true, QMessageBox::No, cancel, true, false},
      {"Cancel, recording, Yes", true, QMessageBox::Yes, cancel, true, true},
      {"Esc, recording, No", true, QMessageBox::No, escape, true, false},
      {"closing, recording, Yes", true, QMessageBox::Yes, close, true, true},
      {"Cancel, a link only", false, QMessageBox::No, cancel, false, true},
      {"closing, a link only", false, QMessageBox::No, close, false, true},
  };
  for (const Row& row : rows) {
    Shown s;
    s.OpenUdp(FreeUdpPort());
    QVERIFY2(s.window.Dialog().LinkOpen(), row.name);
    if (row.recording) QVERIFY2(s.window.Dialog().StartRecording(path), row.name);
    QSignalSpy finished(&s.window, &QDialog::finished);
    BoxAnswer answer(row.answer);
    row.quit(s);
    QVERIFY2(answer.texts.size() == (row.asked ? 1 : 0), row.name);
    if (row.asked) QVERIFY2(answer.texts.first().contains("quit.pcapng"), row.name);
    QVERIFY2((finished.count() == 1) == row.closed, row.name);
    QVERIFY2(s.window.isVisible() != row.closed, row.name);
    // Staying on keeps the recording and the link; quitting stops the recording.
    QVERIFY2(s.window.Dialog().Recording().on == (row.recording && !row.closed), row.name);
    if (!row.closed) QVERIFY2(s.window.Dialog().LinkOpen(), row.name);
    if (!row.closed) s.window.Dialog().StopRecording();
  }
}

void WindowConventionsTest::keysSwitchTabsRecordAndClear() {
  Shown s;
  QVERIFY(s.active);
  struct Row {
    const char* name;
    QKeyCombination key;
    int fromTab;
    int toTab;
  };
  const int last = static_cast<int>(kPageCount) - 1;
  const std::vector<Row> rows = {
      {"Ctrl+3", Qt::CTRL | Qt::Key_3, 0, 2},
      {"Ctrl+9", Qt::CTRL | Qt::Key_9, 0, 8},
      {"Ctrl+1", Qt::CTRL | Qt::Key_1, 5, 0},
      {"Ctrl+PgDn", Qt::CTRL | Qt::Key_PageDown, 4, 5},
      {"Ctrl+PgDn at the end", Qt::CTRL | Qt::Key_PageDown, last, 0},
      {"Ctrl+PgUp at the start", Qt::CTRL | Qt::Key_PageUp, 0, last},
  };
  for (const Row& row : rows) {
    s.window.Tabs()->Bar()->setCurrentIndex(row.fromTab);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s.window, row.key.key(),
                    row.key.keyboardModifiers());
    QVERIFY2(s.window.Dialog().CurrentTab() == row.toTab, row.name);
    QVERIFY2(s.window.Tabs()->CurrentTab() == row.toTab, row.name);
  }

  // Ctrl+L empties the page's list, as its Clear button does.
  s.window.Tabs()->Bar()->setCurrentIndex(0);
  const uint16_t port = FreeUdpPort();
  s.OpenUdp(port);
  SendDatagram(port, "Hello rig");
  QTRY_VERIFY_WITH_TIMEOUT(s.AsciiList() != nullptr && s.AsciiList()->count() == 1, kWaitMs);
  QTest::keyClick(&s.window, Qt::Key_L, Qt::ControlModifier);
  QCOMPARE(s.AsciiList()->count(), 0);
  QCOMPARE(s.window.Dialog().CurrentPage()->window()->LineCount(AsciiView::kIdList), 0);

  // Ctrl+R starts a recording (in the file chosen) and stops it.
  QTemporaryDir directory;
  const QString path = directory.filePath("keys.pcapng");
  s.window.Capture()->SetFileChooser([&](bool save) { return save ? path : QString(); });
  QTest::keyClick(&s.window, Qt::Key_R, Qt::ControlModifier);
  QVERIFY(s.window.Dialog().Recording().on);
  QCOMPARE(QString::fromStdString(s.window.Dialog().Recording().path), path);
  QTest::keyClick(&s.window, Qt::Key_R, Qt::ControlModifier);
  QVERIFY(!s.window.Dialog().Recording().on);
}

QTEST_MAIN(WindowConventionsTest)
#include "window_conventions_test.moc"
