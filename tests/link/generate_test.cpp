// ondrel-cli --generate against the pages: each generator's stream, sent over loopback
// UDP, a TCP listener or a pseudo-terminal, decodes on its own page (another ondrel-cli)
// with the values the generator was given; the 9-pin controller gets a well-framed reply
// to every command from the VTR page.
#include <gtest/gtest.h>
#include <termios.h>

#include <QJsonObject>
#include <QProcess>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "link_test_support.h"
#include "pages/broadcast/timecode_view.h"
#include "pages/broadcast/vtr_view.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/freed_view.h"
#include "pages/rig/hhb_view.h"
#include "pages/rig/rt_output_view.h"
#include "pages/tracking/spaceball_view.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"
#include "pages/tracking/wheel_view.h"

namespace ondrel::test {
namespace {

// Two pseudo-terminals joined at their masters, as a null-modem cable joins two serial
// ports: what one side's device writes, the other side's device reads.
class PtyBridge {
 public:
  // Both devices raw from the start: a fresh terminal echoes, and an echo would come
  // back across the bridge as data.
  PtyBridge() {
    for (const std::string& path : {m_a.SlavePath(), m_b.SlavePath()}) {
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios attributes{};
      if (fd >= 0 && ::tcgetattr(fd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(fd, TCSANOW, &attributes);
      }
      if (fd >= 0) ::close(fd);
    }
    m_thread = std::thread([this] { Run(); });
  }
  ~PtyBridge() {
    m_stop = true;
    m_thread.join();
  }
  const std::string& DeviceA() const { return m_a.SlavePath(); }
  const std::string& DeviceB() const { return m_b.SlavePath(); }

 private:
  static void Copy(int from, int to) {
    char buffer[512];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    for (ssize_t done = 0, round = 0; n > 0 && done < n && round < 200; ++round) {
      const ssize_t wrote = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (wrote > 0) done += wrote;
      pollfd entry{to, POLLOUT, 0};
      if (done < n) ::poll(&entry, 1, 10);
    }
  }
  void Run() {
    while (!m_stop) {
      pollfd entries[2] = {{m_a.Master(), POLLIN, 0}, {m_b.Master(), POLLIN, 0}};
      if (::poll(entries, 2, 10) <= 0) continue;
      if ((entries[0].revents & POLLIN) != 0) Copy(m_a.Master(), m_b.Master());
      if ((entries[1].revents & POLLIN) != 0) Copy(m_b.Master(), m_a.Master());
    }
  }

  PtyPair m_a, m_b;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The generator, ondrel-cli --generate, as a child process.
class Generator {
 public:
  void Start(const QStringList& arguments) {
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(ONDREL_CLI_PATH, arguments);
    ASSERT_TRUE(m_process.waitForStarted(10000));
  }
  ~Generator() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  // A listener says so on standard error before it waits for its client.
  bool Listening() {
    QDeadlineTimer deadline(10000);
    for (int round = 0; round < 1000 && !deadline.hasExpired(); ++round) {
      if (m_process.canReadLine() && m_process.readLine().contains("waiting for a client")) return true;
      if (!m_process.canReadLine() && !m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
        return false;
    }
    return false;
  }
  // Waits for the end; the summary line, empty when it did not end in time.
  std::string Finish(int& exitCode) {
    if (!m_process.waitForFinished(30000)) return {};
    exitCode = m_process.exitCode();
    return m_process.readAllStandardOutput().toStdString();
  }

 private:
  QProcess m_process;
};

// The latest state of each control a page's JSON lines named: "text", "pos N" or "check N".
using Shown = std::map<int, std::string>;

void Note(Shown& shown, const QJsonObject& line) {
  const int id = line.value("id").toInt(-1);
  if (id < 0) return;
  if (line.contains("text")) shown[id] = line.value("text").toString().toStdString();
  if (line.contains("pos")) shown[id] = "pos " + std::to_string(line.value("pos").toInt());
  if (line.contains("check")) shown[id] = "check " + std::to_string(line.value("check").toInt());
}

bool AllShown(const Shown& shown, const Shown& expected) {
  for (const auto& [id, text] : expected) {
    const auto found = shown.find(id);
    if (found == shown.end() || found->second != text) return false;
  }
  return true;
}

enum class Route { Udp, TcpListen, Serial };

struct Row {
  std::string name;
  QString page;
  Route route;
  QStringList generate;  // --generate NAME --rate HZ --param ...
  int count;
  Shown expected;
};

TEST(Generate, EachGeneratorDecodesOnItsOwnPageWithTheValuesGiven) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  const auto params = [](QString generator, QString rate, QStringList values) {
    QStringList arguments{"--generate", generator, "--rate", rate};
    for (const QString& value : values) arguments << "--param" << value;
    return arguments;
  };
  // The last message of each stream: a quarter of a sweep in where there is one, so
  // that the swing shows at its full size.
  const std::vector<Row> rows = {
      {"FreeD: camera, lens and position as given, pan and tilt a full swing out",
       "Free D",
       Route::Udp,
       params("freed", "100",
              {"camera=7", "pan=12.5", "tilt=-3", "x=1.25", "z=-0.5", "zoom=4000", "zoom-sweep=100", "focus=77",
               "period=0.2"}),
       6,
       {{FreedView::kIdCameraId, "7"},
        {FreedView::kIdPan, " 42.500"},
        {FreedView::kIdTilt, "  2.000"},
        {FreedView::kIdX, "  1.250"},
        {FreedView::kIdZ, " -0.500"},
        {FreedView::kIdZoom, "  4100"},
        {FreedView::kIdFocus, "    77"},
        {FreedView::kIdCount, "6"}}},
      {"RT output: every axis at its start, the frame count running, over a TCP listener",
       "RT Output",
       Route::TcpListen,
       params("rt-output", "100", {"start=2.5", "sweep=0", "int=18"}),
       3,
       {{RTOutputView::kIdFrameCount, " 2 "},
        {RTOutputView::kIdValueRow, " +2.500  +2.500  +2.500  +2.500  +2.500  +2.500  +2.500  +0.000  00000012 "}}},
      // The page's axes box has the id of the main dialog's "Open UDP": the link must open all the same.
      {"RT output over UDP: the frames decode across datagrams",
       "RT Output",
       Route::Udp,
       params("rt-output", "100", {"start=-1", "sweep=0"}),
       5,
       {{RTOutputView::kIdFrameCount, " 4 "},
        {RTOutputView::kIdValueRow, " -1.000  -1.000  -1.000  -1.000  -1.000  -1.000  -1.000  +0.000  00000000 "}}},
      {"Doggicam: head and lens as given",
       "Doggi",
       Route::Udp,
       params("doggicam", "100",
              {"pan=1", "tilt=-2.5", "sled=10", "pan-sweep=0", "tilt-sweep=0", "focus=256", "zoom=3", "iris=49600"}),
       3,
       {{DoggiView::kIdPan, "  1.000"},
        {DoggiView::kIdTilt, " -2.500"},
        {DoggiView::kIdSled, " 10.000"},
        {DoggiView::kIdFocus, "  4096"},
        {DoggiView::kIdZoom, "    48"},
        {DoggiView::kIdIris, "793600"},
        {DoggiView::kIdPacketCount, "     2"}}},  // the page counts the packets before the one on show
      {"Art-Net time code: one second on from the start",
       "TC",
       Route::Udp,
       params("artnet-timecode", "25", {"hours=10", "minutes=20", "seconds=30", "type=1"}),
       26,
       {{TimecodeView::kIdTimecode, "10:20:31:00"}, {TimecodeView::kIdType, "EBU (25fps)"}}},
      {"reader time code: over midnight, sent at twice its frame rate",
       "TC",
       Route::Udp,
       params("reader-timecode", "50", {"hours=23", "minutes=59", "seconds=59", "frames=24"}),
       51,
       {{TimecodeView::kIdTimecode, "00:00:00:24\n"}}},
      {"OSC: pan, tilt and the cycle number in turn",
       "OSC",
       Route::Udp,
       params("osc", "100", {"pan=5", "tilt=-7.25", "sweep=0"}),
       4,
       // Rows 0 to 29: address ids 0 to 29, type 30 to 59, value 60 to 89.
       {{0, "/ondrel/pan"},
        {60, "5.0000"},
        {1, "/ondrel/tilt"},
        {61, "-7.2500"},
        {2, "/ondrel/frame"},
        {32, "Int"},
        {62, "0"},
        {3, "/ondrel/pan"}}},
      {"hand held box: key 8 and switch 1 up held, pots and encoder as given, over a pseudo-terminal",
       "HHB",
       Route::Serial,
       params("hhb", "50",
              {"key=8", "switch1=5", "pot1=200", "pot2=17", "joy-sweep=0", "encoder=4660", "encoder-speed=0"}),
       3,
       {{1078, "check 1"},  // key 8: column 2, row 2
        {CHHBView::kSwitch1Ids[4], "check 1"},
        {CHHBView::kIdPot1, "pos 200"},
        {CHHBView::kIdPot2, "pos 17"},
        {CHHBView::kIdEncoder, "pos 4660"},
        {CHHBView::kIdJoy1Vertical, "pos 128"}}},
      {"tracker: position, lens, frame count, the turn as a quaternion",
       "Tracker",
       Route::Udp,
       params("tracker", "100", {"x=1", "y=-2", "z=3", "yaw=30", "yaw-sweep=0", "frame=100", "focus=0.5", "zoom=0.25"}),
       3,
       {{TrackerView::kIdX, "  1.000"},
        {TrackerView::kIdY, " -2.000"},
        {TrackerView::kIdZ, "  3.000"},
        {TrackerView::kIdQw, "  0.966"},
        {TrackerView::kIdQz, "  0.259"},
        {TrackerView::kIdFrameCount, "102"},
        {TrackerView::kIdTimeStamp, "0.020"},
        {TrackerView::kIdFocus, "0.5"},
        {TrackerView::kIdZoom, "0.25"},
        {TrackerView::kIdSource, "Ondrel"}}},
      {"Tango: position in the program's axes, the turn, the time stamps",
       "Tango",
       Route::Udp,
       params("tango", "100", {"x=1", "y=-2", "z=3", "yaw=30", "yaw-sweep=0", "frame=100"}),
       3,
       // The page's axes: x from the device's y, y from minus its x.
       {{TangoView::kIdX, " -2.000"},
        {TangoView::kIdY, " -1.000"},
        {TangoView::kIdZ, "  3.000"},
        {TangoView::kIdQw, "  0.966"},
        {TangoView::kIdQz, "  0.259"},
        {TangoView::kIdTimeStamp, "  0.020"},
        {TangoView::kIdTimer, "   0.020"}}},
      {"wheels: after one second every axis moved by its speed, over a TCP listener",
       "Wheels",
       Route::TcpListen,
       params("wheels", "10", {"start=1.5", "speed=1", "sequence=41"}),
       11,
       {{WheelView::kIdPositions[0], "2.500"},
        {WheelView::kIdPositions[3], "5.500"},
        {WheelView::kIdPositions[6], "8.500"}}},
      {"Spaceball: tag and axes as given, one packet per read",
       "Space",
       Route::Serial,
       params("spaceball", "50", {"tag=4", "tx=258", "ty=-2", "sweep=0"}),
       3,
       {{SpaceballView::kIdPacket, "75 01 02 -1 -2 00 00 00"}, {SpaceballView::kIdSize, "13"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QStringList generate = row.generate;
    generate << "--count" << QString::number(row.count) << "--seconds"
             << "30";
    Generator generator;
    std::unique_ptr<CliProcess> page;
    std::unique_ptr<PtyBridge> bridge;
    const auto opened = [&](const char* status) {
      return page->ReadUntil(
          [&](const QJsonObject& line) { return line.value("status").toString().startsWith(status); });
    };
    switch (row.route) {
      case Route::Udp: {
        uint16_t port = 0;
        page = StartUdpCli(row.page, port);
        ASSERT_NE(page, nullptr);
        generator.Start(generate << "--to" << QString("udp:127.0.0.1:%1").arg(port));
        break;
      }
      case Route::TcpListen: {
        const uint16_t port = LoopbackSocket(SOCK_STREAM).Port();
        generator.Start(generate << "--to" << QString("tcp-listen:127.0.0.1:%1").arg(port));
        ASSERT_TRUE(generator.Listening());
        page = std::make_unique<CliProcess>();
        ASSERT_TRUE(page->Start({"--page", row.page, "--tcp", "--port", QString::number(port)}));
        ASSERT_TRUE(opened("Open TCP Port"));
        break;
      }
      case Route::Serial: {
        bridge = std::make_unique<PtyBridge>();
        page = std::make_unique<CliProcess>();
        ASSERT_TRUE(page->Start({"--page", row.page, "--serial", QString::fromStdString(bridge->DeviceB())}));
        ASSERT_TRUE(opened("Open Serial Port"));
        generator.Start(generate << "--to" << QString::fromStdString("serial:" + bridge->DeviceA()));
        break;
      }
    }
    int exitCode = -1;
    const std::string summary = generator.Finish(exitCode);
    EXPECT_EQ(exitCode, 0) << summary;
    EXPECT_NE(summary.find("sent " + std::to_string(row.count) + " messages"), std::string::npos) << summary;
    EXPECT_NE(summary.find("errors 0"), std::string::npos) << summary;
    Shown shown;
    const bool all = page->ReadUntil([&](const QJsonObject& line) {
      Note(shown, line);
      return AllShown(shown, row.expected);
    });
    EXPECT_TRUE(all);
    for (const auto& [id, text] : row.expected) EXPECT_EQ(shown[id], text) << "control " << id;
  }
}

TEST(Generate, NinePinControllerGetsAWellFramedReplyToEveryCommand) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  PtyBridge bridge;
  CliProcess page;
  ASSERT_TRUE(page.Start({"--page", "VTR", "--serial", QString::fromStdString(bridge.DeviceB())}));
  ASSERT_TRUE(page.ReadUntil(
      [](const QJsonObject& line) { return line.value("status").toString().startsWith("Open Serial Port"); }));
  // Device type, cue to 01:00:00:00, play, 38 time senses, stop, play, time senses.
  constexpr int kCount = 45;
  Generator controller;
  controller.Start({"--generate", "vtr", "--to", QString::fromStdString("serial:" + bridge.DeviceA()), "--rate", "50",
                    "--count", QString::number(kCount), "--seconds", "30"});
  int exitCode = -1;
  const std::string summary = controller.Finish(exitCode);
  EXPECT_EQ(exitCode, 0) << summary;
  EXPECT_NE(summary.find("sent 45 messages"), std::string::npos) << summary;
  EXPECT_NE(summary.find("replies good 45, bad 0, missing 0"), std::string::npos) << summary;
  // The deck played on from the cue point and shows the time it last reported.
  Shown shown;
  EXPECT_TRUE(page.ReadUntil([&](const QJsonObject& line) {
    Note(shown, line);
    return shown[VTRView::kIdStatus].rfind("Play", 0) == 0 && shown[VTRView::kIdTime].rfind("01:00:", 0) == 0;
  })) << shown[VTRView::kIdStatus]
      << " / " << shown[VTRView::kIdTime];
}

TEST(Generate, CommandLineErrorsAndUnreachableTargetsSayWhyInOneLine) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  LoopbackSocket closedPort(SOCK_STREAM);  // bound, not listening
  struct Case {
    QStringList arguments;
    int exitCode;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {{"--generate", "freed"}, 2, "--generate needs --to TARGET"},
      {{"--generate", "nothing", "--to", "udp:127.0.0.1:9"}, 2, "unknown generator \"nothing\""},
      {{"--generate", "freed", "--to", "udp:127.0.0.1"}, 2, "bad target \"udp:127.0.0.1\""},
      {{"--generate", "freed", "--to", "udp:127.0.0.1:9", "--rate", "fast"}, 2, "--rate needs messages per second"},
      {{"--generate", "freed", "--to", "udp:127.0.0.1:9", "--count", "0"}, 2, "--count needs a whole number"},
      {{"--generate", "freed", "--to", "udp:127.0.0.1:9", "--param", "pan=999"},
       2,
       "pan must be a number from -256 to 256"},
      {{"--generate", "freed", "--to", "udp:127.0.0.1:9", "--colour", "red"}, 2, "\"--colour\" is not an option"},
      {{"--generate", "freed", "--to", "udp:127.0.0.1:9", "--count"}, 2, "--count needs a value"},
      {{"--generate", "freed", "--to", QString("tcp:127.0.0.1:%1").arg(closedPort.Port())}, 1, "Connection refused"},
      {{"--generate", "freed", "--to", "serial:/nonexistent/tty"}, 1, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess cli;
    cli.start(ONDREL_CLI_PATH, c.arguments);
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), c.exitCode);
    const std::string error = cli.readAllStandardError().toStdString();
    EXPECT_EQ(error.rfind("ondrel-cli: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(), "");
  }
  // The list names every generator and needs no target.
  QProcess list;
  list.start(ONDREL_CLI_PATH, {"--generate", "list"});
  ASSERT_TRUE(list.waitForFinished(10000));
  EXPECT_EQ(list.exitCode(), 0);
  const std::string text = list.readAllStandardOutput().toStdString();
  for (const char* name : {"freed", "rt-output", "doggicam", "artnet-timecode", "reader-timecode", "osc", "hhb",
                           "tracker", "tango", "wheels", "spaceball", "vtr"}) {
    EXPECT_NE(text.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
}

TEST(Generate, SecondsEndAnOpenEndedStreamAndAnUnansweredControllerCountsMissing) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  LoopbackSocket receiver(SOCK_DGRAM);
  // No count: --seconds ends it, at 20 messages a second.
  QProcess stream;
  stream.start(ONDREL_CLI_PATH, {"--generate", "freed", "--to", QString("udp:127.0.0.1:%1").arg(receiver.Port()),
                                 "--rate", "20", "--seconds", "0.5"});
  ASSERT_TRUE(stream.waitForFinished(10000));
  EXPECT_EQ(stream.exitCode(), 0);
  EXPECT_NE(stream.readAllStandardOutput().toStdString().find("sent 10 messages (290 bytes)"), std::string::npos);
  for (int n = 0; n < 10; ++n) {
    std::string got;
    ASSERT_TRUE(receiver.Receive(got)) << n;
    EXPECT_EQ(got.size(), 29u);
  }
  // A controller whose deck never answers: every reply missing, and a failed run.
  PtyPair silent;
  QProcess controller;
  controller.start(ONDREL_CLI_PATH,
                   {"--generate", "vtr", "--to", QString::fromStdString("serial:" + silent.SlavePath()), "--rate", "20",
                    "--count", "3"});
  ASSERT_TRUE(controller.waitForFinished(10000));
  EXPECT_EQ(controller.exitCode(), 1);
  EXPECT_NE(controller.readAllStandardOutput().toStdString().find("replies good 0, bad 0, missing 3"),
            std::string::npos);
}

}  // namespace
}  // namespace ondrel::test
