// ondrel-cli on the Space and Wheels pages with a serial device: what the device
// sends comes out as JSON lines of the page's controls, and Init goes out on the port.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <map>
#include <string>

#include "cli_process.h"
#include "link_test_support.h"
#include "pages/page_table.h"
#include "pages/tracking/spaceball_view.h"
#include "pages/tracking/wheel_view.h"
#include "protocols/spaceball/spaceball_encoder.h"

namespace ondrel::test {
namespace {

// The CLI on a serial device; texts keeps the latest text of each control since the start.
class Cli : public CliProcess {
 public:
  Cli(const std::string& page, const std::string& device) {
    Start({"--page", QString::fromStdString(page), "--serial", QString::fromStdString(device)}, 60);
  }
  template <typename Done>
  bool ReadUntil(Done done, int timeoutMs = 10000) {
    return ReadTexts(texts, done, timeoutMs);
  }
  bool Opened() {
    return ReadUntil([](const QJsonObject& line) { return line.value("status").toString().startsWith("Open Serial"); });
  }

  Texts texts;
};

TEST(SpaceballWheelsCli, SpaceShowsEveryChunkAndSendsInit) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  PtyPair pty;
  Cli cli("Space", pty.SlavePath());
  ASSERT_TRUE(cli.Opened());
  const std::string chunks[] = {"\x44\x01\x02\x03\x04\x05\x06\x07\x08", "\xF3"};
  const std::string packets[] = {"68 01 02 03 04 05 06 07", "06 07 08 -13"};
  const std::string sizes[] = {"09", "01"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(::write(pty.Master(), chunks[i].data(), chunks[i].size()), static_cast<ssize_t>(chunks[i].size()));
    EXPECT_TRUE(cli.ReadUntil([&](const QJsonObject&) {
      return cli.texts[SpaceballView::kIdPacket] == packets[i] && cli.texts[SpaceballView::kIdSize] == sizes[i];
    })) << cli.texts[SpaceballView::kIdPacket]
        << " / " << cli.texts[SpaceballView::kIdSize];
  }
  cli.Do("click 1135");
  std::string written;
  ASSERT_TRUE(WaitUntil([&] {
    written += pty.ReadMaster(10);
    return written.size() >= kSpaceballInit.size();
  }));
  EXPECT_EQ(written, kSpaceballInit);
}

TEST(SpaceballWheelsCli, Click2IsThePagesCancelAndMain2TheMainDialogs) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  PtyPair pty;
  Cli cli("Space", pty.SlavePath());
  ASSERT_TRUE(cli.Opened());
  cli.Do("click 2");  // the page's own Cancel: the page hides, the program goes on
  EXPECT_TRUE(cli.ReadUntil([](const QJsonObject& line) {
    return line.value("window").toInt() == SpaceballView::kPageId && line.contains("visible") &&
           line.value("visible").toInt() == 0;
  }));
  ASSERT_EQ(::write(pty.Master(), "\x41\x01\x02", 3), 3);
  EXPECT_TRUE(cli.ReadUntil([&](const QJsonObject&) { return cli.texts[SpaceballView::kIdPacket] == "65 01 02"; }));
  EXPECT_EQ(cli.Process().state(), QProcess::Running);
  cli.Do("click main:2");  // the main dialog's Cancel ends the program
  ASSERT_TRUE(cli.Process().waitForFinished(10000));
  EXPECT_EQ(cli.Process().exitCode(), 0);
  EXPECT_EQ(cli.Process().readAllStandardError().toStdString(), "");
}

TEST(SpaceballWheelsCli, WheelsShowsTheStream) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  PtyPair pty;
  Cli cli("Wheels", pty.SlavePath());
  ASSERT_TRUE(cli.Opened());
  const std::string text = "X5 1 2 3 4 5 6 7 8 9 X6 1.5 2 3 4 5 6 7 8 9\r\nX";
  ASSERT_EQ(::write(pty.Master(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Whether the two records come in one read or two, the second one is on show last.
  // The elapsed count is the last line of a record.
  EXPECT_TRUE(cli.ReadUntil([&](const QJsonObject& line) {
    return cli.texts[WheelView::kIdPositions[0]] == "1.500" && line.value("id").toInt() == WheelView::kIdElapsed;
  }));
  EXPECT_EQ(cli.texts[WheelView::kIdPositions[6]], "7.000");
  // Elapsed 1 after record 5, or 6 after the start when both came in one read.
  const bool oneRead = cli.texts[WheelView::kIdElapsed] == "6";
  EXPECT_EQ(cli.texts[WheelView::kIdVelocities[0]], oneRead ? "-15.000" : "-30.000");
  EXPECT_EQ(cli.texts[WheelView::kIdVelocities[6]], oneRead ? "-70.000" : "  0.000");
}

}  // namespace
}  // namespace ondrel::test
