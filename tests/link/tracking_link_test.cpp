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

#include "cli_process.h"
#include "feed_chunk.h"
#include "link_test_support.h"
#include "page_fixture.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"
#include "protocols/tango/tango_encoder.h"
#include "protocols/tracker/tracker_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using test::Texts;

TEST(TrackingCli, DatagramsShowTheirPoseAsJson) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  struct Row {
    QString page;
    std::string record;
    int lastId;  // the control the page writes last
    Texts expected;
  };
  TangoPoseRecord tango;
  tango.stamp = 1000000;
  tango.px = 1;
  tango.py = 2;
  tango.pz = 3;
  tango.timer = 5000000;
  const std::vector<Row> rows = {
      {"Tracker",
       "TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0",
       TrackerView::kIdRoll,
       {{TrackerView::kIdVersion, "1.2"},
        {TrackerView::kIdSource, "Realsense"},
        {TrackerView::kIdX, " -3.000"},
        {TrackerView::kIdY, " -1.000"},
        {TrackerView::kIdZ, "  2.000"},
        {TrackerView::kIdTargetX, " -0.000"},
        {TrackerView::kIdUpZ, "  3.000"},
        {TrackerView::kIdQw, "  1.000"},
        {TrackerView::kIdPan, "  0.000"},
        {TrackerView::kIdTilt, "  0.000"},
        {TrackerView::kIdRoll, "  0.000"}}},
      {"Tango",
       EncodeTango(tango),
       TangoView::kIdTimer,
       {{TangoView::kIdX, "  2.000"},
        {TangoView::kIdY, " -1.000"},
        {TangoView::kIdZ, "  3.000"},
        {TangoView::kIdTargetZ, " -1.000"},
        {TangoView::kIdUpX, "  3.000"},
        {TangoView::kIdTilt, "-90.000"},
        {TangoView::kIdFrequency, "0.000"},
        {TangoView::kIdTimer, "   5.000"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page.toStdString());
    uint16_t port = 0;
    std::unique_ptr<test::CliProcess> cli = test::StartUdpCli(row.page, port);
    ASSERT_NE(cli, nullptr) << "the CLI did not open a UDP port";
    test::LoopbackSocket peer(SOCK_DGRAM);
    peer.SendTo(port, row.record);
    Texts texts;
    ASSERT_TRUE(cli->ReadTexts(texts, [&](const QJsonObject&) { return texts.count(row.lastId) != 0; }))
        << "no line for control " << row.lastId;
    for (const auto& [id, text] : row.expected) EXPECT_EQ(texts[id], text) << "control " << id;
  }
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
    TrackerPose pose;
    pose.source = i % 2 ? "Vive" : "Realsense";
    pose.frameCount = 100 + i;
    pose.section = {"3", "0.5", "0.25", "0.75", i % 3 ? "1" : "0", "0"};
    pose.values = {0.1 * i, 2, 3, std::cos(0.05 * i), 0, 0, std::sin(0.05 * i)};
    tracker.push_back(EncodeTracker(pose));
    TangoPoseRecord record;
    record.frame = i;
    record.stamp = 2147000000LL + i * 33333;
    record.qz = std::sin(0.02 * i);
    record.qw = std::cos(0.02 * i);
    record.px = 0.5 * i;
    record.timer = 1e6 * i;
    tango.push_back(EncodeTango(record));
  }
  const std::vector<Row> rows = {{"Tracker", 9, TrackerView::kPageId, tracker},
                                 {"Tango", 6, TangoView::kPageId, tango}};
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
    ASSERT_TRUE(f.WaitForDisplayTick());
    EXPECT_EQ(test::Screen(*f.dialog.CurrentPage()->window()), test::Screen(*reference.window()));
  }
}

}  // namespace
}  // namespace ondrel
