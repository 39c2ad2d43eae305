#include "protocols/hhb/hhb_link.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ondrel {
namespace {

using Bytes = std::vector<uint8_t>;

// Where a test reads the link's inputs rather than what was handed on.
const auto kIgnore = [](const HhbInputs&) {};

Bytes Status(const HhbInputs& inputs) {
  const auto packet = HhbLink::StatusPacket(inputs);
  return Bytes(packet.begin(), packet.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

HhbInputs WithKeySwitch(int byte, uint8_t value) {
  HhbInputs inputs;
  inputs.keySwitch[static_cast<size_t>(byte - 1)] = value;
  return inputs;
}

HhbInputs WithAnalogs(std::array<uint8_t, 8> analog, uint16_t encoder) {
  HhbInputs inputs;
  inputs.analog = analog;
  inputs.encoder = encoder;
  return inputs;
}

std::string Hex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes) {
  return Hex(bytes.data(), N);
}
std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

std::string Spaces(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "20" : " 20";
  return out;
}

// ---- Receive ----

struct ParseRow {
  const char* name;
  std::vector<Bytes> chunks;
  HhbInputs expected;
  uint64_t goodPackets;
  uint64_t dropped;
  uint64_t badChecksums;
};

TEST(HhbLinkReceive, StatusPacketsFromChunks) {
  const HhbInputs key1 = WithKeySwitch(2, 0xFE);
  const HhbInputs centre1 = WithKeySwitch(7, 0xFB);
  const HhbInputs top2 = WithKeySwitch(6, 0xEF);
  const HhbInputs sticks = WithAnalogs({10, 20, 0, 0, 200, 255, 7, 8}, 0x1234);
  const Bytes packet = Status(key1);
  Bytes corrupt = Status(centre1);
  corrupt[19] ^= 0x01;
  // A stray 0x01 in front of a good packet: the first 20 bytes fail the checksum.
  const Bytes strayStart = Join({{0x01}, Status(sticks)});

  const std::vector<ParseRow> rows = {
      {"whole", {packet}, key1, 1, 0, 0},
      {"split 12 + 8",
       {Bytes(packet.begin(), packet.begin() + 12), Bytes(packet.begin() + 12, packet.end())},
       key1,
       1,
       0,
       0},
      {"garbage byte first", {Join({{0x55}, packet})}, key1, 1, 1, 0},
      {"bad checksum is refused", {corrupt}, HhbInputs{}, 0, 20, 1},
      {"bad checksum keeps the last good state", {packet, corrupt}, key1, 1, 20, 1},
      {"two in one chunk, the second wins", {Join({packet, Status(sticks)})}, sticks, 2, 0, 0},
      {"resync inside a refused frame", {strayStart}, sticks, 1, 1, 1},
      {"switch 1 centre", {Status(centre1)}, centre1, 1, 0, 0},
      {"switch 2 top", {Status(top2)}, top2, 1, 0, 0},
      {"analogs and encoder 12 34", {Status(sticks)}, sticks, 1, 0, 0},
      {"short packet waits", {Bytes(packet.begin(), packet.begin() + 19)}, HhbInputs{}, 0, 0, 0},
      {"foreign bytes only", {Bytes(300, 0x02)}, HhbInputs{}, 0, 300, 0},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    HhbLink link;
    std::vector<HhbInputs> handedOn;
    for (const Bytes& chunk : row.chunks) link.Feed(chunk, [&](const HhbInputs& in) { handedOn.push_back(in); });
    EXPECT_EQ(link.Inputs(), row.expected);
    EXPECT_EQ(handedOn.size(), row.goodPackets);
    if (!handedOn.empty()) {
      EXPECT_EQ(handedOn.back(), row.expected);
    }
    EXPECT_EQ(link.Counters().recordsDecoded, row.goodPackets);
    EXPECT_EQ(link.Counters().bytesDropped, row.dropped);
    EXPECT_EQ(link.Counters().recordsBad, row.badChecksums);
  }
}

TEST(HhbLinkReceive, ReadersGiveStatusBytesByNumber) {
  HhbLink link;
  EXPECT_EQ(link.KeySwitchByte(1), 0xFF);
  EXPECT_EQ(link.AnalogByte(9), 0);
  HhbInputs inputs = WithAnalogs({1, 2, 3, 4, 5, 6, 7, 8}, 4660);
  inputs.keySwitch = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};
  const Bytes packet = Status(inputs);
  EXPECT_EQ(Hex(packet), "01 f0 f1 f2 f3 f4 f5 f6 f7 01 02 03 04 05 06 07 08 12 34 " + Hex(&packet[19], 1));
  link.Feed(packet, kIgnore);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(link.KeySwitchByte(n), 0xF0 + n - 1) << n;
  for (int n = 9; n <= 16; ++n) EXPECT_EQ(link.AnalogByte(n), n - 8) << n;
  EXPECT_EQ(link.Encoder(), 4660);
  EXPECT_EQ(link.KeySwitchByte(0), 0xFF);  // out of range reads as at rest
  EXPECT_EQ(link.AnalogByte(17), 0);
}

// A datagram larger than the frame buffer is parsed in turns: its tail is not lost.
TEST(HhbLinkReceive, ChunkLargerThanTheBufferLosesNothing) {
  Bytes datagram;
  for (uint16_t i = 1; i <= 40; ++i) {
    const Bytes packet = Status(WithAnalogs({}, i));
    datagram.insert(datagram.end(), packet.begin(), packet.end());
  }
  ASSERT_GT(datagram.size(), HhbLink::kQueueCapacity);
  HhbLink link;
  link.Feed(datagram, kIgnore);
  EXPECT_EQ(link.Counters().recordsDecoded, 40u);
  EXPECT_EQ(link.Encoder(), 40);
  EXPECT_EQ(link.Counters().bytesDropped, 0u);
}

TEST(HhbLinkReceive, ResultsDoNotDependOnHowTheStreamIsCut) {
  Bytes stream;
  std::mt19937 random(20261215);
  for (int i = 0; i < 60; ++i) {
    HhbInputs inputs;
    for (auto& b : inputs.keySwitch) b = static_cast<uint8_t>(random());
    for (auto& b : inputs.analog) b = static_cast<uint8_t>(random());
    inputs.encoder = static_cast<uint16_t>(random());
    Bytes packet = Status(inputs);
    switch (random() % 4) {
      case 0: packet[random() % 20] ^= static_cast<uint8_t>(1 + random() % 255); break;  // corrupt
      case 1: packet.insert(packet.begin(), static_cast<uint8_t>(random())); break;      // garbage
      default: break;
    }
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  struct Result {
    HhbInputs inputs;
    uint64_t good, dropped, bad;
    size_t buffered;
    bool operator==(const Result&) const = default;
  };
  auto run = [&](const std::vector<size_t>& cuts) {
    HhbLink link;
    size_t at = 0;
    for (size_t cut : cuts) {
      link.Feed(ByteSpan(stream.data() + at, cut), kIgnore);
      at += cut;
    }
    return Result{link.Inputs(), link.Counters().recordsDecoded, link.Counters().bytesDropped,
                  link.Counters().recordsBad, link.BufferedBytes()};
  };
  const Result whole = run({stream.size()});
  EXPECT_GT(whole.good, 20u);
  EXPECT_EQ(run(std::vector<size_t>(stream.size(), 1)), whole) << "byte by byte";
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 cutter(seed);
    std::vector<size_t> cuts;
    for (size_t left = stream.size(); left > 0;) {
      const size_t cut = std::min<size_t>(left, 1 + cutter() % 250);
      cuts.push_back(cut);
      left -= cut;
    }
    EXPECT_EQ(run(cuts), whole);
  }
}

// ---- Transmit ----

// Takes every queued byte at its due time from nowUs on; bounded.
Bytes Drain(HhbLink& link, uint64_t& nowUs) {
  Bytes out;
  for (int guard = 0; guard < 1000 && link.QueuedBytes() > 0; ++guard) {
    const auto due = link.NextDueUs();
    if (due && *due > nowUs) nowUs = *due;
    const auto byte = link.DueByte(nowUs);
    if (!byte) break;
    out.push_back(*byte);
    link.ByteTaken(nowUs);
  }
  return out;
}

TEST(HhbLinkTransmit, LcdPacketBytes) {
  struct Row {
    const char* name;
    int index;
    std::string text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"line 3 ABC", 2, "ABC", "02 02 41 42 43 " + Spaces(17) + " 9f"},
      {"empty line", 0, "", "02 00 " + Spaces(20) + " fd"},
      {"HELLO on line 2", 1, "HELLO", "02 01 48 45 4c 4c 4f " + Spaces(15) + " 9e"},
      {"25 characters send their first 20", 3, "ABCDEFGHIJKLMNOPQRSTUVWXY",
       "02 03 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 " +
           Hex(std::array<uint8_t, 1>{HhbLink::LcdPacket(3, "ABCDEFGHIJKLMNOPQRST")[22]})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HhbLink link;
    ASSERT_TRUE(link.UpdateLcdLine(row.index, row.text));
    uint64_t now = 100;
    const Bytes sent = Drain(link, now);
    EXPECT_EQ(Hex(sent), row.expected);
    uint8_t x = 0;
    for (uint8_t b : sent) x ^= b;
    EXPECT_EQ(x, 0xFF);
  }
}

TEST(HhbLinkTransmit, FieldTextToLcdBytes) {
  struct Row {
    const char* name;
    std::string field;
    std::string lcd;
  };
  const std::vector<Row> rows = {
      {"printable ASCII kept", " ~Az09!", " ~Az09!"},
      {"UTF-8 e acute is one character", "caf\xC3\xA9!", "caf?!"},
      {"Latin-1 byte is one character", "caf\xE9!", "caf?!"},
      {"controls", "a\tb\nc\x7F", "a?b?c?"},
      {"four-byte sequence", "\xF0\x9F\x8E\xA5 rig", "? rig"},
      {"truncated sequence counts bytes", "\xE2\x82", "??"},
      {"first 20 characters",
       "\xC3\xA9"
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "?ABCDEFGHIJKLMNOPQRS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HhbLink::ToLcdText(row.field).view(), row.lcd);
  }
}

TEST(HhbLinkTransmit, LineIsSentOnceUntilItChangesWithinItsFirst20) {
  HhbLink link;
  const std::string line(25, 'x');
  EXPECT_TRUE(link.UpdateLcdLine(1, line));
  EXPECT_FALSE(link.UpdateLcdLine(1, line));
  std::string changed22 = line;
  changed22[21] = 'y';
  EXPECT_FALSE(link.UpdateLcdLine(1, changed22));
  std::string changed20 = line;
  changed20[19] = 'y';
  EXPECT_TRUE(link.UpdateLcdLine(1, changed20));
  EXPECT_EQ(link.QueuedBytes(), 2 * HhbLink::kLcdPacketSize);
  EXPECT_FALSE(link.UpdateLcdLine(4, "no such line"));
  EXPECT_FALSE(link.UpdateLcdLine(-1, "no such line"));
}

// The text "Empty" is a text like any other: after a reset every line goes again.
TEST(HhbLinkTransmit, ResetSendsEveryLineAgainWhateverItsText) {
  HhbLink link;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(link.UpdateLcdLine(i, "Empty"));
  uint64_t now = 0;
  Drain(link, now);
  link.Reset();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(link.LineSent(i));
    EXPECT_TRUE(link.UpdateLcdLine(i, "Empty")) << i;
  }
}

// A packet goes into the queue whole or not at all, and the line stays unsent until
// it does; it goes once the port has taken enough bytes.
TEST(HhbLinkTransmit, PacketsAreQueuedWholeOrNotAtAll) {
  HhbLink link;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(link.UpdateLcdLine(i, "line"));
  EXPECT_EQ(link.QueuedBytes(), 92u);
  EXPECT_TRUE(link.SetLeds(HhbLeds{{1, 2, 3, 4}, {5, 6, 7, 0}}));
  EXPECT_EQ(link.QueuedBytes(), 98u);

  EXPECT_FALSE(link.UpdateLcdLine(0, "changed"));
  EXPECT_EQ(link.LcdLine(0), "line");
  EXPECT_EQ(link.QueuedBytes(), 98u);
  EXPECT_FALSE(link.SetLeds(HhbLeds{{7, 7, 7, 7}, {}}));
  EXPECT_TRUE(link.LedsPending());

  // The port takes 6 bytes: room for the waiting LED packet, which goes on its own.
  uint64_t now = 10;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(link.DueByte(now).has_value());
    link.ByteTaken(now);
    now += 1000;
  }
  EXPECT_FALSE(link.LedsPending());
  EXPECT_EQ(link.QueuedBytes(), 98u);
  EXPECT_FALSE(link.UpdateLcdLine(0, "changed"));
  for (int i = 0; i < 23; ++i, now += 1000) link.ByteTaken(now);
  EXPECT_TRUE(link.UpdateLcdLine(0, "changed"));
  EXPECT_EQ(link.LcdLine(0), "changed");

