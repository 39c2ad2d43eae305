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

#include "cli_process.h"
#include "link_test_support.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/rt_output_view.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/rt_output/rt_output_encoder.h"

namespace ondrel {
namespace {

using test::CliProcess;

// Collects the texts of controls until the control `until` shows `wanted` and every
// control in `also` has been written (one tick's lines come in the page's order).
bool ReadTexts(CliProcess& cli, std::map<int, std::string>& texts, int until, const std::string& wanted,
               std::initializer_list<int> also) {
  return cli.ReadTexts(texts, [&](const QJsonObject&) {
    if (texts.count(until) == 0 || texts[until] != wanted) return false;
    return std::all_of(also.begin(), also.end(), [&](int id) { return texts.count(id) != 0; });
  });
}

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
  ASSERT_TRUE(ReadTexts(cli, texts, RTOutputView::kIdFrameCount, " 3 ",
                        {RTOutputView::kIdValueRow, RTOutputView::kIdVelocityRow}));
  EXPECT_EQ(texts[RTOutputView::kIdValueRow],
            " +3.000  -0.500  +0.000  +0.000  +0.000  +0.000  +0.000  +0.000  00000012 ");
  EXPECT_EQ(texts[RTOutputView::kIdVelocityRow].substr(0, 17), " +50.000  +0.000 ");
}

TEST(RtDoggiCli, DoggiPageOverUdp) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::LoopbackSocket peer(SOCK_DGRAM);
  uint16_t port = 0;
  const std::unique_ptr<CliProcess> cli = test::StartUdpCli("Doggi", port);
  ASSERT_NE(cli, nullptr) << "the CLI did not open a UDP port";

  DoggiFields f;
  f.pan = DoggiFields::Count(1.0);
  f.tilt = DoggiFields::Count(-2.5);
  f.focus = 0x0100;
  f.zoom = 3;
  f.iris = 0xC1C0;
  f.sled = DoggiFields::Count(10.0);
  peer.SendTo(port, EncodeDoggiPacket(f) + EncodeDoggiPacket(f));
  std::map<int, std::string> texts;
  ASSERT_TRUE(ReadTexts(*cli, texts, DoggiView::kIdPacketCount, "     1", {DoggiView::kIdPacketSize}));
  const std::map<int, std::string> expected = {
      {DoggiView::kIdPan, "  1.000"},  {DoggiView::kIdTilt, " -2.500"},       {DoggiView::kIdRoll, "  0.000"},
      {DoggiView::kIdSled, " 10.000"}, {DoggiView::kIdFocus, "  4096"},       {DoggiView::kIdZoom, "    48"},
      {DoggiView::kIdIris, "793600"},  {DoggiView::kIdPacketCount, "     1"}, {DoggiView::kIdPacketSize, "24"},
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(texts[id], text) << "control " << id;
}

}  // namespace
}  // namespace ondrel
