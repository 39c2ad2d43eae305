// The generators on their own: parameters, determinism, the running time code and the
// 9-pin controller's check of each reply. Each generator against its own page is in
// tests/link/generate_test.cpp.
#include "generate/generator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocols/freed/freed_decoder.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/vtr/vtr_frame.h"

namespace ondrel {
namespace {

GeneratorValues Resolve(const std::string& name, const std::vector<std::string>& params, double rate = 25) {
  std::string error;
  const std::optional<GeneratorValues> values = ResolveGeneratorValues(name, params, rate, error);
  if (!values) ADD_FAILURE() << error;
  return values.value_or(GeneratorValues{});
}

TEST(GeneratorParams, DefaultsApplyAndBadParametersSayWhy) {
  struct Row {
    std::string generator;
    std::vector<std::string> params;
    std::string errorPart;  // empty: resolves
  };
  const std::vector<Row> rows = {
      {"freed", {}, ""},
      {"freed", {"camera=255", "pan=-12.5", "period=0.5"}, ""},
      {"fried", {}, "unknown generator \"fried\""},
      {"freed", {"camera"}, "parameter \"camera\" is not name=value"},
      {"freed", {"=3"}, "parameter \"=3\" is not name=value"},
      {"freed", {"speed=3"}, "freed has no parameter \"speed\" (it has: camera, pan,"},
      {"freed", {"camera=256"}, "camera must be a number from 0 to 255"},
      {"freed", {"camera=1x"}, "camera must be a number"},
      {"freed", {"camera="}, "camera must be a number"},
      {"freed", {"pan=nan"}, "pan must be a number"},
      {"freed", {"pan=inf"}, "pan must be a number"},
      {"freed", {"period=0"}, "period must be a number from 0.001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.generator + " " + (row.params.empty() ? "" : row.params.front()));
    std::string error;
    const std::optional<GeneratorValues> values = ResolveGeneratorValues(row.generator, row.params, 25, error);
    EXPECT_EQ(values.has_value(), row.errorPart.empty()) << error;
    if (!row.errorPart.empty()) {
      EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
  }
  const GeneratorValues values = Resolve("freed", {"camera=9", "camera=12"});
  EXPECT_EQ(values.Get("camera"), 12);  // the last one given counts
  EXPECT_EQ(values.Get("z"), 1.5);      // a default
  EXPECT_EQ(Resolve("freed", {}, 0).Rate(), kNominalRate);
  EXPECT_EQ(Resolve("freed", {}, 100).Rate(), 100);
}

TEST(Generators, EveryOneIsListedDeterministicAndMoving) {
  const std::string list = GeneratorListText();
  std::set<std::string> names;
  for (const GeneratorInfo& info : GeneratorTable()) {
    const std::string name(info.name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "listed twice";
    EXPECT_NE(list.find("  " + name + " "), std::string::npos);
    EXPECT_FALSE(info.description.empty());
    const GeneratorValues values = Resolve(name, {}, 25);
    const std::unique_ptr<Generator> first = MakeGenerator(name, values);
    const std::unique_ptr<Generator> second = MakeGenerator(name, values);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ExpectsReplies(), MakeReplyChecker(name, values) != nullptr);
    std::set<std::string> distinct;
    // Ten seconds of stream, in any order: message n depends on n alone.
    for (uint64_t n : {250u, 3u, 0u, 17u, 100u, 1u, 2u, 99u}) {
      const std::string message = first->Message(n);
      EXPECT_FALSE(message.empty()) << n;
      EXPECT_LE(message.size(), 1024u) << n;  // one datagram
      EXPECT_EQ(message, second->Message(n)) << n;
      distinct.insert(message);
    }
    EXPECT_GT(distinct.size(), 2u) << "the stream does not move";
  }
}

TEST(Generators, FreedCarriesTheGivenValuesAndSweeps) {
  // A quarter period in, the sweep is at its full swing.
  const GeneratorValues values = Resolve(
      "freed", {"camera=7", "pan=12.5", "tilt=-3", "x=1.25", "zoom=4000", "zoom-sweep=100", "focus=77", "period=0.2"},
      100);
  const std::unique_ptr<Generator> generator = MakeGenerator("freed", values);
  struct Row {
    uint64_t n;
    double pan, tilt;
    int32_t zoom;
  };
  for (const Row& row :
       std::vector<Row>{{0, 12.5, -3, 4000}, {5, 42.5, 2, 4100}, {15, -17.5, -8, 3900}, {20, 12.5, -3, 4000}}) {
    SCOPED_TRACE(row.n);
    const std::string bytes = generator->Message(row.n);
    ASSERT_EQ(bytes.size(), FreedDecoder::kSize);
    const std::optional<FreedMessage> parsed = ParseFreed(AsBytes(bytes));
    ASSERT_TRUE(parsed);
    const FreedMessage& decoded = *parsed;
    EXPECT_EQ(decoded.cameraId, 7);
    EXPECT_NEAR(decoded.pan, row.pan, 1e-4);
    EXPECT_NEAR(decoded.tilt, row.tilt, 1e-4);
    EXPECT_NEAR(decoded.x, 1.25, 1e-4);
    EXPECT_EQ(decoded.zoom, row.zoom);
    EXPECT_EQ(decoded.focus, 77);
    EXPECT_EQ(decoded.checksumByte, decoded.computedChecksum);
  }
}

TEST(Generators, TimeCodeRunsWithTheRateAndWrapsAtMidnight) {
  struct Row {
    std::string name;
    std::vector<std::string> params;
    double rate;
    uint64_t n;
    Timecode expected;
  };
  const std::vector<Row> rows = {
      {"EBU at its own rate", {"hours=10", "type=1"}, 25, 26, {10, 0, 1, 1}},
      {"EBU sent twice as fast as it runs", {"hours=10", "type=1"}, 50, 51, {10, 0, 1, 0}},
      {"film", {"hours=1", "minutes=2", "seconds=3", "frames=23", "type=0"}, 24, 1, {1, 2, 4, 0}},
      {"SMPTE", {"seconds=59", "frames=29", "type=3"}, 30, 1, {10, 1, 0, 0}},
      {"midnight", {"hours=23", "minutes=59", "seconds=59", "frames=24", "type=1"}, 25, 1, {0, 0, 0, 0}},
      {"drop frame skips 0 and 1 of a minute",
       {"hours=0", "seconds=59", "frames=29", "type=2"},
       29.97,
       1,
       {0, 1, 0, 2}},
      {"but not of a tenth minute",
       {"hours=0", "minutes=9", "seconds=59", "frames=29", "type=2"},
       29.97,
       1,
       {0, 10, 0, 0}},
      {"drop frame, one hour of frames", {"hours=0", "type=2"}, 29.97, 107892, {1, 0, 0, 0}},
      {"drop frame at midnight",
       {"hours=23", "minutes=59", "seconds=59", "frames=29", "type=2"},
       29.97,
       1,
       {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes =
        MakeGenerator("artnet-timecode", Resolve("artnet-timecode", row.params, row.rate))->Message(row.n);
    const ArtTimecode decoded = ParseArtTimecode(AsBytes(bytes));
    ASSERT_EQ(decoded.status, ArtTimecodeStatus::kOk);
    EXPECT_EQ(decoded.time, row.expected) << int{decoded.time.hours} << ":" << int{decoded.time.minutes} << ":"
                                          << int{decoded.time.seconds} << ":" << int{decoded.time.frames};
  }
  const std::string reader =
      MakeGenerator("reader-timecode",
                    Resolve("reader-timecode", {"hours=23", "minutes=59", "seconds=59", "frames=20", "fps=24"}, 24))
          ->Message(5);
  const std::optional<Timecode> decoded = ParseReaderRecord(AsBytes(reader));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, (Timecode{0, 0, 0, 1}));
}

TEST(VtrController, ChecksEachReplysFramingChecksumAndKind) {
  const GeneratorValues values = Resolve("vtr", {});
  const std::unique_ptr<Generator> controller = MakeGenerator("vtr", values);
  // The commands: device type, cue, play, then time senses with a stop and a play.
  EXPECT_EQ(controller->Message(0), vtr_command::DeviceTypeRequest().str());
  EXPECT_EQ(controller->Message(1), vtr_command::CueUpWithData(0x00, 0x00, 0x00, 0x01).str());
  EXPECT_EQ(controller->Message(2), vtr_command::Play().str());
  EXPECT_EQ(controller->Message(3), vtr_command::CurrentTimeSense().str());
  EXPECT_EQ(controller->Message(41), vtr_command::Stop().str());
  EXPECT_EQ(controller->Message(42), vtr_command::Play().str());

  using Verdict = ReplyChecker::Verdict;
  const std::string ack("\x10\x01\x11", 3);
  const std::string time = MakeVtrFrame(0x70, 0x04, {0x01, 0x02, 0x03, 0x04}).str();
  struct Row {
    std::string name;
    uint64_t command;
    std::vector<std::string> pieces;  // as they arrive
    Verdict verdict;                  // after the last piece
    bool partial;
  };
  const std::vector<Row> rows = {
      {"ack to play", 2, {ack}, Verdict::Good, false},
      {"device type", 0, {std::string("\x12\x11\x20\x25\x68", 5)}, Verdict::Good, false},
      {"time, in three pieces", 3, {time.substr(0, 1), time.substr(1, 3), time.substr(4)}, Verdict::Good, false},
      {"time with stray bytes behind", 3, {time + "\x10\x01"}, Verdict::Good, false},
      {"bad checksum", 2, {std::string("\x10\x01\x12", 3)}, Verdict::Bad, false},
      {"an ack where the time was asked", 3, {ack}, Verdict::Bad, false},
      {"a nak", 2, {std::string("\x11\x12\x01\x24", 4)}, Verdict::Bad, false},
      {"half a reply", 3, {time.substr(0, 5)}, Verdict::Pending, true},
      {"nothing", 3, {}, Verdict::Pending, false},
      {"a longest frame of garbage, no overrun", 2, {std::string(40, '\xff')}, Verdict::Bad, false},
  };
  const std::unique_ptr<ReplyChecker> checker = MakeReplyChecker("vtr", values);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    checker->Expect(row.command);  // also drops whatever the row before left
    Verdict verdict = Verdict::Pending;
    for (const std::string& piece : row.pieces) {
      const Verdict now = checker->Feed(ondrel::AsBytes(piece));
      if (now != Verdict::Pending) verdict = now;
    }
    EXPECT_EQ(verdict, row.verdict);
    EXPECT_EQ(checker->PartialAtTimeout(), row.partial);
  }
}

}  // namespace
}  // namespace ondrel
