// Every stream decoder through the one shape (core/decoder.h): on a short stream written
// here byte by byte from each protocol's description, its four counters add up (bytes in,
// records handed on, records bad, bytes dropped), and they do not depend on the cuts.
// The datagram parsers of the one shape take what a datagram holds and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chunk_independence.h"
#include "core/decoder.h"
#include "osc/osc_codec.h"
#include "protocols/doggicam/doggicam_decoder.h"
#include "protocols/freed/freed_decoder.h"
#include "protocols/hhb/hhb_link.h"
#include "protocols/rt_output/rt_output_decoder.h"
#include "protocols/spaceball/spaceball_decoder.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/tracker/record_lines.h"
#include "protocols/vtr/vtr_frame.h"
#include "protocols/wheels/wheel_decoder.h"

namespace ondrel {
namespace {

using namespace std::string_literals;

std::string Zeros(size_t n) { return std::string(n, '\0'); }

struct Row {
  const char* name;
  std::string stream;
  DecoderCounters expected;
  std::function<DecoderCounters(std::string_view)> feedWhole;
  std::function<void(std::string_view)> expectCutsAgree;
};

template <typename Decoder>
Row Case(const char* name, std::string stream, DecoderCounters expected) {
  static_assert(StreamDecoder<Decoder>);
  return Row{name, std::move(stream), expected,
             [](std::string_view bytes) {
               Decoder decoder;
               uint64_t handedOn = 0;
               decoder.Feed(AsBytes(bytes), [&](const typename Decoder::Record&) { ++handedOn; });
               EXPECT_EQ(decoder.Counters().recordsDecoded, handedOn) << "recordsDecoded counts what the sink got";
               return decoder.Counters();
             },
             [](std::string_view bytes) {
               test::ExpectDecoderChunkIndependent(
                   bytes, [] { return Decoder(); }, [](const typename Decoder::Record&) { return std::string("r"); });
             }};
}

TEST(DecoderShape, CountersAddUpOnAHandWrittenStream) {
  // Real-time output, 9 axes: sync, nine words, the XOR of the words; 44 bytes a frame.
  const std::string rtGood = "\x00\x00\x80\x7f"s + Zeros(36) + Zeros(4);
  const std::string rtBadSum = "\x10\x00\x80\x7f"s + Zeros(36) + "\x01\x00\x00\x00"s;
  // Doggicam: C0, 24 payload bytes (the checksum of zeros is zero), C1.
  const std::string doggiGood = "\xc0"s + Zeros(24) + "\xc1"s;
  const std::string doggiShort = "\xc0\x01\x02\xc1"s;                     // 2 payload bytes: bad
  const std::string doggiBadSum = "\xc0\x7d\xe0"s + Zeros(23) + "\xc1"s;  // first byte C0 escaped
  // Hand held box status: 01, keys and switches at rest (FF), analogs and encoder 0, and
  // the checksum that makes the XOR of all 20 bytes FF.
  const std::string hhbGood = "\x01"s + std::string(8, '\xff') + Zeros(10) + "\xfe"s;
  std::string hhbBadSum = hhbGood;
  hhbBadSum.back() = '\xfd';
  // Reader time code: FF, five ignored bytes, frames, seconds, minutes, hours in BCD.
  const std::string readerRecord = "\xff\x00\x00\x00\x00\x00\x12\x34\x56\x07"s;

  const std::vector<Row> rows = {
      Case<RtOutputDecoder>("rt output: garbage, a frame, a failed checksum, the next sync",
                            "\x01\x02\x03"s + rtGood + rtBadSum + "\x00\x00\x80\x7f"s, {95, 2, 1, 3}),
      Case<DoggicamDecoder>("doggicam: garbage, a packet, a short one (handed on by its size), a failed checksum",
                            "\x55\x66"s + doggiGood + doggiShort + doggiBadSum, {59, 3, 1, 2}),
      Case<HhbLink>("hhb: garbage, a packet, a bad checksum skipped byte by byte, a packet",
                    "\x55"s + hhbGood + hhbBadSum + hhbGood, {61, 2, 1, 21}),
      Case<SpaceballDecoder>("spaceball: a 2-byte and a 5-byte packet, one byte of the next",
                             "\x00\xaa\x13\x01\x02\x03\x04\x4f"s, {8, 2, 0, 0}),
      Case<WheelDecoder>("wheels: text before a marker, a record, a repeat, an empty one, a record",
                         "abX1 2 3 X1 4 X X5 7 X", {22, 2, 2, 2}),
      Case<ReaderRecordStream>("reader time code: garbage, a record, garbage, a record, a part",
                               "\x01\x02"s + readerRecord + "\x33"s + "\xff"s + Zeros(9) + "\xff\x00"s, {25, 2, 0, 3}),
      Case<RecordLines<16>>("record lines: a line, an overlong one, a line with CR, a part",
                            "abc\n" + std::string(20, 'z') + "\nx\r\ntail", {32, 2, 1, 20}),
      Case<VtrFrameDecoder>("9-pin frames: play, play with a bad checksum, time sense, a part",
                            "\x20\x01\x21\x20\x01\x22\x61\x0c\x01\x6e\x60"s, {11, 3, 1, 0}),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DecoderCounters got = row.feedWhole(row.stream);
    EXPECT_EQ(test::DescribeCounters(got), test::DescribeCounters(row.expected));
    EXPECT_EQ(got.bytesIn, row.stream.size());
    row.expectCutsAgree(row.stream);
  }
}

TEST(DecoderShape, DatagramParsersTakeOneDatagram) {
  // FreeD D1: camera 5, pan +1 degree (0x008000), the rest 0, checksum byte as sent.
  std::string freed = "\xd1\x05\x00\x80\x00"s + Zeros(24);
  ASSERT_EQ(freed.size(), FreedDecoder::kSize);
  const std::optional<FreedMessage> message = ParseFreed(AsBytes(freed));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->cameraId, 5);
  EXPECT_EQ(message->pan, 1.0f);
  EXPECT_FALSE(ParseFreed(AsBytes(freed + "\x00"s)));
  EXPECT_FALSE(ParseFreed(AsBytes(std::string_view(freed).substr(0, 28))));

