// The "Doggi" page end to end: packets written to a pseudo-terminal in pieces of every
// size, or sent as full datagrams, reach the page through the real links, every one
// decoded; the log holds a line per packet while the link still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/format.h"
#include "link_test_support.h"
#include "pages/rig/doggi_view.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

constexpr int kDoggiTab = 11;
constexpr int kPackets = 1000;

DoggiFields Moving(int i) {
  DoggiFields f;
  f.first = static_cast<uint8_t>(i);
  f.focus = static_cast<uint16_t>(0xC100 + i);  // marker bytes in the fields: escapes
  f.iris = 0x7D7D;
  f.zoom = static_cast<uint16_t>(i);
  f.pan = DoggiFields::Count(-45.0 + 0.09 * i);
  f.tilt = DoggiFields::Count(12.5 - 0.01 * i);
  f.roll = i;
  f.sled = DoggiFields::Count(0.5 * i);
  return f;
}

std::string Stream() {
  std::string stream;
  for (int i = 0; i < kPackets; ++i) stream += EncodeDoggiPacket(Moving(i));
  return stream;
}

class DoggiLink : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.dialog.ShowSelectedPage(kDoggiTab);
    ASSERT_EQ(fx.dialog.CurrentPageId(), DoggiView::kPageId);
    fx.dialog.CurrentPage()->window()->InputClick(DoggiView::kIdRawData);
  }
  void TearDown() override { fx.dialog.CloseLinks(); }

  DoggiView& Page() { return *static_cast<DoggiView*>(fx.dialog.CurrentPage()); }
  const Window& Win() { return *Page().window(); }
  uint64_t Packets() { return Page().Decoder().Counters().recordsDecoded; }
  // The last packet of the stream on screen, and nothing bad on the way.
  void ExpectLastPacketShown(uint64_t packets) {
    ASSERT_TRUE(fx.WaitForDisplayTick());
    EXPECT_EQ(Packets(), packets);
    EXPECT_EQ(Page().Decoder().Counters().recordsBad, 0u);
    EXPECT_EQ(Win().Text(DoggiView::kIdPacketCount), Format("%6d", static_cast<int>(packets) - 1));
    EXPECT_EQ(Win().Text(DoggiView::kIdPan), " 44.910");
    EXPECT_EQ(Win().Text(DoggiView::kIdTilt), "  2.510");
    EXPECT_EQ(Win().Text(DoggiView::kIdSled), "499.500");
    EXPECT_EQ(Win().Text(DoggiView::kIdRollCount), "   15984");
    EXPECT_EQ(Win().Text(DoggiView::ByteId(0)), "e7");
    EXPECT_EQ(Win().Text(DoggiView::kIdPacketSize), "24");
  }

  test::ScopedWorkingDirectory m_workingDirectory;  // for "Doggi.log"
  test::DialogFixture fx;
};

TEST_F(DoggiLink, EveryPacketThroughAPseudoTerminalWhateverTheWrites) {
  const std::string stream = Stream();
  std::mt19937 random(451u);
  std::vector<size_t> randomPieces;
  for (int i = 0; i < 500; ++i) randomPieces.push_back(std::uniform_int_distribution<size_t>(1, 200)(random));
  const std::vector<std::pair<const char*, std::vector<size_t>>> rows = {
      {"1", {1}}, {"13", {13}}, {"44", {44}}, {"90", {90}}, {"random", randomPieces},
  };
  uint64_t packets = 0;
  for (const auto& [name, pieces] : rows) {
    SCOPED_TRACE(name);
    test::PtyPair pty;
    fx.OpenSerial(pty.SlavePath());
    ASSERT_TRUE(fx.dialog.SerialIsOpen()) << fx.LastStatus();
    packets += kPackets;
    size_t written = 0, piece = 0, inPiece = 0;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          // A burst at a time, so that the dialog reads between bursts.
          for (size_t burst = 0; burst < 2048 && written < stream.size();) {
            const size_t want = pieces[piece % pieces.size()];
            const ssize_t n =
                ::write(pty.Master(), stream.data() + written, std::min(want - inPiece, stream.size() - written));
            if (n <= 0) break;
            written += static_cast<size_t>(n);
            burst += static_cast<size_t>(n);
            inPiece += static_cast<size_t>(n);
            if (inPiece == want) {
              inPiece = 0;
              ++piece;
            }
          }
          return Packets() >= packets;
        },
        30000))
        << Packets() << " of " << packets;
    ExpectLastPacketShown(packets);
    fx.dialog.CloseLinks();
  }
}

TEST_F(DoggiLink, EveryPacketOfFullDatagramsAndALogLineEach) {
  fx.ClickPage(DoggiView::kIdFileLog);
  const std::string stream = Stream();
  const uint16_t port = fx.OpenUdpOnFreePort();
  ASSERT_NE(port, 0);
  test::LoopbackSocket peer(SOCK_DGRAM);
  for (size_t pos = 0; pos < stream.size(); pos += 1024) peer.SendTo(port, stream.substr(pos, 1024));
  ASSERT_TRUE(test::WaitUntil([&] { return Packets() >= kPackets; })) << Packets();
  ExpectLastPacketShown(kPackets);

  // Every line is in the file while the link runs and the file is still open.
  const std::string log = test::ReadWholeFile("Doggi.log");
  EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), '\n')), kPackets);
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), "-45.000, 12.500, 0.000, 0.000 Raw: fe488c 007a12 \n");
  EXPECT_TRUE(Page().LogFile().IsOpen());
}

}  // namespace
}  // namespace ondrel
