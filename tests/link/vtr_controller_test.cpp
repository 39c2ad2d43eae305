// ondrel-cli as an online deck for an edit controller. The controller here is written
// from the 9-pin protocol description alone (its frames by hand, nothing from the
// program's encoder): on a pseudo-terminal it cues, plays, jogs, shuttles both ways and
// stops, polling status sense and time sense every field as real controllers do, and
// checks each reply's frame and kind, the status bits, and how far the time code moves.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link_test_support.h"

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// A command: CMD1 (group and data count), CMD2, data, then the sum of them all.
Bytes Command(Bytes bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(sum));
  return bytes;
}

const Bytes kAck = {0x10, 0x01, 0x11};
const Bytes kStatusSense = Command({0x61, 0x20, 0x0A});  // status bytes 0 to 9
const Bytes kTimeSenseLtc = Command({0x61, 0x0C, 0x01});

struct Reply {
  Bytes bytes;
  Clock::time_point sent, received;
};

class Controller {
 public:
  explicit Controller(int fd) : m_fd(fd) {}

  // Sends a command and reads one whole reply: CMD1's low nibble is its data count.
  std::optional<Reply> Ask(const Bytes& command, int timeoutMs = 1000) {
    Reply reply;
    reply.sent = Clock::now();
    if (::write(m_fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return std::nullopt;
    const Clock::time_point deadline = reply.sent + std::chrono::milliseconds(timeoutMs);
    while (reply.bytes.empty() || reply.bytes.size() < static_cast<size_t>((reply.bytes[0] & 0x0F) + 3)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd entry{m_fd, POLLIN, 0};
      if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1) return std::nullopt;
      uint8_t byte = 0;
      // One byte at a time, so a reply's end is never read past.
      if (::read(m_fd, &byte, 1) == 1) reply.bytes.push_back(byte);
    }
    reply.received = Clock::now();
    return reply;
  }
  // Nothing arrives within ms milliseconds.
  bool Silent(int ms) {
    pollfd entry{m_fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) == 0;
  }
  // Reads and drops whatever is waiting, for at most ms.
  void Drain(int ms) {
    uint8_t buffer[256];
    while (!Silent(ms) && ::read(m_fd, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int m_fd;
};

bool ChecksumOk(const Bytes& frame) {
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
  return !frame.empty() && static_cast<uint8_t>(sum) == frame.back();
}

int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Frames since midnight of a 74 04 reply at a rate without dropped frames.
int64_t FramesOf(const Bytes& reply, int fps) {
  return FromBcd(reply[2] & 0x3F) +
         int64_t{fps} * (FromBcd(reply[3] & 0x7F) + 60 * (FromBcd(reply[4]) + 60 * FromBcd(reply[5])));
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class VtrController : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
    // Until the program opens the port the line echoes, and an echoed command would
    // pass for a reply.
    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(pty.Master(), TCSANOW, &raw), 0);
    QStringList args = {"--page",   "VTR", "--serial",  QString::fromStdString(pty.SlavePath()),
                        "--parity", "odd", "--seconds", "60"};
    if (GetParam() != 25) args << "--vtr-rate" << QString::number(GetParam());
    // Nobody reads what it prints here; a full pipe would stall it.
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start(ONDREL_CLI_PATH, args);
    ASSERT_TRUE(cli.waitForStarted(10000));
    // The program opens the port after start-up: ask for the device type until it answers.
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
      answered = controller.Ask(Command({0x00, 0x11}), 200).has_value();
    }
    ASSERT_TRUE(answered) << "no reply from ondrel-cli";
    controller.Drain(100);
  }
  void TearDown() override {
    if (cli.state() == QProcess::NotRunning) return;
    cli.write("quit\n");
    cli.closeWriteChannel();
    if (!cli.waitForFinished(5000)) {
      cli.kill();
      cli.waitForFinished(5000);
    }
  }

  // Sends a transport command and polls status and time every field for a while:
  // every reply whole and of its kind, the status bits as given, and the time code
  // moving by the rate times the speed.
  void Phase(const char* name, const Bytes& command, uint8_t byte1, uint8_t byte2, double speed) {
    SCOPED_TRACE(name);
    const auto ack = controller.Ask(command);
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->bytes, kAck);
    const int fps = GetParam();
    const auto field = std::chrono::milliseconds(1000 / 50);
    std::optional<Reply> first, last;
    Clock::time_point next = Clock::now();
    for (int poll = 0; poll < 20; ++poll) {
      next += field;
      std::this_thread::sleep_until(next);
      const auto status = controller.Ask(kStatusSense);
      ASSERT_TRUE(status);
      ASSERT_TRUE(ChecksumOk(status->bytes));
      ASSERT_EQ(status->bytes.size(), 13u);
      EXPECT_EQ(status->bytes[0], 0x7A);
      EXPECT_EQ(status->bytes[1], 0x20);
      EXPECT_EQ(status->bytes[2], 0x00) << "local or no cassette";
      EXPECT_EQ(status->bytes[3], byte1) << "poll " << poll;
      EXPECT_EQ(status->bytes[4], byte2) << "poll " << poll;
      const auto time = controller.Ask(kTimeSenseLtc);
      ASSERT_TRUE(time);
      ASSERT_TRUE(ChecksumOk(time->bytes));
      ASSERT_EQ(time->bytes.size(), 7u);
      EXPECT_EQ(time->bytes[0], 0x74);
      EXPECT_EQ(time->bytes[1], 0x04);
      if (!first) first = time;
      last = time;
    }
    // The deck read its clock between each question and its answer (to the millisecond),
    // and counts whole frames.
    const double rate = fps * speed;
    const double shortest = Seconds(last->sent - first->received) - 0.002;
    const double longest = Seconds(last->received - first->sent) + 0.002;
    const double a = rate * shortest, b = rate * longest;
    const double moved = static_cast<double>(FramesOf(last->bytes, fps) - FramesOf(first->bytes, fps));
    EXPECT_GE(moved, std::min(a, b) - 1.0);
    EXPECT_LE(moved, std::max(a, b) + 1.0);
  }

