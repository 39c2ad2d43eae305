// ondrel-cli's stream insight end to end over loopback: --stats counts what arrived,
// --csv writes one row per record, --stream sends one JSON object per record.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "core/format.h"
#include "link_test_support.h"
#include "pages/rig/freed_view.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

// A FreeD message written from the layout: pan +1 deg, X 1 m, zoom 4095, camera 7.
std::string FreedMessage() {
  std::string bytes(29, '\0');
  for (auto [offset, value] : {std::pair{0, 0xD1}, {1, 7}, {3, 0x80}, {12, 0xFA}, {21, 0x0F}, {22, 0xFF}, {28, 0xE0}}) {
    bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
  }
  return bytes;
}

// The CLI on a page (by default "Free D") over UDP on a free port, with extra options.
std::unique_ptr<test::CliProcess> StartFreedCli(const QStringList& extra, uint16_t& port,
                                                const QString& page = "Free D") {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = test::LoopbackSocket(SOCK_DGRAM).Port();
    auto cli = std::make_unique<test::CliProcess>();
    if (!cli->Start(QStringList{"--page", page, "--udp", "--port", QString::number(candidate)} + extra)) {
      return nullptr;
    }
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

TEST(InsightCli, StatsCountWhatArrivedAndSumUpAtTheEnd) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  uint16_t port = 0;
  const auto cli = StartFreedCli({"--stats", "--changes", "latest"}, port);
  ASSERT_NE(cli, nullptr);
  test::LoopbackSocket peer(SOCK_DGRAM);
  for (int i = 0; i < 40; ++i) peer.SendTo(port, i % 8 == 7 ? std::string("garbage") : FreedMessage());

  // One object a second while records arrive, in the form the issue gives.
  QJsonObject stats;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    stats = line.value("stats").toObject();
    return stats.value("records").toInt() == 35;
  })) << "no stats object counting the 35 messages";
  EXPECT_TRUE(stats.keys() == (QStringList{"bad", "bytes", "dropped", "interval_ms", "rate", "records"}));
  EXPECT_EQ(stats.value("bad").toInt(), 5);
  EXPECT_EQ(stats.value("dropped").toInt(), 5 * 7);
  EXPECT_EQ(stats.value("bytes").toInt(), 35 * 29 + 5 * 7);
  EXPECT_TRUE(stats.value("interval_ms").toObject().keys() == (QStringList{"max", "mean", "min", "p99"}));

  cli->Do("quit");
  QJsonObject summary;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    summary = line.value("summary").toObject();
    return !summary.isEmpty();
  })) << "no summary at the end";
  EXPECT_EQ(summary.value("records").toInt(), 35);
  EXPECT_EQ(summary.value("bad").toInt(), 5);
  EXPECT_GT(summary.value("seconds").toDouble(), 0.0);
}

// A page without fields (Hex) has no decoder to count records: each datagram it is
// handed is one record, so the rate and the intervals show there as well.
TEST(InsightCli, StatsOnAPageWithoutFieldsCountEachChunkAsARecord) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  uint16_t port = 0;
  const auto cli = StartFreedCli({"--stats", "--changes", "latest"}, port, "Hexadecimal");
  ASSERT_NE(cli, nullptr);
  test::LoopbackSocket peer(SOCK_DGRAM);
  const std::string datagrams[] = {"ab", "\x01\x02\x03", "a longer datagram of text"};
  for (const std::string& datagram : datagrams) peer.SendTo(port, datagram);

  QJsonObject stats;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    stats = line.value("stats").toObject();
    return stats.value("records").toInt() == 3;
  })) << "no stats object counting the 3 datagrams as records";
  EXPECT_EQ(stats.value("bytes").toInt(), 2 + 3 + 25);
  EXPECT_EQ(stats.value("bad").toInt(), 0);
  // Rate and intervals cover the last second only, which a loaded machine may have
  // left behind by the time the line is printed: the counts are what is certain.

  cli->Do("quit");
  QJsonObject summary;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    summary = line.value("summary").toObject();
    return !summary.isEmpty();
  })) << "no summary at the end";
  EXPECT_EQ(summary.value("records").toInt(), 3);
}

std::vector<std::string> SplitCells(const std::string& line);