  const Bytes rest = Drain(link, now);
  ASSERT_EQ(rest.size(), 98u);
  // The order stays: lines 2 to 4 (the first 17 bytes of line 2 already left), first LEDs, second LEDs, line 1.
  const auto leds = HhbLink::LedPacket(HhbLeds{{7, 7, 7, 7}, {}});
  EXPECT_EQ(Hex(rest.data() + 98 - 23 - 6, 6), Hex(leds));
  const auto line1 = HhbLink::LcdPacket(0, "changed");
  EXPECT_EQ(Hex(rest.data() + 98 - 23, 23), Hex(line1));
}

TEST(HhbLinkTransmit, LedPacketBytes) {
  struct Row {
    const char* name;
    HhbLeds leds;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"all off", {}, "03 00 00 00 00 fc"},
      {"upper in high nibble",
       {{1, 2, 3, 7}, {}},
       "03 10 20 30 70 " + Hex(std::array<uint8_t, 1>{static_cast<uint8_t>(~(0x03 ^ 0x10 ^ 0x20 ^ 0x30 ^ 0x70))})},
      {"lower in low nibble",
       {{}, {1, 2, 3, 7}},
       "03 01 02 03 07 " + Hex(std::array<uint8_t, 1>{static_cast<uint8_t>(~(0x03 ^ 0x01 ^ 0x02 ^ 0x03 ^ 0x07))})},
      {"only four bits of each",
       {{0x1F, 0, 0, 0}, {0, 0, 0, 0xF8}},
       "03 f0 00 00 08 " + Hex(std::array<uint8_t, 1>{static_cast<uint8_t>(~(0x03 ^ 0xF0 ^ 0x08))})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Hex(HhbLink::LedPacket(row.leds)), row.expected);
  }
  HhbLink link;
  EXPECT_TRUE(link.SetLeds(HhbLeds{}));   // nothing sent since reset: all off goes too
  EXPECT_FALSE(link.SetLeds(HhbLeds{}));  // unchanged
}

