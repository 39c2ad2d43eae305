// The "VTR" page as a controller meets it: a pseudo-terminal at 38,400 baud, 8 data
// bits, odd parity; the test plays the edit controller on the master side and checks
// every reply byte for byte before it sends the next command.
#include <gtest/gtest.h>
#include <termios.h>

#include <QProcess>
#include <string>
#include <vector>

#include "link_test_support.h"
#include "pages/broadcast/timecode_view.h"
#include "pages/broadcast/vtr_view.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/vtr/vtr_frame.h"

namespace ondrel {
namespace {

constexpr int kVtrTab = 1;
constexpr int kTimecodeTab = 15;
constexpr int kParityOdd = 1;
constexpr int kDataBits8 = 4;

// Reads one whole reply frame from the master, as a controller does.
std::string ReadReply(const test::PtyPair& pty) {
  std::string reply;
  bool done = test::WaitUntil(
      [&] {
        char buffer[64];
        for (ssize_t n; (n = ::read(pty.Master(), buffer, sizeof buffer)) > 0;)
          reply.append(buffer, static_cast<size_t>(n));
        return !reply.empty() && reply.size() >= VtrFrameLength(static_cast<uint8_t>(reply[0]));
      },
      3000);
  return done ? reply : std::string();
}

void WriteMaster(const test::PtyPair& pty, const std::string& bytes) {
  ASSERT_EQ(::write(pty.Master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(VtrSerial, AnswersAControllerByteForByte) {
  test::PtyPair pty;
  test::DialogFixture fixture;
  fixture.dialog.ShowSelectedPage(kVtrTab);
  ASSERT_EQ(fixture.dialog.CurrentPageId(), 135);
  fixture.OpenSerial(pty.SlavePath(), kDataBits8, 0, kParityOdd);
  ASSERT_TRUE(fixture.dialog.SerialIsOpen()) << fixture.LastStatus();
  // The port is set as a 9-pin controller expects it. A pseudo-terminal keeps 8 data
  // bits and no parity whatever it is asked, so the odd parity shows as asked for and
  // checked on input, and named as not held.
  EXPECT_EQ(fixture.LastStatus(),
            "Open Serial Port " + pty.SlavePath() + " OK, but the device did not hold: parity Odd (holds No)");
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(tio.c_iflag & INPCK);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B38400));

  struct Step {
    const char* name;
    VtrFrame command;
    std::string reply;
  };
  const std::vector<Step> steps = {
      {"device type", vtr_command::DeviceTypeRequest(), std::string("\x12\x11\x20\x25\x68", 5)},
      {"cue to 00:01:10:00", vtr_command::CueUpWithData(0x00, 0x10, 0x01, 0x00), "\x10\x01\x11"},
      {"time sense", vtr_command::CurrentTimeSense(), std::string("\x74\x04\x00\x10\x01\x00\x89", 7)},
      {"play", vtr_command::Play(), "\x10\x01\x11"},
      {"stop", vtr_command::Stop(), "\x10\x01\x11"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    WriteMaster(pty, step.command.str());
    EXPECT_EQ(ReadReply(pty), step.reply);
  }
  // After play and stop the tape stands somewhere at or after the cue point; the
  // reply is a well-formed time frame.
  WriteMaster(pty, vtr_command::CurrentTimeSense().str());
  const std::string time = ReadReply(pty);
  ASSERT_EQ(time.size(), 7u);
  EXPECT_EQ(static_cast<uint8_t>(time[6]), VtrChecksum(reinterpret_cast<const uint8_t*>(time.data()), 6));
  EXPECT_EQ(fixture.dialog.CurrentPage()->window()->Text(VTRView::kIdStatus), "Stop      ");
}

TEST(VtrSerial, TwoCommandsInOneWriteAreBothAnswered) {
  test::PtyPair pty;
  test::DialogFixture fixture;
  fixture.dialog.ShowSelectedPage(kVtrTab);
  fixture.OpenSerial(pty.SlavePath(), kDataBits8, 0, kParityOdd);
  ASSERT_TRUE(fixture.dialog.SerialIsOpen());
  WriteMaster(pty, vtr_command::DeviceTypeRequest().str() + vtr_command::Play().str());
  std::string replies;
  ASSERT_TRUE(test::WaitUntil([&] {
    char buffer[64];
    for (ssize_t n; (n = ::read(pty.Master(), buffer, sizeof buffer)) > 0;)
      replies.append(buffer, static_cast<size_t>(n));
    return replies.size() >= 8;
  }));
  EXPECT_EQ(replies, std::string("\x12\x11\x20\x25\x68\x10\x01\x11", 8));
}

TEST(TimecodeSerial, AReaderRecordInTwoPiecesIsShown) {
  test::PtyPair pty;
  test::DialogFixture fixture;
  fixture.dialog.ShowSelectedPage(kTimecodeTab);
  ASSERT_EQ(fixture.dialog.CurrentPageId(), 150);
  fixture.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(fixture.dialog.SerialIsOpen());
  const auto record = EncodeReaderRecord({7, 56, 34, 12});
  const std::string bytes(reinterpret_cast<const char*>(record.data()), record.size());
  WriteMaster(pty, bytes.substr(0, 4));
  ASSERT_TRUE(test::WaitUntil([&] { return fixture.Received().size() == 4; }));
  WriteMaster(pty, bytes.substr(4));
  ASSERT_TRUE(test::WaitUntil([&] { return fixture.Received().size() == bytes.size(); }));
  ASSERT_GE(fixture.chunks.size(), 2u);
  const Window* win = fixture.dialog.CurrentPage()->window();
  EXPECT_EQ(win->Text(TimecodeView::kIdTimecode), "07:56:34:12\n");
  EXPECT_TRUE(win->IsChecked(TimecodeView::kIdReader));
}

TEST(VtrSerial, TheCommandLineProgramAnswersAController) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  test::PtyPair pty;
  // Until the program opens the port the line echoes, and an echoed command would
  // pass for a reply.
  termios raw{};
  ASSERT_EQ(::tcgetattr(pty.Master(), &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(pty.Master(), TCSANOW, &raw), 0);
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--page", "VTR", "--serial", QString::fromStdString(pty.SlavePath()), "--parity", "odd",
                              "--seconds", "30"});
  ASSERT_TRUE(cli.waitForStarted(10000));
  // The program opens the port after start-up: ask until it answers.
  std::string reply;
  for (int attempt = 0; attempt < 50 && reply.empty(); ++attempt) {
    WriteMaster(pty, vtr_command::DeviceTypeRequest().str());
    reply = pty.ReadMaster(200);
  }
  ASSERT_FALSE(reply.empty()) << "no reply from ondrel-cli";
  // Replies to earlier attempts may follow; each is the device type.
  test::WaitUntil(
      [&] {
        const std::string more = pty.ReadMaster(100);
        reply += more;
        return more.empty();
      },
      3000);
  const std::string deviceType("\x12\x11\x20\x25\x68", 5);
  ASSERT_EQ(reply.size() % deviceType.size(), 0u);
  for (size_t at = 0; at < reply.size(); at += deviceType.size()) EXPECT_EQ(reply.substr(at, 5), deviceType);
  WriteMaster(pty, vtr_command::Play().str());
  EXPECT_EQ(ReadReply(pty), "\x10\x01\x11");
  WriteMaster(pty, std::string("\x20\x70\x90", 3));
  EXPECT_EQ(ReadReply(pty), std::string("\x11\x12\x01\x24", 4));
  cli.write("quit\n");
  cli.closeWriteChannel();
  if (!cli.waitForFinished(5000)) {
    cli.kill();
    cli.waitForFinished(5000);
  }
}

}  // namespace
}  // namespace ondrel