// Time code from both sources, written from their layouts, read back from the CSV
// as hours, minutes, seconds and frames; a datagram that is no time code adds no row.
TEST(InsightCli, TimeCodeFieldsHoldTheValuesSent) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::ScopedWorkingDirectory dir;
  uint16_t port = 0;
  const auto cli = StartFreedCli({"--csv", "tc.csv", "--stats"}, port, "TC");
  ASSERT_NE(cli, nullptr);
  // Art-Net OpTimeCode, version 14: frames 5, seconds 4, minutes 3, hours 2, EBU.
  const std::string artNet("Art-Net\0\x00\x97\x00\x0E\x00\x00\x05\x04\x03\x02\x01", 19);
  // A reader record: marker, five ignored bytes, then BCD frames 12, seconds 34,
  // minutes 56, hours 23.
  const std::string reader("\xFF\0\0\0\0\0\x12\x34\x56\x23", 10);
  // Ten bytes without a marker: no time code.
  const std::string noMarker(10, '\x01');
  test::LoopbackSocket peer(SOCK_DGRAM);
  for (const std::string& datagram : {artNet, noMarker, reader}) peer.SendTo(port, datagram);
  // Two time codes decoded, the datagram without a marker bad: then all three are in.
  ASSERT_TRUE(cli->ReadUntil([](const QJsonObject& line) {
    const QJsonObject stats = line.value("stats").toObject();
    return stats.value("records").toInt() == 2 && stats.value("bad").toInt() == 1;
  })) << "no stats object counting two time codes and one bad datagram";
  cli->Do("quit");
  ASSERT_TRUE(cli->Process().waitForFinished(10000));  // the CSV is closed at the end

  std::ifstream csv("tc.csv");
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time_s,Hours,Minutes,Seconds,Frames");
  const std::vector<std::string> expected[] = {{"2", "3", "4", "5"}, {"23", "56", "34", "12"}};
  for (size_t row = 0; row < 2; ++row) {
    std::vector<std::string> cells = SplitCells(lines[row + 1]);
    ASSERT_EQ(cells.size(), 5u) << lines[row + 1];
    cells.erase(cells.begin());  // the time
    EXPECT_EQ(cells, expected[row]) << lines[row + 1];
  }
}

std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// A golden FreeD capture replayed round by round: each CSV row holds what the page
// shows for that record, read back through the page's own formats.
TEST(InsightCli, CsvOfAReplayMatchesThePageRowByRow) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::ScopedWorkingDirectory dir;
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--replay", QString(ONDREL_SOURCE_DIR) + "/tests/golden/captures/freed_udp_values.pcapng",
                              "--pace", "step", "--page", "Free D", "--json", "--csv", "values.csv"});
  ASSERT_TRUE(cli.waitForFinished(30000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

  // The page's texts at each record: every Count line closes one.
  std::vector<test::Texts> shown;
  test::Texts texts;
  for (const QByteArray& line : cli.readAllStandardOutput().split('\n')) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (!object.contains("text")) continue;
    const int id = object.value("id").toInt();
    texts[id] = object.value("text").toString().toStdString();
    if (id == FreedView::kIdCount) shown.push_back(texts);
  }

  std::ifstream csv("values.csv");
  std::string header;
  ASSERT_TRUE(std::getline(csv, header));
  EXPECT_EQ(header, "time_s,X (m),Y (m),Z (m),Pan (deg),Tilt (deg),Roll (deg),Focus,Zoom,Camera Id");
  struct Column {
    int id;
    const char* format;
    bool integer;
  };
  const Column columns[] = {
      {FreedView::kIdX, "%7.3f", false},   {FreedView::kIdY, "%7.3f", false},    {FreedView::kIdZ, "%7.3f", false},
      {FreedView::kIdPan, "%7.3f", false}, {FreedView::kIdTilt, "%7.3f", false}, {FreedView::kIdRoll, "%7.3f", false},
      {FreedView::kIdFocus, "%6d", true},  {FreedView::kIdZoom, "%6d", true},    {FreedView::kIdCameraId, "%d", true}};
  size_t row = 0;
  double lastTime = 0;
  for (std::string line; std::getline(csv, line); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1) + ": " + line);
    ASSERT_LT(row, shown.size());
    const std::vector<std::string> cells = SplitCells(line);
    ASSERT_EQ(cells.size(), 10u);
    const double time = std::strtod(cells[0].c_str(), nullptr);
    EXPECT_GE(time, lastTime);  // seconds on the recorded clock, from the first read
    if (row == 0) {
      EXPECT_EQ(cells[0], "0.000000");
    }
    lastTime = time;
    for (size_t c = 0; c < std::size(columns); ++c) {
      const double value = std::strtod(cells[c + 1].c_str(), nullptr);
      const std::string text = columns[c].integer ? Format(columns[c].format, static_cast<int>(value))
                                                  : Format(columns[c].format, static_cast<float>(value));
      EXPECT_EQ(text, shown[row].at(columns[c].id)) << "column " << c + 1;
    }
  }
  EXPECT_GT(row, 2u);
  EXPECT_EQ(row, shown.size());
}

