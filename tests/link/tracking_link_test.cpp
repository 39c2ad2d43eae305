// The tracking pages over real links: records as loopback datagrams through ondrel-cli,
// and the same records over a pseudo-terminal in random cuts decoding as datagrams do.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "feed_chunk.h"
#include "link_test_support.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"
#include "recording_host.h"
#include "tracking_encoders.h"

namespace ondrel {
namespace {

using Texts = std::map<int, std::string>;

// ondrel-cli on one page and a UDP port, its JSON lines read with a bounded wait.
class CliProcess {
 public:
  bool Start(const QString& page, uint16_t port) {
    m_process.start(ONDREL_CLI_PATH,
                    {"--page", page, "--udp", "--port", QString::number(port), "--json", "--seconds", "30"});
    return m_process.waitForStarted(10000);
  }
  ~CliProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  template <typename Done>
  bool ReadUntil(Done done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    for (int round = 0; round < 100000 && !deadline.hasExpired(); ++round) {
      while (m_process.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
        if (done(line)) return true;
      }
      if (m_process.state() == QProcess::NotRunning) return false;
      m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
  }

 private:
  QProcess m_process;
};

// Starts the CLI on a free port; another test may take the port first, so a failed
// open moves on to a new pick.
std::unique_ptr<CliProcess> StartCli(const QString& page, uint16_t& port) {
  port = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = test::LoopbackSocket(SOCK_DGRAM).Port();
    auto cli = std::make_unique<CliProcess>();
    if (!cli->Start(page, candidate)) return nullptr;
    bool opened = false;
    const bool answered = cli->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (answered && opened) {
      port = candidate;
      return cli;
    }
  }
  return nullptr;
}

TEST(TrackingCli, DatagramsShowTheirPoseAsJson) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  struct Row {
    QString page;
    std::string record;
    int lastId;  // the control the page writes last
    Texts expected;
  };
  test::TangoPoseRecord tango;
  tango.stamp = 1000000;
  tango.px = 1;
  tango.py = 2;
  tango.pz = 3;
  tango.timer = 5000000;
  const std::vector<Row> rows = {
      {"Tracker",
       "TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0",
       TrackerView::kIdRoll,
       {{TrackerView::kIdVersion, "1.2"}, {TrackerView::kIdSource, "Realsense"}, {TrackerView::kIdX, " -3.000"},
        {TrackerView::kIdY, " -1.000"}, {TrackerView::kIdZ, "  2.000"}, {TrackerView::kIdTargetX, " -0.000"},
        {TrackerView::kIdUpZ, "  3.000"}, {TrackerView::kIdQw, "  1.000"}, {TrackerView::kIdPan, "  0.000"},
        {TrackerView::kIdTilt, "  0.000"}, {TrackerView::kIdRoll, "  0.000"}}},
      {"Tango",
       test::EncodeTango(tango),
       TangoView::kIdTimer,
       {{TangoView::kIdX, "  2.000"}, {TangoView::kIdY, " -1.000"}, {TangoView::kIdZ, "  3.000"},
        {TangoView::kIdTargetZ, " -1.000"}, {TangoView::kIdUpX, "  3.000"}, {TangoView::kIdTilt, "-90.000"},
        {TangoView::kIdFrequency, "0.000"}, {TangoView::kIdTimer, "   5.000"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page.toStdString());
    uint16_t port = 0;
    std::unique_ptr<CliProcess> cli = StartCli(row.page, port);
    ASSERT_NE(cli, nullptr) << "the CLI did not open a UDP port";
    test::LoopbackSocket peer(SOCK_DGRAM);
    peer.SendTo(port, row.record);
    Texts texts;
    ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
      if (line.contains("id") && line.contains("text")) {
        texts[line.value("id").toInt()] = line.value("text").toString().toStdString();
      }
      return texts.count(row.lastId) != 0;
    })) << "no line for control " << row.lastId;
    for (const auto& [id, text] : row.expected) EXPECT_EQ(texts[id], text) << "control " << id;
  }
}

std::map<int, std::string> Screen(const Window& win) {
  std::map<int, std::string> screen;
  for (size_t i = 0; i < win.ControlCount(); ++i) {
    const Control& control = win.At(i);
    if (control.id != kNoId) screen[control.id] = control.text + (control.checked ? " [x]" : "");
  }
  return screen;
}

TEST(TrackingSerial, RecordsInRandomCutsDecodeAsDatagrams) {
  struct Row {
    const char* name;
    int tab;
    int pageId;
    std::vector<std::string> records;
  };
  std::vector<std::string> tracker;
  std::vector<std::string> tango;
  for (int i = 0; i < 12; ++i) {
    test::TrackerPose pose;
    pose.source = i % 2 ? "Vive" : "Realsense";
    pose.frameCount = 100 + i;
    pose.section = {"3", "0.5", "0.25", "0.75", i % 3 ? "1" : "0", "0"};
    pose.values = {0.1 * i, 2, 3, std::cos(0.05 * i), 0, 0, std::sin(0.05 * i)};
    tracker.push_back(test::EncodeTracker(pose));
    test::TangoPoseRecord record;
    record.frame = i;
    record.stamp = 2147000000LL + i * 33333;
    record.qz = std::sin(0.02 * i);
    record.qw = std::cos(0.02 * i);
    record.px = 0.5 * i;
    record.timer = 1e6 * i;
    tango.push_back(test::EncodeTango(record));
  }
  const std::vector<Row> rows = {{"Tracker", 9, kPageTracker, tracker}, {"Tango", 6, kPageTango, tango}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // What the records give one datagram each.
    test::RecordingHost host;
    PageSet pages;
    Page& reference = *pages.ById(row.pageId);
    reference.CreateWindow(host);
    reference.OnInitDialog(host);
    std::string stream;
    for (const std::string& record : row.records) {
      test::FeedChunk(reference, host, record);
      stream += record + "\n";
    }

    test::DialogFixture f;
    f.dialog.ShowSelectedPage(row.tab);
    ASSERT_EQ(f.dialog.CurrentPageId(), row.pageId);
    test::PtyPair pty;
    f.OpenSerial(pty.SlavePath());
    std::mt19937 random(42);
    for (size_t at = 0; at < stream.size();) {
      const size_t size = std::min<size_t>(1 + random() % 70, stream.size() - at);
      ASSERT_EQ(::write(pty.Master(), stream.data() + at, size), static_cast<ssize_t>(size));
      at += size;
      if (random() % 4 == 0) {
        ASSERT_TRUE(test::WaitUntil([&] { return f.Received().size() >= at; }));
      }
    }
    ASSERT_TRUE(test::WaitUntil([&] { return f.Received().size() >= stream.size(); }));
    EXPECT_EQ(f.Received(), stream);
    EXPECT_EQ(Screen(*f.dialog.CurrentPage()->window()), Screen(*reference.window()));
  }
}

}  // namespace
}  // namespace ondrel
