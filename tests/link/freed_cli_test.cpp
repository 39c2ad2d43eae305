// ondrel-cli on the "Free D" page: a FreeD datagram from a loopback socket comes out
// as one JSON line per changed control, every field with its display text.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "protocols/freed/freed_encoder.h"
#include "link_test_support.h"
#include "pages/rig/freed_view.h"

namespace ondrel {
namespace {

// The CLI's JSON lines, read with a bounded wait.
class CliProcess {
 public:
  bool Start(uint16_t port) {
    m_process.start(ONDREL_CLI_PATH, {"--page", "Free D", "--udp", "--port", QString::number(port), "--json",
                                      "--seconds", "30"});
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

 private:
  QProcess m_process;
};

TEST(FreedCli, ShowsEveryFieldOfADatagramAsJson) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::LoopbackSocket peer(SOCK_DGRAM);
  // The CLI takes ports from 1 up, so the test picks a free one; another test may
  // take it first, so a failed bind moves on to the next pick with a new process.
  std::unique_ptr<CliProcess> cli;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    const uint16_t candidate = test::LoopbackSocket(SOCK_DGRAM).Port();
    cli = std::make_unique<CliProcess>();
    ASSERT_TRUE(cli->Start(candidate)) << ONDREL_CLI_PATH;
    bool opened = false;
    const bool answered = cli->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (answered && opened) port = candidate;
  }
  ASSERT_NE(port, 0) << "the CLI did not open a UDP port";

  FreedValues values;
  values.cameraId = 42;
  values.pan = -12.5;
  values.tilt = 3.0;
  values.roll = 0.5;
  values.x = 1.0;
  values.y = 0.0625;
  values.z = -0.5;
  values.zoom = 512;
  values.focus = 77;
  values.userByte1 = 0x80;
  values.userByte2 = 0x01;
  const FreedBytes bytes = EncodeFreed(values);
  peer.SendTo(port, AsChunk(bytes));

  std::map<int, std::string> texts;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    if (line.contains("id") && line.contains("text")) {
      texts[line.value("id").toInt()] = line.value("text").toString().toStdString();
    }
    return texts.count(FreedView::kIdCount) != 0;
  })) << "no count line";
  const std::map<int, std::string> expected = {
      {FreedView::kIdX, "  1.000"},      {FreedView::kIdY, "  0.062"},      {FreedView::kIdZ, " -0.500"},
      {FreedView::kIdPan, "-12.500"},    {FreedView::kIdTilt, "  3.000"},   {FreedView::kIdRoll, "  0.500"},
      {FreedView::kIdFocus, "    77"},   {FreedView::kIdZoom, "   512"},    {FreedView::kIdCameraId, "42"},
      {FreedView::kIdUserBits1, "0x80"}, {FreedView::kIdUserBits2, "0x01"}, {FreedView::kIdCount, "1"},
      {FreedView::kIdChecksum, std::to_string(bytes[28])},
  };
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace ondrel
