// The ways the window lets a user watch a stream: arrival stamps on the ASCII and Hex
// lines, the freeze that holds a list still for reading, copying and saving, and the
// link light. Real widgets on the offscreen platform, real datagrams on loopback.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "app/app_settings.h"
#include "app/app_window.h"
#include "app/line_list.h"
#include "app/line_stamp.h"
#include "app/link_light.h"
#include "app/list_tools.h"
#include "app/my_tab_ctrl.h"
#include "app/window_binder.h"
#include "loopback_udp.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"

using namespace ondrel;
using ondrel::app::AppWindow;

namespace {

constexpr int kWaitMs = 5000;

using uitest::FreeUdpPort;
using uitest::SendDatagram;

struct Shown {
  Shown() {
    window.OnInitDialog();
    window.show();
    window.activateWindow();
    active = QTest::qWaitForWindowActive(&window);
  }
  ~Shown() { window.Dialog().CloseLinks(); }

  app::LineListView* List(int id) const {
    return window.PageBinder() ? qobject_cast<app::LineListView*>(window.PageBinder()->WidgetFor(id)) : nullptr;
  }
  app::ListTools* Tools() const { return window.PageListTools(); }
  uint16_t OpenUdp() {
    const uint16_t port = FreeUdpPort();
    window.Dialog().MainWindow().InputText(MainDialogModel::kIdRemotePort, std::to_string(port));
    window.Dialog().OnMainEvent({MainDialogModel::kIdRemotePort, EventKind::TextChanged});
    window.Dialog().OpenUdp();
    window.ApplyChanges();
    return port;
  }

  AppWindow window;
  bool active = false;
};

const QRegularExpression kStamped(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d( {10}|  *[+-]\d+\.\d\d\d)  (.*)$)"));

}  // namespace

class StreamViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The stamps show local time: pin it.
    qputenv("TZ", "UTC");
    tzset();
  }

  void stampText() {
    struct Row {
      const char* name;
      int64_t timeUs;
      int64_t previousUs;
      const char* expected;
    };
    // 2026-12-15 14:03:27.415 UTC.
    constexpr int64_t kAt = 1797343407415000;
    const Row rows[] = {
        {"first line: no gap", kAt, 0, "14:03:27.415            "},
        {"20 ms", kAt, kAt - 20000, "14:03:27.415    +0.020  "},
        {"sub-millisecond rounds down", kAt, kAt - 999, "14:03:27.415    +0.000  "},
        {"just under a second stays under", kAt, kAt - 999999, "14:03:27.415    +0.999  "},
        {"long gap", kAt, kAt - 3723004000, "14:03:27.415 +3723.004  "},
        {"clock stepped back", kAt, kAt + 500000, "14:03:27.415    -0.500  "},
        {"milliseconds of the time of day kept", kAt + 7000, 0, "14:03:27.422            "},
    };
    for (const Row& row : rows) QVERIFY2(app::LineStamp(row.timeUs, row.previousUs) == row.expected, row.name);
  }

  void stampsOnAndOffAndKept() {
    Shown s;
    QVERIFY(s.active);
    QVERIFY(s.Tools() != nullptr);
    QSignalSpy kept(&s.window, &AppWindow::ListStampsChanged);
    const uint16_t port = s.OpenUdp();
    SendDatagram(port, "first");
    QTRY_COMPARE_WITH_TIMEOUT(s.List(AsciiView::kIdList)->count(), 1, kWaitMs);
    QCOMPARE(s.List(AsciiView::kIdList)->LineText(0), QString("first"));

    // On: the lines there are stamped again, and so are those that come.
    s.Tools()->StampsBox()->click();
    QCOMPARE(kept.count(), 1);
    QCOMPARE(kept.at(0).at(0).toBool(), true);
    SendDatagram(port, "second");
    QTRY_COMPARE_WITH_TIMEOUT(s.List(AsciiView::kIdList)->count(), 2, kWaitMs);
    const QRegularExpressionMatch first = kStamped.match(s.List(AsciiView::kIdList)->LineText(0));
    const QRegularExpressionMatch second = kStamped.match(s.List(AsciiView::kIdList)->LineText(1));
    QVERIFY2(first.hasMatch(), qPrintable(s.List(AsciiView::kIdList)->LineText(0)));
    QVERIFY2(second.hasMatch(), qPrintable(s.List(AsciiView::kIdList)->LineText(1)));
    QCOMPARE(first.captured(1), QString(10, ' '));  // no line before the first
    QVERIFY(second.captured(1).trimmed().startsWith('+'));
    QCOMPARE(first.captured(2), QString("first"));
    QCOMPARE(second.captured(2), QString("second"));

    // The Hex page shows them too, from the same switch.
    s.window.Tabs()->Bar()->setCurrentIndex(4);
    QCOMPARE(s.window.Dialog().CurrentPageId(), HexView::kPageId);
    QVERIFY(s.Tools() != nullptr && s.Tools()->StampsBox()->isChecked());
    SendDatagram(port, "A");
    QTRY_COMPARE_WITH_TIMEOUT(s.List(HexView::kIdList)->count(), 1, kWaitMs);
    const QRegularExpressionMatch hex = kStamped.match(s.List(HexView::kIdList)->LineText(0));
    QVERIFY2(hex.hasMatch(), qPrintable(s.List(HexView::kIdList)->LineText(0)));
    QCOMPARE(hex.captured(2).trimmed(), QString("41"));

    // Off: the plain texts again.
    s.Tools()->StampsBox()->click();
    QCOMPARE(s.List(HexView::kIdList)->LineText(0).trimmed(), QString("41"));
    QCOMPARE(kept.count(), 2);
    QCOMPARE(kept.at(1).at(0).toBool(), false);

    // The setting: no key is off, and what is stored comes back.
    QTemporaryDir directory;
    QSettings store(directory.filePath("Ondrel.conf"), QSettings::IniFormat);
    QVERIFY(!app::LoadListStamps(store));
    app::StoreListStamps(store, true);
    QSettings again(directory.filePath("Ondrel.conf"), QSettings::IniFormat);
    QVERIFY(app::LoadListStamps(again));
  }

  void freezeHoldsCountsAndThaws() {
    Shown s;
    QVERIFY(s.active);
    const uint16_t port = s.OpenUdp();
    app::LineListView* list = s.List(AsciiView::kIdList);
    for (const char* text : {"one", "two", "three"}) SendDatagram(port, text);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, kWaitMs);
    QVERIFY(!list->isEnabled());

    s.Tools()->FreezeBox()->click();
    QVERIFY(list->isEnabled());
    QVERIFY(s.Tools()->SaveButton()->isEnabled());
    QVERIFY(!s.Tools()->StampsBox()->isEnabled());
    for (const char* text : {"four", "five"}) SendDatagram(port, text);
    // Received and counted, not shown.
    QTRY_COMPARE_WITH_TIMEOUT(s.window.Dialog().CurrentPage()->window()->LineCount(AsciiView::kIdList), 5, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(s.Tools()->HeldLabel()->text(), QString("Frozen: 2 new lines"), kWaitMs);
    QCOMPARE(list->count(), 3);
    QVERIFY(list->isEnabled());

    // The user selects two lines with Shift and copies them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->RowHeight() / 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, list->RowHeight() * 3 / 2));
    QCOMPARE(list->SelectionFirst(), 0);
    QCOMPARE(list->SelectionLast(), 1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\ntwo"));
    // The page's selection is its own: the user's choice does not reach the model.
    QCOMPARE(s.window.Dialog().CurrentPage()->window()->Selection(AsciiView::kIdList), 4);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\ntwo\nthree"));

    // Save... writes what the frozen list shows; a path that cannot be written says why.
    QTemporaryDir directory;
    const QString path = directory.filePath("lines.txt");
    s.Tools()->SetFileChooser([&] { return path; });
    s.Tools()->SaveButton()->click();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("one\ntwo\nthree\n"));
    const QString error = s.Tools()->SaveTo(directory.filePath("no-such-dir/lines.txt"));
    QVERIFY2(error.contains("no-such-dir"), qPrintable(error));

    // Thawed: every line, disabled again, the newest in view.
    s.Tools()->FreezeBox()->click();
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->LineText(4), QString("five"));
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->currentRow(), 4);
    QCOMPARE(list->TopRow(), std::max(0, list->count() - list->viewport()->height() / list->RowHeight()));
    QVERIFY(s.Tools()->HeldLabel()->text().isEmpty());
    SendDatagram(port, "six");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 6, kWaitMs);
    QCOMPARE(list->LineText(5), QString("six"));
  }

  void linkLightNamesTheLinkAndLightsOnData() {
    Shown s;
    QVERIFY(s.active);
    app::LinkLight* light = s.window.Light();
    QVERIFY(light != nullptr);
    QCOMPARE(light->text(), QString("No link"));
    const uint16_t port = s.OpenUdp();
    QVERIFY2(light->text().contains(QString("UDP port %1").arg(port)), qPrintable(light->text()));
    QVERIFY(!light->Lit());
    // Open and idle: once the opening is shown nothing is armed, no timer wakes the
    // program (a tenth of a second is six display ticks).
    QTRY_VERIFY_WITH_TIMEOUT(!s.window.Dialog().DisplayTickArmed(), kWaitMs);
    QTest::qWait(100);
    QVERIFY(!s.window.Dialog().DisplayTickArmed());
    QVERIFY(!light->DarkTimer().isActive());
    QVERIFY(!light->Lit());

    // On the Misc page, whose controls hold still whatever comes, data still lights it.
    s.window.Tabs()->Bar()->setCurrentIndex(8);
    SendDatagram(port, "x");
    QTRY_VERIFY_WITH_TIMEOUT(light->Lit(), kWaitMs);
    QVERIFY(light->text().contains("#1fb141"));
    // Dark again once the data stops, and then nothing is armed.
    QTRY_VERIFY_WITH_TIMEOUT(!light->Lit(), kWaitMs);
    QVERIFY(!light->DarkTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!s.window.Dialog().DisplayTickArmed(), kWaitMs);

    s.window.Dialog().CloseLinks();
    s.window.ApplyChanges();
    QCOMPARE(light->text(), QString("No link"));
  }
};

QTEST_MAIN(StreamViewTest)
#include "stream_view_test.moc"
