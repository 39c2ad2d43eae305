// ondrel-cli on the "RT Output" page over a serial device and on the "Doggi" page over
// UDP: the stream's values come out as JSON lines, one per changed control.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "link_test_support.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/rt_output_view.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/rt_output/rt_output_encoder.h"

namespace ondrel {
namespace {

// The CLI's JSON lines, read with a bounded wait.
class CliProcess {
 public:
  bool Start(const QStringList& arguments) {
    m_process.start(ONDREL_CLI_PATH, arguments + QStringList{"--json", "--seconds", "30"});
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
  // Reads lines until one satisfies done, for at most timeoutMs; false on time-out or exit.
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
  // Collects the texts of controls until the control `until` shows `wanted` and every
  // control in `also` has been written (one tick's lines come in the page's order).
  bool ReadTexts(std::map<int, std::string>& texts, int until, const std::string& wanted,
                 std::initializer_list<int> also) {
    return ReadUntil([&](const QJsonObject& line) {
      if (line.contains("id") && line.contains("text")) {
        texts[line.value("id").toInt()] = line.value("text").toString().toStdString();
      }
      if (texts.count(until) == 0 || texts[until] != wanted) return false;
      return std::all_of(also.begin(), also.end(), [&](int id) { return texts.count(id) != 0; });
    });
  }

 private:
  QProcess m_process;
};

TEST(RtDoggiCli, RtOutputPageOverASerialDevice) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::PtyPair pty;
  CliProcess cli;
  ASSERT_TRUE(cli.Start({"--page", "RT Output", "--serial", QString::fromStdString(pty.SlavePath())}));
  ASSERT_TRUE(cli.ReadUntil([](const QJsonObject& line) {
    return line.value("status").toString().startsWith("Open Serial Port");
  })) << "the CLI did not open the device";

  std::string stream;
  for (int i = 1; i <= 3; ++i) {
    RtFrameWords f;
    f.SetFloat(0, static_cast<float>(i)).SetFloat(1, -0.5f).SetFrameCount(static_cast<int16_t>(i)).SetInt(0x12);
    stream += EncodeRtFrame(f);
  }
  stream += std::string("\x00\x00\x80\x7f", 4);  // the next frame's sync word
  ASSERT_EQ(::write(pty.Master(), stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  std::map<int, std::string> texts;
  ASSERT_TRUE(cli.ReadTexts(texts, RTOutputView::kIdFrameCount, " 3 ",
                            {RTOutputView::kIdValueRow, RTOutputView::kIdVelocityRow}));
  EXPECT_EQ(texts[RTOutputView::kIdValueRow],
            " +3.000  -0.500  +0.000  +0.000  +0.000  +0.000  +0.000  +0.000  00000012 ");
  EXPECT_EQ(texts[RTOutputView::kIdVelocityRow].substr(0, 17), " +50.000  +0.000 ");
}

TEST(RtDoggiCli, DoggiPageOverUdp) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::LoopbackSocket peer(SOCK_DGRAM);
  // The CLI takes ports from 1 up, so the test picks a free one; another test may
  // take it first, so a failed bind moves on to the next pick with a new process.
  std::unique_ptr<CliProcess> cli;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    const uint16_t candidate = test::LoopbackSocket(SOCK_DGRAM).Port();
    cli = std::make_unique<CliProcess>();
    ASSERT_TRUE(cli->Start({"--page", "Doggi", "--udp", "--port", QString::number(candidate)}));
    bool opened = false;
    const bool answered = cli->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (answered && opened) port = candidate;
  }
  ASSERT_NE(port, 0) << "the CLI did not open a UDP port";

  DoggiFields f;
  f.pan = DoggiFields::Count(1.0);
  f.tilt = DoggiFields::Count(-2.5);
  f.focus = 0x0100;
  f.zoom = 3;
  f.iris = 0xC1C0;
  f.sled = DoggiFields::Count(10.0);
  peer.SendTo(port, EncodeDoggiPacket(f) + EncodeDoggiPacket(f));
  std::map<int, std::string> texts;
  ASSERT_TRUE(cli->ReadTexts(texts, DoggiView::kIdPacketCount, "     1", {DoggiView::kIdPacketSize}));
  const std::map<int, std::string> expected = {
      {DoggiView::kIdPan, "  1.000"},  {DoggiView::kIdTilt, " -2.500"},  {DoggiView::kIdRoll, "  0.000"},
      {DoggiView::kIdSled, " 10.000"}, {DoggiView::kIdFocus, "  4096"},  {DoggiView::kIdZoom, "    48"},
      {DoggiView::kIdIris, "793600"},  {DoggiView::kIdPacketCount, "     1"}, {DoggiView::kIdPacketSize, "24"},
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(texts[id], text) << "control " << id;
}

}  // namespace
}  // namespace ondrel
