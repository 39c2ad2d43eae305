// The 9-pin deck: replies byte for byte, the transport and its counter under any poll
// rate, and framing however the controller's bytes are cut.
#include "protocols/vtr/vtr_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;

// A command as the protocol lays it out, its checksum appended here rather than by the
// encoder under test.
Bytes Cmd(Bytes bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(sum));
  return bytes;
}

struct Recorder : VtrSink {
  void Reply(const uint8_t* bytes, size_t length) override { replies.emplace_back(bytes, bytes + length); }
  void Show(VtrField field, std::string_view text) override { shown.emplace_back(field, std::string(text)); }
  void Log(const VtrLogEntry& entry) override { log.push_back(entry); }
  std::string Last(VtrField field) const {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (it->first == field) return it->second;
    }
    return {};
  }
  std::vector<Bytes> replies;
  std::vector<std::pair<VtrField, std::string>> shown;
  std::vector<VtrLogEntry> log;
};

Bytes FromFrame(const VtrFrame& frame) { return Bytes(frame.data(), frame.data() + frame.size); }

class Deck : public ::testing::Test {
 protected:
  void Send(const Bytes& bytes) { machine.Feed(bytes, nowMs, out); }
  void Send(const VtrFrame& frame) { machine.Feed(ByteSpan(frame.data(), frame.size), nowMs, out); }
  Bytes LastReply() const { return out.replies.empty() ? Bytes{} : out.replies.back(); }

  VtrMachine machine;
  Recorder out;
  uint64_t nowMs = 1000;
};

