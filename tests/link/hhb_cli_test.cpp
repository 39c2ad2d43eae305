// ondrel-cli on the "HHB" page with a simulated box on a pseudo-terminal: the box's
// inputs come out as JSON lines, and a line set from the command line reaches the LCD.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <string>

#include "hhb_box_simulator.h"

namespace ondrel {
namespace {

TEST(HhbCli, ShowsTheBoxAndWritesItsLcd) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::HhbBoxSimulator box;
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--page", "HHB", "--serial", QString::fromStdString(box.SlavePath()), "--json",
                              "--seconds", "30", "--do", "set 1074 TEXT"});
  ASSERT_TRUE(cli.waitForStarted(10000));

  HhbInputs inputs;
  inputs.keySwitch[1] = 0xFE;  // key 1
  inputs.encoder = 4660;
  bool keyShown = false;
  bool encoderShown = false;
  bool lineWritten = false;
  QDeadlineTimer deadline(15000);
  for (int round = 0; round < 2000 && !deadline.hasExpired() && !(keyShown && encoderShown && lineWritten); ++round) {
    box.SendStatus(inputs);  // the box reports about every 20 ms
    cli.waitForReadyRead(20);
    while (cli.canReadLine()) {
      const QJsonObject line = QJsonDocument::fromJson(cli.readLine()).object();
      const int id = line.value("id").toInt();
      if (id == 1069 && line.value("check").toInt() == 1) keyShown = true;
      if (id == 1067 && line.value("pos").toInt() == 4660) encoderShown = true;
    }
    box.Read();
    for (const test::BoxPacket& packet : box.LcdPackets()) {
      if (packet.LineIndex() == 0 && packet.LineText() == "TEXT                " && packet.checksumOk)
        lineWritten = true;
    }
    if (cli.state() == QProcess::NotRunning) break;
  }
  cli.write("quit\n");
  cli.closeWriteChannel();
  if (!cli.waitForFinished(5000)) {
    cli.kill();
    cli.waitForFinished(5000);
  }
  EXPECT_TRUE(keyShown);
  EXPECT_TRUE(encoderShown);
  EXPECT_TRUE(lineWritten);
}

}  // namespace
}  // namespace ondrel
