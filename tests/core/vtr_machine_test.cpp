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

struct Recorder : VtrSink {
  void Reply(const uint8_t* bytes, size_t length) override { replies.emplace_back(bytes, bytes + length); }
  void Show(VtrField field, std::string_view text) override { shown.emplace_back(field, std::string(text)); }
  std::string Last(VtrField field) const {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (it->first == field) return it->second;
    }
    return {};
  }
  std::vector<Bytes> replies;
  std::vector<std::pair<VtrField, std::string>> shown;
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
      {"shuttle forward", {0x21, 0x12, 0x07, 0x3A}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Shuttle Forward 07\n"},
      {"shuttle reverse", {0x21, 0x22, 0x10, 0x53}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Shuttle Reverse 10\n"},
      {"cue", {0x24, 0x31, 0x00, 0x10, 0x01, 0x00, 0x66}, {0x10, 0x01, 0x11}, VtrField::kStatus,
       "Cue to point 00,10,01,00\n"},
      {"A mode off", {0x40, 0x40, 0x80}, {0x10, 0x01, 0x11}, VtrField::kStatus, "A Mode Off"},
      {"A mode on", {0x40, 0x41, 0x81}, {0x10, 0x01, 0x11}, VtrField::kStatus, "A Mode On "},
      {"edit preset", {0x41, 0x30, 0xAB, 0x1C}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Edit Preset ab\n"},
      {"in point", {0x44, 0x14, 1, 2, 3, 4, 0x62}, {0x10, 0x01, 0x11}, VtrField::kStatus, "Set In point 01,02,03,04\n"},
      {"out point", {0x44, 0x15, 1, 2, 3, 4, 0x63}, {0x10, 0x01, 0x11}, VtrField::kStatus,
       "Set Out point 01,02,03,04\n"},
      {"preroll time", {0x44, 0x31, 1, 2, 3, 4, 0x7F}, {0x10, 0x01, 0x11}, VtrField::kStatus,
       "Set Preroll 01,02,03,04\n"},
      {"60 10", {0x60, 0x10, 0x70}, {0x74, 0x10, 0x01, 0x02, 0x03, 0x04, 0x8E}, VtrField::kStatus, ""},
      {"60 11", {0x60, 0x11, 0x71}, {0x74, 0x11, 0x09, 0x0A, 0x0B, 0x0C, 0xAF}, VtrField::kStatus, ""},
      {"status sense", {0x61, 0x20, 0x00, 0x81}, {0x11, 0x12, 0x01, 0x24}, VtrField::kError, ""},
      {"unknown", {0x20, 0x70, 0x90}, {0x11, 0x12, 0x01, 0x24}, VtrField::kError, "What - 2070?? \n"},
      {"bad checksum", {0x20, 0x01, 0x22}, {0x11, 0x12, 0x04, 0x27}, VtrField::kError,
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

TEST_F(Deck, TimeSenseReportsTheCounterAsBcd) {
  machine.SetCounter(12345, nowMs);
  Send(Bytes{0x61, 0x0C, 0x00, 0x6D});
  EXPECT_EQ(LastReply(), (Bytes{0x74, 0x04, 0x20, 0x13, 0x08, 0x00, 0xB3}));
  EXPECT_EQ(out.Last(VtrField::kTime), "00:08:13:20");
  EXPECT_EQ(out.Last(VtrField::kCode), "20 13 08 00");
  // The fixed pattern does not follow the counter.
  Send(Bytes{0x60, 0x10, 0x70});
  EXPECT_EQ(LastReply(), (Bytes{0x74, 0x10, 0x01, 0x02, 0x03, 0x04, 0x8E}));
  // The last frame of the day, and a count past it held within the day.
  machine.SetCounter(VtrMachine::kFramesPerDay - 1, nowMs);
  Send(vtr_command::CurrentTimeSense());
  EXPECT_EQ(LastReply(), (Bytes{0x74, 0x04, 0x24, 0x59, 0x59, 0x23, 0x74 + 0x04 + 0x24 + 0x59 + 0x59 + 0x23 - 0x100}));
  machine.SetCounter(VtrMachine::kFramesPerDay + 30, nowMs);
  EXPECT_EQ(machine.Counter(nowMs), 30);
}

TEST_F(Deck, CueSetsTheCounter) {
  Send(Bytes{0x24, 0x31, 0x00, 0x10, 0x01, 0x00, 0x66});
  EXPECT_EQ(machine.Counter(nowMs), 1750);
  // Hours above 23 stay within the day: 99:00:00:00 is 3 days and 3 hours.
  Send(vtr_command::CueUpWithData(0x00, 0x00, 0x00, 0x99));
  EXPECT_EQ(machine.Counter(nowMs), 3 * 90000);
}

TEST_F(Deck, PlayAdvancesSixtyFramesInTwoSeconds) {
  Send(vtr_command::Play());
  EXPECT_TRUE(machine.Moving());
  EXPECT_EQ(machine.Speed(), 1);
  const int64_t before = machine.Counter(nowMs);
  nowMs += 2000;
  Send(vtr_command::CurrentTimeSense());
  EXPECT_EQ(machine.Counter(nowMs) - before, 60);
  Send(vtr_command::ShuttleReverse(0x10));
  EXPECT_EQ(machine.Speed(), -16);
}

TEST_F(Deck, CounterRunsAtSpeedTimesThirtyWhateverThePollRate) {
  for (int interval : {10, 20, 33, 40, 100}) {
    for (int speed : {1, 5, -5, 16}) {
      SCOPED_TRACE(::testing::Message() << "poll every " << interval << " ms at speed " << speed);
      VtrMachine deck;
      Recorder rec;
      uint64_t now = 5000;
      deck.SetCounter(VtrMachine::kFramesPerDay / 2, now);
      const VtrFrame start = speed == 1    ? vtr_command::Play()
                             : speed == 5  ? vtr_command::FastForward()
                             : speed == -5 ? vtr_command::Rewind()
                                           : vtr_command::ShuttleForward(static_cast<uint8_t>(speed));
      deck.Feed(ByteSpan(start.data(), start.size), now, rec);
      const uint64_t begin = now;
      const int64_t first = deck.Counter(now);
      const VtrFrame poll = vtr_command::CurrentTimeSense();
      for (int i = 0; i < 300; ++i) {
        now += static_cast<uint64_t>(interval);
        deck.Feed(ByteSpan(poll.data(), poll.size), now, rec);
      }
      const double seconds = static_cast<double>(now - begin) / 1000.0;
      const double expected = speed * 30.0 * seconds;
      EXPECT_NEAR(static_cast<double>(deck.Counter(now) - first), expected, 1.0);
      // The last time reply says the same as the counter.
      const Bytes& reply = rec.replies.back();
      const int64_t sent = VtrMachine::FromBcd(reply[2]) + 25 * VtrMachine::FromBcd(reply[3]) +
                           1500 * VtrMachine::FromBcd(reply[4]) + 90000 * int64_t{VtrMachine::FromBcd(reply[5])};
      EXPECT_EQ(sent, deck.Counter(now));
    }
  }
}

TEST_F(Deck, ButtonsKeepTheTravelUpToTheClick) {
  machine.Press(VtrButton::kPlay, nowMs);
  nowMs += 1000;
  machine.Press(VtrButton::kStop, nowMs);
  EXPECT_FALSE(machine.Moving());
  EXPECT_EQ(machine.Counter(nowMs), 30);
  nowMs += 5000;
  EXPECT_EQ(machine.Counter(nowMs), 30);
  // "<<" runs forward at 5 and ">>" back at 5, as the Part's buttons do.
  machine.Press(VtrButton::kFastButton, nowMs);
  nowMs += 1000;
  EXPECT_EQ(machine.Counter(nowMs), 180);
  machine.Press(VtrButton::kReverseButton, nowMs);
  nowMs += 2000;
  EXPECT_EQ(machine.Counter(nowMs), 180 - 300 + VtrMachine::kFramesPerDay);  // past 0 wraps to the day's end
  Send(vtr_command::CurrentTimeSense());
  EXPECT_EQ(out.Last(VtrField::kTime), "23:59:55:05");
}

TEST_F(Deck, EveryCommandSplitAtEveryByteIsAnsweredOnce) {
  const std::vector<VtrFrame> commands = {
      vtr_command::DeviceTypeRequest(), vtr_command::Play(),        vtr_command::ShuttleForward(3),
      vtr_command::CueUpWithData(1, 2, 3, 4), vtr_command::CurrentTimeSense(), MakeVtrFrame(0x20, 0x70),
      MakeVtrFrame(0x40, 0x99, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
  };
  for (const VtrFrame& command : commands) {
    for (size_t cut = 1; cut < command.size; ++cut) {
      SCOPED_TRACE(::testing::Message() << "command " << ::testing::PrintToString(FromFrame(command)) << " cut " << cut);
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
      case 4: frame = vtr_command::Stop(); frame.bytes[2] ^= 1; break;  // bad checksum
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
