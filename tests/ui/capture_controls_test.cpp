// The window's record and replay buttons: a recording started from the button names
// its file and counts its records as datagrams arrive, stops with a second click, and
// the replay button plays the file back into the page on show.
#include "app/capture_controls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include "app/app_window.h"
#include "app/line_list.h"
#include "app/window_binder.h"
#include "capture/capture_reader.h"
#include "capture/capture_writer.h"
#include "loopback_udp.h"
#include "pages/basic/ascii_view.h"
#include "pages/page_table.h"

using namespace ondrel;
using ondrel::app::AppWindow;

namespace {

constexpr int kWaitMs = 5000;

using uitest::FreeUdpPort;
using uitest::SendDatagram;

QStringList Lines(const AppWindow& window) {
  QStringList lines;
  auto* list = window.PageBinder()
                   ? qobject_cast<app::LineListView*>(window.PageBinder()->WidgetFor(AsciiView::kIdList))
                   : nullptr;
  for (int i = 0; list != nullptr && i < list->count(); ++i) lines << list->LineText(i);
  return lines;
}

}  // namespace

class CaptureControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void recordButtonNamesTheFileCountsAndReplayShowsItAgain();
  void replayShowsProgressStopsFromItsMenuAndReopensTheLiveLink();
};

void CaptureControlsTest::recordButtonNamesTheFileCountsAndReplayShowsItAgain() {
  QTemporaryDir dir;
  const QString path = dir.filePath("bench-session.pcapng");
  AppWindow window;
  window.OnInitDialog();
  window.show();
  app::CaptureControls* capture = window.Capture();
  QVERIFY(capture != nullptr);
  QToolButton* record = capture->RecordButton();
  QWidget* status = window.MainBinder().WidgetFor(MainDialogModel::kIdStatus);
  // Inside the status line, at its right end: no control of the dialog moved.
  QCOMPARE(record->parentWidget(), status);
  QCOMPARE(capture->ReplayButton()->geometry().right(), status->width() - 2);
  QVERIFY(record->text().endsWith("Record..."));

  // A cancelled file choice starts nothing.
  capture->SetFileChooser([](bool) { return QString(); });
  QTest::mouseClick(record, Qt::LeftButton);
  QVERIFY(!window.Dialog().Recording().on);

  capture->SetFileChooser([&](bool save) { return save ? path : QString(); });
  QTest::mouseClick(record, Qt::LeftButton);
  QVERIFY(window.Dialog().Recording().on);
  QCOMPARE(qobject_cast<QLabel*>(status)->text(), "Recording to " + path);
  const uint16_t port = FreeUdpPort();
  window.Dialog().SetRemoteAddress(0x7f000001, port);
  window.Dialog().OpenUdp();
  for (const char* text : {"one", "two", "three"}) SendDatagram(port, text);
  QTRY_COMPARE_WITH_TIMEOUT(Lines(window), (QStringList{"one", "two", "three"}), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(record->text(), QString::fromUtf8("\u25A0 bench-session.pcapng (3)"), kWaitMs);

  QTest::mouseClick(record, Qt::LeftButton);
  QVERIFY(!window.Dialog().Recording().on);
  QVERIFY(record->text().endsWith("Record..."));
  QCOMPARE(qobject_cast<QLabel*>(status)->text(), "Recording to " + path + " stopped: 3 records");
  QCOMPARE(ReadCaptureFile(path.toStdString()).records.size(), size_t{3});

  // Replay through a fresh page, with no live link: the last pace, as fast as possible.
  window.Dialog().CloseLinks();
  window.Dialog().ShowSelectedPage(4);
  window.Dialog().ShowSelectedPage(0);
  QVERIFY(Lines(window).isEmpty());
  capture->SetFileChooser([&](bool save) { return save ? QString() : path; });
  const QList<QAction*> paces = capture->PaceActions();
  QCOMPARE(paces.size(), 3);
  paces.last()->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(window.Dialog().ReplayFinished(), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(Lines(window), (QStringList{"one", "two", "three"}), kWaitMs);
  QCOMPARE(qobject_cast<QLabel*>(status)->text(), "Replay " + path + " ended: 3 records replayed");
  window.Dialog().CloseLinks();
}

void CaptureControlsTest::replayShowsProgressStopsFromItsMenuAndReopensTheLiveLink() {
  QTemporaryDir dir;
  const QString path = dir.filePath("long.pcapng");
  // 200 lines 20 ms apart: four seconds at the recorded pace.
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP port 55535"};
  std::vector<std::pair<CaptureInterface, CaptureRecord>> records;
  for (int i = 0; i < 200; ++i) {
    CaptureRecord r;
    r.bytes = "line " + std::to_string(i);
    r.peer = {0x7f000001, 4000};
    r.localPort = 55535;
    r.timeUs = 1'000'000 + 20'000 * static_cast<uint64_t>(i);
    r.pageId = AsciiView::kPageId;
    r.round = static_cast<uint32_t>(i + 1);
    records.push_back({udp, r});
  }
  {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << CaptureWriter::Encode(records);
  }
  AppWindow window;
  window.OnInitDialog();
  window.show();
  QStringList statuses;
  QObject::connect(&window.Dialog(), &MainDialogModel::StatusReported, [&](const QString& text) { statuses << text; });
  app::CaptureControls* capture = window.Capture();
  QToolButton* replay = capture->ReplayButton();
  const uint16_t port = FreeUdpPort();
  window.Dialog().SetRemoteAddress(0x7f000001, port);
  window.Dialog().OpenUdp();
  QVERIFY(window.Dialog().LinkReceiving());

  capture->SetFileChooser([&](bool save) { return save ? QString() : path; });
  QVERIFY(!capture->StopReplayAction()->isVisible());
  capture->PaceActions().first()->trigger();
  QVERIFY(window.Dialog().ReplayActive());
  // The status line names the live link the replay closed.
  QCOMPARE(statuses.last(),
           QString("Replay %1: 200 records, pace x1; the UDP port %2 is closed until it ends").arg(path).arg(port));
  // The button shows how far it is; the menu offers Stop instead of the paces.
  QTRY_VERIFY_WITH_TIMEOUT(
      QRegularExpression(QString::fromUtf8("^\u25B6 ([1-9][0-9]*)/200$")).match(replay->text()).hasMatch(), kWaitMs);
  QVERIFY(capture->StopReplayAction()->isVisible());
  for (QAction* pace : capture->PaceActions()) QVERIFY(!pace->isVisible());

  capture->StopReplayAction()->trigger();
  QVERIFY(!window.Dialog().ReplayActive());
  const QRegularExpression stopped(
      QString("^Replay %1 stopped: [1-9][0-9]* of 200 records replayed$").arg(QRegularExpression::escape(path)));
  QVERIFY2(std::any_of(statuses.begin(), statuses.end(), [&](const QString& s) { return stopped.match(s).hasMatch(); }),
           qPrintable(statuses.join('\n')));
  QCOMPARE(statuses.last(), QString("The replay is over; the UDP port %1 it replaced is open again").arg(port));
  QCOMPARE(replay->text(), QString("Replay..."));
  QVERIFY(!capture->StopReplayAction()->isVisible());
  // The live link is back on its port and shows what arrives.
  QCOMPARE(window.Dialog().BoundUdpPort(), port);
  SendDatagram(port, "live again");
  QTRY_VERIFY_WITH_TIMEOUT(Lines(window).contains("live again"), kWaitMs);

  // A replay that runs to its end opens the live link again too.
  capture->PaceActions().last()->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(
      statuses.last(), QString("The replay is over; the UDP port %1 it replaced is open again").arg(port), kWaitMs);
  QVERIFY(statuses.contains(QString("Replay %1 ended: 200 records replayed").arg(path)));
  QCOMPARE(window.Dialog().BoundUdpPort(), port);
  QCOMPARE(replay->text(), QString("Replay..."));
  window.Dialog().CloseLinks();
}

QTEST_MAIN(CaptureControlsTest)
#include "capture_controls_test.moc"