TEST(InsightCli, CsvThatCannotBeCreatedEndsTheRunWithOneLine) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--page", "Free D", "--csv", "/nonexistent-dir/values.csv", "--no-input"});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 1);
  EXPECT_EQ(cli.readAllStandardError().toStdString(),
            "ondrel-cli: --csv: cannot create /nonexistent-dir/values.csv: No such file or directory\n");
}

// Each record goes out as one datagram a UDP listener on 127.0.0.1 reads back as JSON:
// the time and every field as the same run's CSV row has them.
TEST(InsightCli, StreamSendsOneJsonObjectPerRecordToAUdpListener) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::ScopedWorkingDirectory dir;
  test::LoopbackSocket listener(SOCK_DGRAM);
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--replay", QString(ONDREL_SOURCE_DIR) + "/tests/golden/captures/freed_udp_values.pcapng",
                              "--pace", "step", "--page", "Free D", "--csv", "values.csv", "--stream",
                              "udp:127.0.0.1:" + QString::number(listener.Port())});
  ASSERT_TRUE(cli.waitForFinished(30000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  EXPECT_EQ(cli.readAllStandardError().toStdString(), "");

  std::ifstream csv("values.csv");
  std::string header;
  ASSERT_TRUE(std::getline(csv, header));
  const QStringList names = {"X", "Y", "Z", "Pan", "Tilt", "Roll", "Focus", "Zoom", "Camera Id"};
  size_t rows = 0;
  for (std::string line; std::getline(csv, line); ++rows) {
    SCOPED_TRACE(line);
    std::string datagram;
    ASSERT_TRUE(listener.Receive(datagram, 3000)) << "no datagram for row " << rows + 1;
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(datagram), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << datagram;
    EXPECT_TRUE(object.keys() == (QStringList{"Free D", "timestamp"})) << datagram;
    const std::vector<std::string> cells = SplitCells(line);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_DOUBLE_EQ(object.value("timestamp").toDouble(), std::strtod(cells[0].c_str(), nullptr));
    const QJsonObject fields = object.value("Free D").toObject();
    EXPECT_EQ(fields.size(), names.size()) << datagram;
    for (int c = 0; c < names.size(); ++c) {
      EXPECT_DOUBLE_EQ(fields.value(names[c]).toDouble(),
                       std::strtod(cells[static_cast<size_t>(c) + 1].c_str(), nullptr))
          << names[c].toStdString();
    }
  }
  EXPECT_GT(rows, 2u);
  std::string extra;
  EXPECT_FALSE(listener.Receive(extra, 200)) << "more datagrams than records: " << extra;
}

// Nobody listening is said once, not per record, and the run goes on to its end.
TEST(InsightCli, StreamToAPortWhereNothingListensSaysSoOnce) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  const uint16_t closedPort = test::LoopbackSocket(SOCK_DGRAM).Port();  // bound, then closed
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--replay", QString(ONDREL_SOURCE_DIR) + "/tests/golden/captures/freed_udp_values.pcapng",
                              "--pace", "step", "--stream", "udp:127.0.0.1:" + QString::number(closedPort)});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0);
  const QStringList lines = QString(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].contains("Connection refused")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("records sent") && lines[1].contains("not sent")) << lines[1].toStdString();
  EXPECT_TRUE(QString(cli.readAllStandardOutput()).contains("ended: 7 records replayed"));
}