TEST_F(Deck, AnswersEachCommandByteForByte) {
  struct Row {
    const char* name;
    Bytes command;
    Bytes reply;
    VtrField field;
    std::string text;  // empty: the field is not written
  };
  const std::vector<Row> rows = {
      {"device type", {0x00, 0x11, 0x11}, {0x12, 0x11, 0x20, 0x25, 0x68}, VtrField::kStatus, ""},
      {"stop", {0x20, 0x00, 0x20}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Stop      "},
      {"play", {0x20, 0x01, 0x21}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Play      "},
      {"record", {0x20, 0x02, 0x22}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Record    "},
      {"fast forward", {0x20, 0x10, 0x30}, {0x10, 0x01, 0x11}, VtrField::kStatus, "FFWD      "},
      {"rewind", {0x20, 0x20, 0x40}, {0x10, 0x01, 0x11}, VtrField::kStatus, "FREV      "},
      {"preroll", {0x20, 0x30, 0x50}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Preroll   "},
      {"preview", {0x20, 0x40, 0x60}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Preview   "},
      {"review", {0x20, 0x41, 0x61}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Review    "},
      {"auto edit", {0x20, 0x42, 0x62}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Auto Edit "},
      {"EE off", {0x20, 0x60, 0x80}, {0x10, 0x01, 0x11}, VtrField::kStatus, "EE Off    "},
      {"EE on", {0x20, 0x61, 0x81}, {0x10, 0x01, 0x11}, VtrField::kStatus, "EE On     "},
      {"edit off", {0x20, 0x64, 0x84}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Edit Off  "},
      {"edit on", {0x20, 0x65, 0x85}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Edit On   "},
      {"var forward", {0x21, 0x12, 0x07, 0x3A}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Var Forward 07\n"},
      {"var reverse", {0x21, 0x22, 0x10, 0x53}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Var Reverse 10\n"},
      {"jog forward", {0x21, 0x11, 0x40, 0x72}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Jog Forward 40\n"},
      {"shuttle reverse two bytes",
       {0x22, 0x23, 0x40, 0x80, 0x05},
       {0x10, 0x01, 0x11},
       VtrField::kStatus,
       "Shuttle Reverse 40 80\n"},
      {"local disable", {0x00, 0x0C, 0x0C}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Local Disable"},
      {"local enable", {0x00, 0x1D, 0x1D}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Local Enable"},
      {"standby off", {0x20, 0x04, 0x24}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Standby Off"},
      {"standby on", {0x20, 0x05, 0x25}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Standby On"},
      {"eject", {0x20, 0x0F, 0x2F}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Eject     "},
      {"in entry", {0x40, 0x10, 0x50}, {0x10, 0x01, 0x11}, VtrField::kStatus, "In Entry  "},
      {"out entry", {0x40, 0x11, 0x51}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Out Entry "},
      {"cue",
       {0x24, 0x31, 0x00, 0x10, 0x01, 0x00, 0x66},
       {0x10, 0x01, 0x11},
       VtrField::kStatus,
       "Cue to point 00,10,01,00\n"},
      {"A mode off", {0x40, 0x40, 0x80}, {0x10, 0x01, 0x11}, VtrField::kStatus, "A Mode Off"},
      {"A mode on", {0x40, 0x41, 0x81}, {0x10, 0x01, 0x11}, VtrField::kStatus, "A Mode On "},
      {"edit preset", {0x41, 0x30, 0xAB, 0x1C}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Edit Preset ab\n"},
      {"in point", {0x44, 0x14, 1, 2, 3, 4, 0x62}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Set In point 01,02,03,04\n"},
      {"out point",
       {0x44, 0x15, 1, 2, 3, 4, 0x63},
       {0x10, 0x01, 0x11},
       VtrField::kStatus,
       "Set Out point 01,02,03,04\n"},
      {"preroll time",
       {0x44, 0x31, 1, 2, 3, 4, 0x7F},
       {0x10, 0x01, 0x11},
       VtrField::kStatus,
       "Set Preroll 01,02,03,04\n"},
      {"in data sense before any in point", {0x60, 0x10, 0x70}, {0x74, 0x10, 0, 0, 0, 0, 0x84}, VtrField::kStatus, ""},
      {"out data sense before any out point",
       {0x60, 0x11, 0x71},
       {0x74, 0x11, 0, 0, 0, 0, 0x85},
       VtrField::kStatus,
       ""},
      {"status sense of no bytes", {0x61, 0x20, 0x00, 0x81}, {0x70, 0x20, 0x90}, VtrField::kError, ""},
      {"unknown", {0x20, 0x70, 0x90}, {0x11, 0x12, 0x01, 0x24}, VtrField::kError, "What - 2070?? \n"},
      {"bad checksum",
       {0x20, 0x01, 0x22},
       {0x11, 0x12, 0x04, 0x27},
       VtrField::kError,
       "Checksum failure calculated: 21 rcvd: 22\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VtrMachine fresh;
    Recorder rec;
    fresh.Feed(row.command, 0, rec);
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0], row.reply);
    EXPECT_EQ(rec.Last(row.field), row.text);
    EXPECT_EQ(fresh.Pending(), 0u);
  }
}

TEST_F(Deck, EveryReplyIsAWellFormedFrame) {
  // Every CMD1 (so every data count) and CMD2, with a good checksum and a bad one.
  for (int cmd1 = 0; cmd1 < 256; ++cmd1) {
    for (int cmd2 = 0; cmd2 < 256; ++cmd2) {
      Bytes frame(VtrFrameLength(static_cast<uint8_t>(cmd1)), 0x01);
      frame[0] = static_cast<uint8_t>(cmd1);
      frame[1] = static_cast<uint8_t>(cmd2);
      frame.back() = VtrChecksum(frame.data(), frame.size() - 1);
      Send(frame);
      frame.back() ^= 0x5A;
      Send(frame);
    }
  }
  ASSERT_EQ(out.replies.size(), 256u * 256u * 2u);
  for (const Bytes& reply : out.replies) {
    ASSERT_GE(reply.size(), 3u);
    ASSERT_EQ(VtrFrameLength(reply[0]), reply.size()) << ::testing::PrintToString(reply);
    ASSERT_EQ(VtrChecksum(reply.data(), reply.size() - 1), reply.back()) << ::testing::PrintToString(reply);
  }
  EXPECT_EQ(machine.ChecksumErrors(), 256u * 256u);
  EXPECT_EQ(machine.Pending(), 0u);
}

// The counter as the four BCD bytes of a time reply (frames first), flags masked.
int64_t CounterOfReply(const Bytes& reply, int fps) {
  return VtrMachine::FromBcd(reply[2] & 0x3F) + int64_t{fps} * VtrMachine::FromBcd(reply[3] & 0x7F) +
         int64_t{fps} * 60 * VtrMachine::FromBcd(reply[4]) + int64_t{fps} * 3600 * VtrMachine::FromBcd(reply[5]);
}

TEST_F(Deck, TimeSenseAnswersTheSourceItsDataByteAsksFor) {
  machine.SetCounter(12345, nowMs);  // 00:08:13:20 at 25 frames a second
  struct Row {
    uint8_t request;
    Bytes reply;  // without the checksum
    std::string name;
  };
  const std::vector<Row> rows = {
      {0x00, {0x74, 0x04, 0x20, 0x13, 0x08, 0x00}, "Time sense LTC"},
      {0x01, {0x74, 0x04, 0x20, 0x13, 0x08, 0x00}, "Time sense LTC"},
      {0x02, {0x74, 0x06, 0x20, 0x13, 0x08, 0x00}, "Time sense VITC"},
      {0x03, {0x74, 0x04, 0x20, 0x13, 0x08, 0x00}, "Time sense LTC"},
      {0x04, {0x74, 0x00, 0x20, 0x13, 0x08, 0x00}, "Time sense timer-1"},
      {0x08, {0x74, 0x01, 0x20, 0x13, 0x08, 0x00}, "Time sense timer-2"},
      {0x10, {0x74, 0x05, 0x00, 0x00, 0x00, 0x00}, "Time sense LTC user bits"},
      {0x20, {0x74, 0x07, 0x00, 0x00, 0x00, 0x00}, "Time sense VITC user bits"},
      {0x11, {0x78, 0x04, 0x20, 0x13, 0x08, 0x00, 0, 0, 0, 0}, "Time sense LTC and user bits"},
      {0x22, {0x78, 0x06, 0x20, 0x13, 0x08, 0x00, 0, 0, 0, 0}, "Time sense VITC and user bits"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "request " << int{row.request});
    Send(Cmd({0x61, 0x0C, row.request}));
    EXPECT_EQ(LastReply(), Cmd(row.reply));
    ASSERT_GE(out.log.size(), 2u);
    EXPECT_EQ(out.log[out.log.size() - 2].name, row.name);
  }
  EXPECT_EQ(out.Last(VtrField::kTime), "00:08:13:20");
  EXPECT_EQ(out.Last(VtrField::kCode), "20 13 08 00");
  // The last frame of the day, and a count past it held within the day.
  machine.SetCounter(25 * 86400 - 1, nowMs);
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x24, 0x59, 0x59, 0x23}));
  machine.SetCounter(25 * 86400 + 30, nowMs);
  EXPECT_EQ(machine.Counter(nowMs), 30);
}

TEST_F(Deck, StatusSenseFollowsTheTransport) {
  // Byte 1: play 01, fast forward 04, rewind 08, eject 10, stop 20, standby 80.
  // Byte 2: cue up done 01, still 02, reverse 04, var 08, jog 10, shuttle 20, servo lock 80.
  struct Row {
    const char* name;
    Bytes command;
    uint8_t byte1, byte2;
  };
  const std::vector<Row> rows = {
      {"at start", {}, 0x20, 0x00},
      {"play", {0x20, 0x01}, 0x01, 0x80},
      {"stop", {0x20, 0x00}, 0x20, 0x00},
      {"fast forward", {0x20, 0x10}, 0x04, 0x00},
      {"rewind", {0x20, 0x20}, 0x08, 0x04},
      {"cue up", {0x24, 0x31, 0x00, 0x00, 0x00, 0x01}, 0x20, 0x01},
      {"jog forward", {0x21, 0x11, 0x20}, 0x00, 0x10},
      {"var forward", {0x21, 0x12, 0x40}, 0x00, 0x08},
      {"shuttle forward", {0x21, 0x13, 0x60}, 0x00, 0x20},
      {"jog reverse", {0x21, 0x21, 0x20}, 0x00, 0x14},
      {"var reverse", {0x21, 0x22, 0x40}, 0x00, 0x0C},
      {"shuttle reverse", {0x21, 0x23, 0x60}, 0x00, 0x24},
      {"shuttle at still", {0x21, 0x13, 0x00}, 0x00, 0x22},
      {"preroll", {0x20, 0x30}, 0x20, 0x01},
      {"eject", {0x20, 0x0F}, 0x30, 0x00},
      {"standby on", {0x20, 0x05}, 0xB0, 0x00},
      {"play in standby", {0x20, 0x01}, 0x81, 0x80},
      {"standby off", {0x20, 0x04}, 0x01, 0x80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.command.empty()) {
      Send(Cmd(row.command));
      ASSERT_EQ(LastReply(), (Bytes{0x10, 0x01, 0x11}));
    }
    // Bytes 0 to 9, as controllers poll them: remote, cassette in, nothing else set.
    Send(Cmd({0x61, 0x20, 0x0A}));
    const Bytes status = LastReply();
    ASSERT_EQ(status.size(), 13u);
    EXPECT_EQ(status[0], 0x7A);
    EXPECT_EQ(status[1], 0x20);
    EXPECT_EQ(status[2], 0x00);
    EXPECT_EQ(status[3], row.byte1);
    EXPECT_EQ(status[4], row.byte2);
    for (size_t i = 5; i < 12; ++i) EXPECT_EQ(status[i], 0x00) << "byte " << i - 2;
  }
  // The start nibble picks the first byte: bytes 1 to 2 only.
  Send(Cmd({0x61, 0x20, 0x12}));
  EXPECT_EQ(LastReply(), Cmd({0x72, 0x20, 0x01, 0x80}));
  // Bytes past the table read as 0, and the frame stays whole.
  Send(Cmd({0x61, 0x20, 0xFF}));
  Bytes zeros = {0x7F, 0x20};
  zeros.resize(17, 0x00);
  EXPECT_EQ(LastReply(), Cmd(zeros));
  Send(Cmd({0x40, 0x41}));
  Send(Cmd({0x20, 0x61}));
  Send(Cmd({0x20, 0x65}));
  Send(Cmd({0x61, 0x20, 0x32}));
  EXPECT_EQ(LastReply(), Cmd({0x72, 0x20, 0x80, 0x50}));  // auto mode; full EE and edit
}

TEST(VtrSpeedLaw, DataGivesTenToTheNOver32MinusTwo) {
  struct Row {
    Bytes data;
    double speed;
  };
  const std::vector<Row> rows = {
      {{0x00}, 0.0},                // still
      {{0x01}, 0.010746078283213},  // 10^(1/32 - 2)
      {{0x20}, 0.1},                // a tenth
      {{0x40}, 1.0},                // play
      {{0x4F}, 2.9427271762092},    // about 2.9 times
      {{0x60}, 10.0},
      {{0x80}, 100.0},
      {{0x40, 0x00}, 1.0},
      {{0x40, 0x80}, 1.0 + 0.5 * (1.0746078283213 - 1.0)},  // halfway to N = 65
      {{0x00, 0x80}, 0.5 * 0.010746078283213},              // halfway from still
      {{}, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.data));
    EXPECT_NEAR(VtrSpeedOfData(row.data.data(), row.data.size()), row.speed, row.speed * 1e-9 + 1e-12);
  }
}

TEST_F(Deck, SpeedCommandsRunAtTheLawsSpeedBothWays) {
  struct Row {
    Bytes command;
    VtrMotion motion;
    double speed;
  };
  const std::vector<Row> rows = {
      {{0x21, 0x12, 0x40}, VtrMotion::kVar, 1.0},
      {{0x21, 0x22, 0x40}, VtrMotion::kVar, -1.0},
      {{0x21, 0x11, 0x20}, VtrMotion::kJog, 0.1},
      {{0x21, 0x21, 0x20}, VtrMotion::kJog, -0.1},
      {{0x21, 0x13, 0x60}, VtrMotion::kShuttle, 10.0},
      {{0x21, 0x23, 0x60}, VtrMotion::kShuttle, -10.0},
      {{0x22, 0x13, 0x40, 0x80}, VtrMotion::kShuttle, 1.037304},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.command));
    Send(Cmd(row.command));
    EXPECT_EQ(LastReply(), (Bytes{0x10, 0x01, 0x11}));
    EXPECT_EQ(machine.Motion(), row.motion);
    EXPECT_NEAR(machine.Speed(), row.speed, 1e-6);
  }
  // Var at play speed for 10 s moves the time code 10 s, not 64 times that.
  machine.SetCounter(0, nowMs);
  Send(Cmd({0x21, 0x12, 0x40}));
  nowMs += 10000;
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x00, 0x10, 0x00, 0x00}));
}

TEST_F(Deck, CueSetsTheCounterAndStops) {
  Send(Cmd({0x20, 0x01}));
  Send(Bytes{0x24, 0x31, 0x00, 0x10, 0x01, 0x00, 0x66});
  EXPECT_EQ(machine.Counter(nowMs), 1750);
  EXPECT_EQ(machine.Motion(), VtrMotion::kStop);
  nowMs += 1000;
  EXPECT_EQ(machine.Counter(nowMs), 1750);
  // Hours above 23 stay within the day: 99:00:00:00 is 3 days and 3 hours.
  Send(Cmd({0x24, 0x31, 0x00, 0x00, 0x00, 0x99}));
  EXPECT_EQ(machine.Counter(nowMs), 3 * 90000);
  // The drop-frame and colour-frame flags of the frames byte are not frame numbers.
  Send(Cmd({0x24, 0x31, 0xC5, 0x00, 0x00, 0x00}));
  EXPECT_EQ(machine.Counter(nowMs), 5);
}

TEST_F(Deck, EditPointsRoundTripAndPrerollCuesBeforeTheInPoint) {
  Send(Cmd({0x44, 0x14, 0x12, 0x34, 0x56, 0x01}));  // in 01:56:34:12
  Send(Cmd({0x44, 0x15, 0x00, 0x00, 0x00, 0x02}));  // out 02:00:00:00
  Send(Cmd({0x60, 0x10}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x10, 0x12, 0x34, 0x56, 0x01}));
  EXPECT_EQ(out.log.back().name, "In data 01:56:34:12");
  Send(Cmd({0x60, 0x11}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x11, 0x00, 0x00, 0x00, 0x02}));
  // Preroll of 5 s: cued 5 s before the in point, cue-up complete.
  Send(Cmd({0x44, 0x31, 0x00, 0x05, 0x00, 0x00}));
  Send(Cmd({0x20, 0x30}));
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x12, 0x29, 0x56, 0x01}));
  Send(Cmd({0x61, 0x20, 0x21}));
  EXPECT_EQ(LastReply(), Cmd({0x71, 0x20, 0x01}));
  // In and out entry take the tape's own position.
  machine.SetCounter(90000 + 25 * 61 + 7, nowMs);
  Send(Cmd({0x40, 0x10}));
  Send(Cmd({0x40, 0x11}));
  Send(Cmd({0x60, 0x10}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x10, 0x07, 0x01, 0x01, 0x01}));
  Send(Cmd({0x60, 0x11}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x11, 0x07, 0x01, 0x01, 0x01}));
}

TEST_F(Deck, CounterRunsAtTheRateTimesTheSpeedWhateverThePollRate) {
  struct Rate {
    VtrFrameRate rate;
    double perSecond;
  };
  const Rate rates[] = {{VtrFrameRate::k24, 24.0},
                        {VtrFrameRate::k25, 25.0},
                        {VtrFrameRate::k2997Drop, 30000.0 / 1001.0},
                        {VtrFrameRate::k30, 30.0}};
  struct Start {
    Bytes command;
    double speed;
  };
  const std::vector<Start> starts = {{{0x20, 0x01}, 1.0},        {{0x20, 0x10}, 5.0},
                                     {{0x20, 0x20}, -5.0},       {{0x21, 0x13, 0x60}, 10.0},
                                     {{0x21, 0x21, 0x20}, -0.1}, {{0x21, 0x12, 0x4F}, 2.9427271762092}};
  for (const Rate& rate : rates) {
    for (int interval : {10, 20, 33, 40}) {
      for (const Start& start : starts) {
        SCOPED_TRACE(::testing::Message() << VtrFrameRateText(rate.rate) << " fps, poll every " << interval << " ms, "
                                          << ::testing::PrintToString(start.command));
        VtrMachine deck(rate.rate);
        Recorder rec;
        uint64_t now = 5000;
        deck.SetCounter(VtrRate(rate.rate).framesPerDay / 2, now);
        const Bytes command = Cmd(start.command);
        deck.Feed(ByteSpan(command.data(), command.size()), now, rec);
        const uint64_t begin = now;
        const int64_t first = deck.Counter(now);
        const Bytes poll = Cmd({0x61, 0x0C, 0x01});
        for (int i = 0; i < 300; ++i) {
          now += static_cast<uint64_t>(interval);
          deck.Feed(ByteSpan(poll.data(), poll.size()), now, rec);
        }
        const double seconds = static_cast<double>(now - begin) / 1000.0;
        EXPECT_NEAR(static_cast<double>(deck.Counter(now) - first), start.speed * rate.perSecond * seconds, 1.0);
        // The last reply reads as the counter's time code.
        const VtrTimecode tc = deck.TimecodeAt(now);
        const Bytes& reply = rec.replies.back();
        EXPECT_EQ(VtrMachine::FromBcd(reply[2] & 0x3F), tc.frames);
        EXPECT_EQ(VtrMachine::FromBcd(reply[3]), tc.seconds);
        EXPECT_EQ(VtrMachine::FromBcd(reply[4]), tc.minutes);
        EXPECT_EQ(VtrMachine::FromBcd(reply[5]), tc.hours);
        EXPECT_EQ((reply[2] & 0x40) != 0, rate.rate == VtrFrameRate::k2997Drop);
      }
    }
  }
}

TEST_F(Deck, PlayStepsOneFrameOfTimeCodePerFramePeriod) {
  // At 25 frames a second a frame lasts 40 ms: every 40 ms the frames field steps by
  // one, never two, and 10 s of play move the time code 10 s.
  Send(Cmd({0x20, 0x01}));
  const uint64_t begin = nowMs;
  int64_t previous = 0;
  for (int ms = 0; ms <= 10000; ms += 20) {
    nowMs = begin + static_cast<uint64_t>(ms);
    Send(Cmd({0x61, 0x0C, 0x01}));
    const int64_t counter = CounterOfReply(LastReply(), 25);
    EXPECT_EQ(counter, ms / 40) << "at " << ms << " ms";
    EXPECT_LE(counter - previous, 1);
    previous = counter;
  }
  EXPECT_EQ(out.Last(VtrField::kTime), "00:00:10:00");
}

TEST(VtrTimecodeTest, DropFrameSkipsTwoNumbersEachMinuteButTheTenth) {
  struct Row {
    int64_t counter;
    VtrTimecode tc;
  };
  const std::vector<Row> rows = {
      {0, {0, 0, 0, 0}},       {1799, {0, 0, 59, 29}}, {1800, {0, 1, 0, 2}},   {3598, {0, 2, 0, 2}},
      {17981, {0, 9, 59, 29}}, {17982, {0, 10, 0, 0}}, {107892, {1, 0, 0, 0}}, {2589407, {23, 59, 59, 29}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.counter);
    const VtrTimecode tc = VtrTimecodeOf(row.counter, VtrFrameRate::k2997Drop);
    EXPECT_EQ(tc.hours, row.tc.hours);
    EXPECT_EQ(tc.minutes, row.tc.minutes);
    EXPECT_EQ(tc.seconds, row.tc.seconds);
    EXPECT_EQ(tc.frames, row.tc.frames);
    EXPECT_EQ(VtrCounterOf(tc, VtrFrameRate::k2997Drop), row.counter);
  }
  for (VtrFrameRate rate : {VtrFrameRate::k24, VtrFrameRate::k25, VtrFrameRate::k2997Drop, VtrFrameRate::k30}) {
    for (int64_t c = 0; c < VtrRate(rate).framesPerDay; c += 997) {
      ASSERT_EQ(VtrCounterOf(VtrTimecodeOf(c, rate), rate), c) << VtrFrameRateText(rate);
    }
  }
  // A frame number the minute skips reads as the first one it has.
  EXPECT_EQ(VtrCounterOf({0, 1, 0, 0}, VtrFrameRate::k2997Drop), 1800);
}

TEST_F(Deck, ARateChangeKeepsTheTimeCode) {
  Send(Cmd({0x24, 0x31, 0x24, 0x30, 0x15, 0x01}));  // 01:15:30:24
  machine.SetRate(VtrFrameRate::k30, nowMs);
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x24, 0x30, 0x15, 0x01}));
  machine.SetRate(VtrFrameRate::k2997Drop, nowMs);
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x64, 0x30, 0x15, 0x01}));  // drop-frame flag set
  EXPECT_EQ(out.Last(VtrField::kTime), "01:15:30;24");
  machine.SetRate(VtrFrameRate::k24, nowMs);  // frame 24 does not exist at 24
  Send(Cmd({0x61, 0x0C, 0x01}));
  EXPECT_EQ(LastReply(), Cmd({0x74, 0x04, 0x23, 0x30, 0x15, 0x01}));
}