  test::PtyPair pty;
  QProcess cli;
  Controller controller{pty.Master()};
};

TEST_P(VtrController, RunsADeckThroughCuePlayJogShuttleAndStop) {
  // Cue to 01:00:00:00 (frames, seconds, minutes, hours): stopped there, cue-up complete.
  Phase("cue", Command({0x24, 0x31, 0x00, 0x00, 0x00, 0x01}), 0x20, 0x01, 0.0);
  const auto time = controller.Ask(kTimeSenseLtc);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->bytes, Command({0x74, 0x04, 0x00, 0x00, 0x00, 0x01}));
  // Status byte 1: play 01, stop 20. Byte 2: jog 10, shuttle 20, var 08, reverse 04,
  // servo lock 80. Speed data N runs at 10^(N/32 - 2) times play.
  Phase("play", Command({0x20, 0x01}), 0x01, 0x80, 1.0);
  Phase("jog forward at 0.1", Command({0x21, 0x11, 0x20}), 0x00, 0x10, 0.1);
  Phase("shuttle forward at 10", Command({0x21, 0x13, 0x60}), 0x00, 0x20, 10.0);
  Phase("shuttle reverse at 10", Command({0x21, 0x23, 0x60}), 0x00, 0x24, -10.0);
  Phase("var reverse at play speed", Command({0x21, 0x22, 0x40}), 0x00, 0x0C, -1.0);
  Phase("stop", Command({0x20, 0x00}), 0x20, 0x00, 0.0);
}

TEST_P(VtrController, KeepsEditPointsAndRecoversFromAStrayByte) {
  const auto none = controller.Ask(Command({0x60, 0x10}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->bytes, Command({0x74, 0x10, 0x00, 0x00, 0x00, 0x00}));
  struct Point {
    Bytes preset, sense, reply;
  };
  const std::vector<Point> points = {
      {Command({0x44, 0x14, 0x10, 0x20, 0x30, 0x01}), Command({0x60, 0x10}),
       Command({0x74, 0x10, 0x10, 0x20, 0x30, 0x01})},
      {Command({0x44, 0x15, 0x05, 0x00, 0x31, 0x01}), Command({0x60, 0x11}),
       Command({0x74, 0x11, 0x05, 0x00, 0x31, 0x01})},
  };
  for (const Point& point : points) {
    const auto ack = controller.Ask(point.preset);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->bytes, kAck);
    const auto sensed = controller.Ask(point.sense);
    ASSERT_TRUE(sensed);
    EXPECT_EQ(sensed->bytes, point.reply);
  }
  // A byte of noise gets no answer; the controller's next command after its time-out
  // gets its own answer and nothing else.
  const uint8_t noise = 0x05;
  ASSERT_EQ(::write(pty.Master(), &noise, 1), 1);
  EXPECT_TRUE(controller.Silent(30));
  const auto play = controller.Ask(Command({0x20, 0x01}));
  ASSERT_TRUE(play);
  EXPECT_EQ(play->bytes, kAck);
  EXPECT_TRUE(controller.Silent(30));
  const auto status = controller.Ask(kStatusSense);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->bytes[3], 0x01);
}

INSTANTIATE_TEST_SUITE_P(Rates, VtrController, ::testing::Values(25, 30),
                         [](const ::testing::TestParamInfo<int>& rate) { return std::to_string(rate.param) + "fps"; });

}  // namespace
}  // namespace ondrel