// Every page that decodes numbers exports them: a golden capture of each replayed with
// --csv gives its header and one full row per record the statistics counted.
TEST(InsightCli, EveryPageWithFieldsExportsItsRecords) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  struct Row {
    const char* capture;
    const char* page;
    const char* header;
  };
  const Row rows[] = {
      {"freed_udp_values", "Free D", "time_s,X (m),Y (m),Z (m),Pan (deg),Tilt (deg),Roll (deg),Focus,Zoom,Camera Id"},
      {"doggi_udp_values", "Doggi", "time_s,Pan,Tilt,Roll,Sled,Focus,Zoom,Iris"},
      {"rt_serial_frames", "RT Output",
       "time_s,Axis 1,Axis 2,Axis 3,Axis 4,Axis 5,Axis 6,Axis 7,Axis 8,Axis 9,Axis 10,Axis 11,Axis 12,Axis 13,"
       "Axis 14,Axis 15,Frame Count"},
      {"wheels_serial_records", "Wheels",
       "time_s,Ax 1 Position,Ax 2 Position,Ax 3 Position,Ax 4 Position,Ax 5 Position,Ax 6 Position,Ax 7 Position,"
       "Ax 1 Velocity,Ax 2 Velocity,Ax 3 Velocity,Ax 4 Velocity,Ax 5 Velocity,Ax 6 Velocity,Ax 7 Velocity,Elapsed"},
      {"tc_udp_artnet", "TC", "time_s,Hours,Minutes,Seconds,Frames"},
      {"tc_udp_reader", "TC", "time_s,Hours,Minutes,Seconds,Frames"},
      {"tracker_udp_records", "Tracker",
       "time_s,XV (m),YV (m),ZV (m),X Target (m),Y Target (m),Z Target (m),X Up (m),Y Up (m),Z Up (m),Pan (deg),"
       "Tilt (deg),Roll (deg),Q.w,Q.x,Q.y,Q.z,Button 1,Button 2,Button 3,Button 4"},
      {"tracker_serial_lines", "Tracker",
       "time_s,XV (m),YV (m),ZV (m),X Target (m),Y Target (m),Z Target (m),X Up (m),Y Up (m),Z Up (m),Pan (deg),"
       "Tilt (deg),Roll (deg),Q.w,Q.x,Q.y,Q.z,Button 1,Button 2,Button 3,Button 4"},
      {"tango_udp_poses", "Tango",
       "time_s,Time stamp (s),Frequency (Hz),uS Timer (s),XV,YV,ZV,X Target,Y Target,Z Target,X Up,Y Up,Z Up,"
       "Pan (deg),Tilt (deg),Roll (deg),Q.w,Q.x,Q.y,Q.z"},
      {"tango_serial_lines", "Tango",
       "time_s,Time stamp (s),Frequency (Hz),uS Timer (s),XV,YV,ZV,X Target,Y Target,Z Target,X Up,Y Up,Z Up,"
       "Pan (deg),Tilt (deg),Roll (deg),Q.w,Q.x,Q.y,Q.z"},
      {"hhb_serial_status", "HHB",
       "time_s,Pot 1,Pot 2,Encoder,Joystick 1 vertical,Joystick 1 horizontal,Joystick 2 vertical,"
       "Joystick 2 horizontal,Switch 1,Switch 2,Keys"},
      {"vtr_serial_session", "VTR", "time_s,Hours,Minutes,Seconds,Frames,Total Frames,Speed (x play)"},
      {"vtr_serial_transport", "VTR", "time_s,Hours,Minutes,Seconds,Frames,Total Frames,Speed (x play)"},
      {"space_serial_packets", "Space",
       "time_s,Length (bytes),Byte 1,Byte 2,Byte 3,Byte 4,Byte 5,Byte 6,Byte 7,Byte 8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capture);
    test::ScopedWorkingDirectory dir;
    QProcess cli;
    cli.start(ONDREL_CLI_PATH,
              {"--replay", QString(ONDREL_SOURCE_DIR) + "/tests/golden/captures/" + row.capture + ".pcapng", "--pace",
               "step", "--page", row.page, "--json", "--stats", "--csv", "out.csv"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    int counted = -1;
    for (const QByteArray& line : cli.readAllStandardOutput().split('\n')) {
      const QJsonObject summary = QJsonDocument::fromJson(line).object().value("summary").toObject();
      if (!summary.isEmpty()) counted = summary.value("records").toInt();
    }
    std::ifstream csv("out.csv");
    std::string header;
    ASSERT_TRUE(std::getline(csv, header));
    EXPECT_EQ(header, row.header);
    const size_t columns = SplitCells(header).size();
    int rowsWritten = 0;
    for (std::string line; std::getline(csv, line); ++rowsWritten) {
      EXPECT_EQ(std::count(line.begin(), line.end(), ',') + 1, static_cast<long>(columns)) << line;
    }
    EXPECT_GT(rowsWritten, 0);
    EXPECT_EQ(rowsWritten, counted);
  }
}

}  // namespace
}  // namespace ondrel
