// The live plot: the min and max kept per pixel column, the fixed-cost history behind
// it, and the panel on the FreeD page fed by datagrams on loopback.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/insight_controls.h"
#include "app/link_light.h"
#include "app/my_tab_ctrl.h"
#include "app/plot/column_decimation.h"
#include "app/plot/plot_panel.h"
#include "app/plot/strip_chart.h"
#include "app/plot/trace_buckets.h"
#include "loopback_udp.h"
#include "pages/rig/freed_view.h"

using namespace ondrel;
using namespace ondrel::app::plot;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A column as "min..max", "-" when empty.
std::string Text(const std::vector<Column>& columns) {
  std::string text;
  for (const Column& column : columns) {
    if (!text.empty()) text += ' ';
    text += column.Empty() ? "-" : std::to_string(int(column.min)) + ".." + std::to_string(int(column.max));
  }
  return text;
}

// A FreeD D1 message, written from the protocol description: type, camera, pan, tilt,
// roll (24-bit, 1/32768 degree), x, y, z (24-bit, 1/64 mm), zoom, focus (24-bit),
// spare, and a checksum making the bytes sum to 0x40 modulo 256.
std::string FreedD1(int32_t panRaw) {
  std::string bytes(29, '\0');
  bytes[0] = char(0xD1);
  bytes[1] = 1;
  bytes[2] = char((panRaw >> 16) & 0xFF);
  bytes[3] = char((panRaw >> 8) & 0xFF);
  bytes[4] = char(panRaw & 0xFF);
  unsigned sum = 0;
  for (size_t i = 0; i < 28; ++i) sum += static_cast<unsigned char>(bytes[i]);
  bytes[28] = char((0x40 - sum) & 0xFF);
  return bytes;
}

// The window on the FreeD page with a UDP link open on a free port.
struct FreedWindow {
  app::AppWindow window;
  uint16_t port = 0;

  FreedWindow() {
    window.OnInitDialog();
    window.show();
    for (const PageTableEntry& entry : kPageTable) {
      if (entry.pageId == FreedView::kPageId) window.Tabs()->Bar()->setCurrentIndex(entry.tab);
    }
  }
  bool Open() {
    port = uitest::FreeUdpPort();
    window.Dialog().MainWindow().InputText(MainDialogModel::kIdRemotePort, std::to_string(port));
    window.Dialog().OnMainEvent({MainDialogModel::kIdRemotePort, EventKind::TextChanged});
    window.Dialog().OpenUdp();
    return window.Dialog().BoundUdpPort() == port;
  }
  QString Status() const { return QString::fromStdString(const_cast<app::AppWindow&>(window).Dialog().MainWindow().Text(MainDialogModel::kIdStatus)); }
};

