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

#include "cli_process.h"
#include "link_test_support.h"
#include "pages/rig/freed_view.h"
#include "protocols/freed/freed_encoder.h"

namespace ondrel {
namespace {

TEST(FreedCli, ShowsEveryFieldOfADatagramAsJson) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::LoopbackSocket peer(SOCK_DGRAM);
  uint16_t port = 0;
  const std::unique_ptr<test::CliProcess> cli = test::StartUdpCli("Free D", port);
  ASSERT_NE(cli, nullptr) << "the CLI did not open a UDP port";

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
  ASSERT_TRUE(cli->ReadTexts(texts, [&](const QJsonObject&) { return texts.count(FreedView::kIdCount) != 0; }))
      << "no count line";
  const std::map<int, std::string> expected = {
      {FreedView::kIdX, "  1.000"},
      {FreedView::kIdY, "  0.062"},
      {FreedView::kIdZ, " -0.500"},
      {FreedView::kIdPan, "-12.500"},
      {FreedView::kIdTilt, "  3.000"},
      {FreedView::kIdRoll, "  0.500"},
      {FreedView::kIdFocus, "    77"},
      {FreedView::kIdZoom, "   512"},
      {FreedView::kIdCameraId, "42"},
      {FreedView::kIdUserBits1, "0x80"},
      {FreedView::kIdUserBits2, "0x01"},
      {FreedView::kIdCount, "1"},
      {FreedView::kIdChecksum, std::to_string(bytes[28])},
  };
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace ondrel