TEST_F(Deck, ButtonsKeepTheTravelUpToTheClick) {
  machine.Press(VtrButton::kPlay, nowMs);
  nowMs += 1000;
  machine.Press(VtrButton::kStop, nowMs);
  EXPECT_FALSE(machine.Moving());
  EXPECT_EQ(machine.Counter(nowMs), 25);
  nowMs += 5000;
  EXPECT_EQ(machine.Counter(nowMs), 25);
  // ">>" winds forward at 5 and "<<" back at 5.
  machine.Press(VtrButton::kForwardButton, nowMs);
  EXPECT_EQ(machine.Motion(), VtrMotion::kFastForward);
  nowMs += 1000;
  EXPECT_EQ(machine.Counter(nowMs), 150);
  machine.Press(VtrButton::kRewindButton, nowMs);
  EXPECT_EQ(machine.Motion(), VtrMotion::kRewind);
  nowMs += 2000;
  EXPECT_EQ(machine.Counter(nowMs), 150 - 250 + 25 * 86400);  // past 0 wraps to the day's end
  Send(vtr_command::CurrentTimeSense());
  EXPECT_EQ(out.Last(VtrField::kTime), "23:59:56:00");
}

TEST_F(Deck, AStrayByteCostsOnlyTheCommandItLandedIn) {
  // A byte of noise, then the controller's next command after its 10 ms wait for a
  // reply that never came: the noise is dropped, the command answered.
  Send(Bytes{0x05});
  EXPECT_TRUE(out.replies.empty());
  nowMs += 11;
  Send(Cmd({0x20, 0x01}));
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0], (Bytes{0x10, 0x01, 0x11}));
  EXPECT_EQ(machine.DroppedPartials(), 1u);
  ASSERT_EQ(out.log.size(), 3u);
  EXPECT_EQ(out.log[0].kind, VtrLogKind::kDropped);
  EXPECT_EQ(Bytes(out.log[0].frame.data(), out.log[0].frame.data() + out.log[0].frame.size), Bytes{0x05});
  EXPECT_EQ(machine.Pending(), 0u);
  // Noise in front of a command within the same read: that command is lost (a
  // checksum NAK), the next one after the wait is answered.
  out.replies.clear();
  Bytes noisy = {0x20};
  const Bytes play = Cmd({0x20, 0x01});
  noisy.insert(noisy.end(), play.begin(), play.end());
  nowMs += 100;
  Send(noisy);
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0], (Bytes{0x11, 0x12, 0x04, 0x27}));
  nowMs += 20;
  Send(Cmd({0x61, 0x0C, 0x01}));
  ASSERT_EQ(out.replies.size(), 2u);
  EXPECT_EQ(out.replies[1][0], 0x74);
  // A command whose bytes come up to 10 ms apart is whole.
  out.replies.clear();
  const Bytes stop = Cmd({0x20, 0x00});
  for (uint8_t b : stop) {
    nowMs += 10;
    Send(Bytes{b});
  }
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0], (Bytes{0x10, 0x01, 0x11}));
  EXPECT_EQ(machine.Motion(), VtrMotion::kStop);
}