QStringList FileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class PlotTest : public QObject {
  Q_OBJECT

 private slots:
  void decimationKeepsMinAndMaxPerColumn() {
    struct Row {
      const char* name;
      std::vector<Sample> samples;
      double from, to;
      int width;
      const char* expected;
    };
    const Row rows[] = {
        {"one sample a column", {{0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, 4}}, 0, 4, 4, "1..1 2..2 3..3 4..4"},
        {"a spike between two keeps both ends", {{0.1, 5}, {0.2, 90}, {0.3, -40}, {0.9, 6}}, 0, 2, 2, "-40..90 -"},
        {"empty columns stay empty", {{0.5, 1}, {3.5, 4}}, 0, 4, 4, "1..1 - - 4..4"},
        {"out of span and not finite left out", {{-1, 100}, {4, 100}, {1.5, kNaN}, {2.5, 7}}, 0, 4, 4, "- - 7..7 -"},
        {"the left edge is in, the right edge is out", {{0, 1}, {4, 9}}, 0, 4, 4, "1..1 - - -"},
        {"order does not matter", {{1.9, 3}, {1.1, -3}, {1.5, 0}}, 0, 2, 2, "- -3..3"},
        {"many samples, few columns",
         [] {
           std::vector<Sample> many;
           for (int i = 0; i < 100000; ++i) many.push_back({i / 100000.0, double(i % 1000)});
           return many;
         }(),
         0, 1, 4, "0..999 0..999 0..999 0..999"},
        {"no width, no columns", {{0.5, 1}}, 0, 1, 0, ""},
        {"an empty span takes nothing", {{0.5, 1}}, 1, 1, 2, "- -"},
    };
    for (const Row& row : rows) {
      QCOMPARE(Text(DecimateColumns(row.samples, row.from, row.to, row.width)), std::string(row.expected));
    }
  }

  void bucketsKeepTheRangeAtFixedCost() {
    TraceBuckets buckets(4.0);
    // Two records a bucket for 12 s: only the last 4 s remain, the spike among them.
    for (int i = 0; i < 2 * TraceBuckets::kBuckets * 3; ++i) {
      const double t = i * (4.0 / TraceBuckets::kBuckets) / 2;
      buckets.Add(t, i == 2 * TraceBuckets::kBuckets * 3 - 100 ? 1000.0 : 1.0);
    }
    const double end = 12.0;
    const std::vector<Column> columns = buckets.Columns(end, 4);
    QCOMPARE(Text(columns), std::string("1..1 1..1 1..1 1..1000"));
    // Nothing older than the range shows: 8 s on, the same buckets are stale.
    QCOMPARE(Text(buckets.Columns(end + 8.0, 4)), std::string("- - - -"));
    buckets.SetRange(2.0);
    QCOMPARE(Text(buckets.Columns(end, 2)), std::string("- -"));
    // The latest record shows however soon after it the chart moves on: a tick a hair
    // after it finds it in the last column, not past the right edge.
    buckets.Add(20.0, 7.0);
    QCOMPARE(Text(buckets.Columns(20.0 + 1e-6, 2)), std::string("- 7..7"));
  }

  void panelPlotsTheFreedPageFromDatagrams() {
    app::AppWindow window;
    window.OnInitDialog();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int freedTab = -1;
    for (const PageTableEntry& entry : kPageTable) {
      if (entry.pageId == FreedView::kPageId) freedTab = entry.tab;
    }
    window.Tabs()->Bar()->setCurrentIndex(freedTab);
    PlotPanel* panel = window.Plot();
    QVERIFY(panel->FieldBox(0) != nullptr);
    // The first four fields are shown at first; the user picks others.
    QVERIFY(panel->FieldBox(3)->isChecked() && !panel->FieldBox(4)->isChecked());
    QCOMPARE(panel->FieldBox(3)->text(), QString("Pan (deg)"));
    for (int field = 0; field < 3; ++field) panel->FieldBox(field)->click();
    QVERIFY(!panel->Chart()->TraceVisible(0) && panel->Chart()->TraceVisible(3));
    QCOMPARE(panel->RangeBox()->value(), 10.0);
    window.ShowPlot();
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    const uint16_t port = uitest::FreeUdpPort();
    window.Dialog().MainWindow().InputText(MainDialogModel::kIdRemotePort, std::to_string(port));
    window.Dialog().OnMainEvent({MainDialogModel::kIdRemotePort, EventKind::TextChanged});
    window.Dialog().OpenUdp();
    // Pan 10 and 20 degrees (327680 and 655360 in 1/32768 degree).
    uitest::SendDatagram(port, FreedD1(327680));
    uitest::SendDatagram(port, FreedD1(655360));
    // Autoscale spans what came, with a little room.
    QTRY_VERIFY_WITH_TIMEOUT(panel->Chart()->AxisMin() < 10.0 && panel->Chart()->AxisMin() > 9.0 &&
                                 panel->Chart()->AxisMax() > 20.0 && panel->Chart()->AxisMax() < 21.0,
                             5000);

    // Paused, what comes is not kept; autoscale off keeps the axis.
    panel->PauseBox()->click();
    panel->AutoscaleBox()->click();
    const double low = panel->Chart()->AxisMin();
    const uint64_t before = window.Dialog().ChunksReceived();
    uitest::SendDatagram(port, FreedD1(-655360));
    QTRY_COMPARE_WITH_TIMEOUT(window.Dialog().ChunksReceived(), before + 1, 5000);
    panel->PauseBox()->click();
    panel->Chart()->repaint();
    QCOMPARE(panel->Chart()->AxisMin(), low);
    panel->AutoscaleBox()->click();
    panel->Chart()->repaint();
    QVERIFY(panel->Chart()->AxisMin() > 9.0);  // the -20 that came while paused was not kept
    window.Dialog().CloseLinks();
  }

  void statsLineShowsTheLinkAtTheTick() {
    FreedWindow w;
    QVERIFY(w.Open());
    app::InsightControls* insight = w.window.Insight();
    QVERIFY(!insight->StatsLine()->isVisible());
    insight->StatsButton()->click();
    QVERIFY(insight->StatsLine()->isVisible() && w.window.Dialog().StatisticsOn());
    // Three records and one whose checksum is wrong: the decoder counts it among the
    // records, and as bad.
    for (int i = 0; i < 3; ++i) uitest::SendDatagram(w.port, FreedD1(327680 * i));
    uitest::SendDatagram(w.port, std::string("\xD1\x01 not a FreeD record at all...", 29));
    QTRY_VERIFY2_WITH_TIMEOUT(insight->StatsLine()->text().contains("4 records, 1 bad"),
                              qPrintable(insight->StatsLine()->text()), 5000);
    insight->StatsButton()->click();
    QVERIFY(!insight->StatsLine()->isVisible() && !w.window.Dialog().StatisticsOn());
    w.window.Dialog().CloseLinks();
  }

  void csvFromTheWindowStartsAndStops() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    FreedWindow w;
    QVERIFY(w.Open());
    app::InsightControls* insight = w.window.Insight();
    QString chosen = directory.filePath("pan.csv");
    insight->SetFileChooser([&] { return chosen; });
    insight->CsvButton()->click();
    QVERIFY(insight->Exporting());
    QCOMPARE(insight->CsvButton()->text(), QString("Stop CSV"));
    uitest::SendDatagram(w.port, FreedD1(327680));
    uitest::SendDatagram(w.port, FreedD1(655360));
    // Rows reach the file at the display tick, while the export runs.
    QTRY_COMPARE_WITH_TIMEOUT(FileLines(chosen).size(), qsizetype(3), 5000);
    insight->CsvButton()->click();
    QVERIFY(!insight->Exporting());
    QVERIFY2(w.Status().contains("2 rows written"), qPrintable(w.Status()));
    const QStringList lines = FileLines(chosen);
    QVERIFY2(lines[0].startsWith("time_s,") && lines[0].contains("Pan (deg)"), qPrintable(lines[0]));
    const int pan = lines[0].split(',').indexOf("Pan (deg)");
    QCOMPARE(lines[1].split(',').value(pan), QString("10"));
    QCOMPARE(lines[2].split(',').value(pan), QString("20"));

    // Another page ends the export: its columns would not match the header.
    insight->CsvButton()->click();
    QVERIFY(insight->Exporting());
    w.window.Tabs()->Bar()->setCurrentIndex(0);
    QVERIFY(!insight->Exporting());

    // A file that cannot be made, and a disk that fills: each said in the status line.
    w.window.Tabs()->Bar()->setCurrentIndex(w.window.Tabs()->Bar()->count() - 1);
    for (const PageTableEntry& entry : kPageTable) {
      if (entry.pageId == FreedView::kPageId) w.window.Tabs()->Bar()->setCurrentIndex(entry.tab);
    }
    chosen = directory.filePath("no/such/dir/x.csv");
    insight->CsvButton()->click();
    QVERIFY(!insight->Exporting());
    QVERIFY2(w.Status().contains("cannot create"), qPrintable(w.Status()));
    if (QFile::exists("/dev/full")) {
      chosen = "/dev/full";
      insight->CsvButton()->click();
      uitest::SendDatagram(w.port, FreedD1(327680));
      QTRY_VERIFY_WITH_TIMEOUT(!insight->Exporting(), 5000);
      QVERIFY2(w.Status().startsWith("CSV: ") && w.Status().contains("/dev/full"), qPrintable(w.Status()));
      QCOMPARE(insight->CsvButton()->text(), QString("CSV..."));
    }
    w.window.Dialog().CloseLinks();
  }

  // Idle with a link open, the plot showing, statistics on and a CSV export running:
  // once the last datagram's light has gone dark nothing wakes the program. The count
  // is of the event loop's wake-ups over 2 s; a display tick that kept running would
  // add over a hundred.
  void idleWithThePlotShowingWakesNobody() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    FreedWindow w;
    QVERIFY(w.Open());
    w.window.ShowPlot();
    w.window.Insight()->StatsButton()->click();
    w.window.Insight()->SetFileChooser([&] { return directory.filePath("idle.csv"); });
    w.window.Insight()->CsvButton()->click();
    uitest::SendDatagram(w.port, FreedD1(327680));
    QTRY_VERIFY_WITH_TIMEOUT(w.window.Light()->Lit(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.window.Light()->Lit(), 5000);
    // A focused text field blinks its cursor: Qt's wake-up, not the link's.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QTest::qWait(100);  // what the last tick posted

    int wakeUps = 0;
    const QMetaObject::Connection counting = connect(QAbstractEventDispatcher::instance(),
                                                     &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(counting);
    QVERIFY2(wakeUps <= 3, qPrintable(QString::number(wakeUps)));
    w.window.Dialog().CloseLinks();
  }
};

QTEST_MAIN(PlotTest)
#include "plot_test.moc"