TEST(HhbLinkTransmit, BytesAreOfferedOneMillisecondApart) {
  HhbLink link;
  EXPECT_FALSE(link.NextDueUs().has_value());
  EXPECT_FALSE(link.DueByte(5000).has_value());
  ASSERT_TRUE(link.UpdateLcdLine(0, "A"));
  EXPECT_EQ(link.NextDueUs(), 0u);
  ASSERT_EQ(link.DueByte(5900), 0x02);
  link.ByteTaken(5900);
  EXPECT_FALSE(link.DueByte(6100).has_value());  // a new millisecond, but too soon
  EXPECT_FALSE(link.DueByte(6899).has_value());
  EXPECT_EQ(link.NextDueUs(), 6900u);
  ASSERT_EQ(link.DueByte(6900), 0x00);
  // A byte the port did not take stays first.
  EXPECT_EQ(link.DueByte(9000), 0x00);
  link.ByteTaken(9000);
  EXPECT_EQ(link.DueByte(10000), 'A');
  EXPECT_EQ(link.QueuedBytes(), 21u);
  uint64_t now = 10000;
  EXPECT_EQ(Drain(link, now).size(), 21u);
  EXPECT_EQ(now, 30000u);  // one byte per millisecond
  EXPECT_FALSE(link.NextDueUs().has_value());
}

// A reset drops what waits but finishes a packet already leaving, so the box never
// gets half a packet followed by the start of another.
TEST(HhbLinkTransmit, ResetFinishesThePacketAlreadyLeaving) {
  HhbLink link;
  ASSERT_TRUE(link.UpdateLcdLine(0, "first"));
  ASSERT_TRUE(link.UpdateLcdLine(1, "second"));
  uint64_t now = 0;
  Bytes sent;
  for (int i = 0; i < 5; ++i) {
    sent.push_back(*link.DueByte(now));
    link.ByteTaken(now);
    now += 1000;
  }
  link.Reset();
  EXPECT_EQ(link.QueuedBytes(), 18u);
  const Bytes rest = Drain(link, now);
  sent.insert(sent.end(), rest.begin(), rest.end());
  EXPECT_EQ(Hex(sent), Hex(HhbLink::LcdPacket(0, "first")));

  // Nothing leaving: a reset empties the queue.
  ASSERT_TRUE(link.UpdateLcdLine(0, "again"));
  link.Reset();
  EXPECT_EQ(link.QueuedBytes(), 0u);
}

}  // namespace
}  // namespace ondrel