TEST_F(Deck, TheLogNamesEachCommandThenItsReply) {
  Send(Cmd({0x20, 0x01}));
  Send(Cmd({0x61, 0x20, 0x0A}));
  Send(Cmd({0x20, 0x70}));
  Send(Bytes{0x20, 0x01, 0x22});
  struct Expected {
    VtrLogKind kind;
    std::string name;
    size_t size;
  };
  const std::vector<Expected> expected = {
      {VtrLogKind::kReceived, "Play", 3},
      {VtrLogKind::kSent, "ACK", 3},
      {VtrLogKind::kReceived, "Status sense 0-9", 4},
      {VtrLogKind::kSent, "Status 10 bytes", 13},
      {VtrLogKind::kReceived, "Undefined 20 70", 3},
      {VtrLogKind::kSent, "NAK undefined", 4},
      {VtrLogKind::kReceived, "Checksum error", 3},
      {VtrLogKind::kSent, "NAK checksum error", 4},
  };
  ASSERT_EQ(out.log.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.log[i].kind, expected[i].kind);
    EXPECT_EQ(out.log[i].name, expected[i].name);
    EXPECT_EQ(out.log[i].frame.size, expected[i].size);
    EXPECT_EQ(out.log[i].ms, nowMs);
  }
}

TEST_F(Deck, EveryCommandSplitAtEveryByteIsAnsweredOnce) {
  const std::vector<VtrFrame> commands = {
      vtr_command::DeviceTypeRequest(),
      vtr_command::Play(),
      vtr_command::ShuttleForward(3),
      vtr_command::CueUpWithData(1, 2, 3, 4),
      vtr_command::CurrentTimeSense(),
      MakeVtrFrame(0x20, 0x70),
      MakeVtrFrame(0x40, 0x99, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
  };
  for (const VtrFrame& command : commands) {
    for (size_t cut = 1; cut < command.size; ++cut) {
      SCOPED_TRACE(::testing::Message() << "command " << ::testing::PrintToString(FromFrame(command)) << " cut "
                                        << cut);
      VtrMachine whole, split;
      Recorder wholeOut, splitOut;
      whole.Feed(ByteSpan(command.data(), command.size), 0, wholeOut);
      split.Feed(ByteSpan(command.data(), cut), 0, splitOut);
      EXPECT_TRUE(splitOut.replies.empty());
      split.Feed(ByteSpan(command.data() + cut, command.size - cut), 0, splitOut);
      EXPECT_EQ(splitOut.replies, wholeOut.replies);
      EXPECT_EQ(splitOut.shown, wholeOut.shown);
      EXPECT_EQ(split.Pending(), 0u);
    }
  }
}

TEST_F(Deck, EveryWholeFrameInAChunkIsAnsweredInOrder) {
  Bytes chunk = FromFrame(vtr_command::Play());
  const Bytes second = FromFrame(vtr_command::CurrentTimeSense());
  chunk.insert(chunk.end(), second.begin(), second.end());
  chunk.push_back(0x20);  // the start of a third
  Send(chunk);
  ASSERT_EQ(out.replies.size(), 2u);
  EXPECT_EQ(out.replies[0], (Bytes{0x10, 0x01, 0x11}));
  EXPECT_EQ(out.replies[1][0], 0x74);
  EXPECT_EQ(machine.Pending(), 1u);
  Send(Bytes{0x00, 0x20});
  ASSERT_EQ(out.replies.size(), 3u);
  EXPECT_FALSE(machine.Moving());
}

TEST_F(Deck, ResultsDoNotDependOnTheCuts) {
  Bytes stream;
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    VtrFrame frame;
    switch (random() % 6) {
      case 0: frame = vtr_command::Play(); break;
      case 1: frame = vtr_command::CurrentTimeSense(); break;
      case 2: frame = vtr_command::ShuttleReverse(static_cast<uint8_t>(random())); break;
      case 3: frame = MakeVtrFrame(static_cast<uint8_t>(random()), static_cast<uint8_t>(random())); break;
      case 4:
        frame = vtr_command::Stop();
        frame.bytes[2] ^= 1;
        break;  // bad checksum
      default: frame = vtr_command::CueUpWithData(0x10, 0x20, 0x30, 0x01); break;
    }
    const Bytes b = FromFrame(frame);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  auto run = [&](const std::vector<size_t>& cuts) {
    VtrMachine deck;
    Recorder rec;
    size_t at = 0;
    for (size_t cut : cuts) {
      deck.Feed(ByteSpan(stream.data() + at, cut), 0, rec);
      at += cut;
    }
    return std::make_pair(rec.replies, rec.shown);
  };
  const auto reference = run({stream.size()});
  EXPECT_EQ(run(std::vector<size_t>(stream.size(), 1)), reference);
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> cuts;
    for (size_t left = stream.size(); left > 0;) {
      const size_t cut = std::min<size_t>(left, 1 + random() % 90);
      cuts.push_back(cut);
      left -= cut;
    }
    EXPECT_EQ(run(cuts), reference) << "round " << round;
  }
}

}  // namespace
}  // namespace ondrel