  // Art-Net OpTimeCode, version 14, 01:02:03:04 EBU.
  const std::string art = "Art-Net\x00\x00\x97\x00\x0e\x00\x00\x04\x03\x02\x01\x01"s;
  const ArtTimecode parsed = ParseArtTimecode(AsBytes(art));
  EXPECT_EQ(parsed.status, ArtTimecodeStatus::kOk);
  EXPECT_EQ(parsed.time, (Timecode{1, 2, 3, 4}));
  EXPECT_EQ(ParseArtTimecode(AsBytes(std::string_view(art).substr(0, 18))).status, ArtTimecodeStatus::kTooShort);

  EXPECT_EQ(ParseReaderRecord(AsBytes("\x00\xff\x00\x00\x00\x00\x00\x12\x34\x56\x07"s)), (Timecode{7, 56, 34, 12}));
  EXPECT_FALSE(ParseReaderRecord(AsBytes("\xff\x00\x00"s)));

  // OSC: a message, a bundle, and bytes that are neither.
  struct OscRow {
    const char* name;
    std::string datagram;
    bool bundle;
    bool message;
  };
  const std::vector<OscRow> oscRows = {
      {"message /a with an int", "/a\x00\x00,i\x00\x00\x00\x00\x00\x07"s, false, true},
      {"bundle", "#bundle\x00"s + Zeros(8), true, false},
      {"address without type tags", "/a\x00\x00"s, false, false},
      {"empty", "", false, false},
  };
  for (const OscRow& row : oscRows) {
    SCOPED_TRACE(row.name);
    OscDatagram packet = ParseOsc(AsBytes(row.datagram));
    EXPECT_EQ(packet.isBundle, row.bundle);
    EXPECT_EQ(packet.message.has_value(), row.message);
    if (packet.message) {
      EXPECT_EQ(OscNextInt32(*packet.message), 7);
    }
  }
}

}  // namespace
}  // namespace ondrel
