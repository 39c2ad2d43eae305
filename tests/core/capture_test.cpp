// Capture files: what is written reads back record for record, a packet analyser's
// view of a datagram is a real IPv4/UDP packet, and damaged files give the records
// before the damage with a message naming where and what.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/capture_writer.h"
#include "capture/replay_pace.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

using Entry = std::pair<CaptureInterface, CaptureRecord>;

const CaptureInterface kUdp{CaptureLink::Udp, "udp:55535", "UDP port 55535"};
const CaptureInterface kSerial{CaptureLink::Serial, "/dev/ttyUSB0", "serial /dev/ttyUSB0 38400 8N1"};
const CaptureInterface kTcp{CaptureLink::Tcp, "127.0.0.1:9000", "TCP client to 127.0.0.1:9000"};

CaptureRecord Record(CaptureLink link, CaptureDirection direction, std::string bytes, uint64_t timeUs, int page,
                     uint32_t round, Ipv4Endpoint peer = {}, uint16_t localPort = 0) {
  CaptureRecord r;
  r.link = link;
  r.direction = direction;
  r.bytes = std::move(bytes);
  r.timeUs = timeUs;
  r.pageId = page;
  r.round = round;
  r.peer = peer;
  r.localPort = localPort;
  return r;
}

std::vector<Entry> Session() {
  std::string binary(1024, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
  return {
      {kUdp, Record(CaptureLink::Udp, CaptureDirection::In, "first", 1'000'000, 140, 1, {0xC0A80114, 40000}, 55535)},
      {kUdp, Record(CaptureLink::Udp, CaptureDirection::In, binary, 1'000'010, 140, 1, {0x7f000001, 1}, 55535)},
      {kUdp, Record(CaptureLink::Udp, CaptureDirection::Out, "reply", 1'000'500, 140, 1, {0x0A000002, 7001}, 0)},
      {kSerial, Record(CaptureLink::Serial, CaptureDirection::In, std::string("\x00\x81\xff", 3), 2'500'000, 135, 7)},
      {kSerial, Record(CaptureLink::Serial, CaptureDirection::Out, "\x10\x01", 2'500'100, 135, 7)},
      {kTcp, Record(CaptureLink::Tcp, CaptureDirection::In, std::string(90, 'T'), 3'000'000, 147, 9)},
      {kUdp, Record(CaptureLink::Udp, CaptureDirection::In, "again", 4'000'000, 143, 12, {0x7f000001, 2}, 55535)},
  };
}

void ExpectSame(const CaptureRecord& got, const CaptureRecord& want) {
  EXPECT_EQ(got.link, want.link);
  EXPECT_EQ(got.direction, want.direction);
  EXPECT_EQ(got.timeUs, want.timeUs);
  EXPECT_EQ(got.pageId, want.pageId);
  EXPECT_EQ(got.round, want.round);
  EXPECT_EQ(got.bytes, want.bytes);
  if (want.link == CaptureLink::Udp) {
    EXPECT_EQ(got.peer, want.peer);
    EXPECT_EQ(got.localPort, want.localPort);
  }
}

// Where each block starts, and its type, walking a file written here.
std::vector<std::pair<size_t, uint32_t>> Blocks(const std::string& file) {
  auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
    return v;
  };
  std::vector<std::pair<size_t, uint32_t>> blocks;
  for (size_t at = 0; at + 8 <= file.size(); at += le32(at + 4)) blocks.emplace_back(at, le32(at));
  return blocks;
}

size_t FirstPacketBlock(const std::string& file) {
  for (const auto& [at, type] : Blocks(file)) {
    if (type == pcapng::kEnhancedPacket) return at;
  }
  return 0;
}

CaptureContents Parse(const std::string& bytes) {
  return ParseCapture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Capture, WrittenFileReadsBackRecordForRecordWithItsLinks) {
  test::ScopedWorkingDirectory dir;
  const std::vector<Entry> session = Session();
  CaptureWriter writer;
  ASSERT_EQ(writer.Open("session.pcapng", 1'000'000, 500), "");
  for (const auto& [link, record] : session) {
    // The monotonic clock counts from 500 at the start: timestamps land on timeUs.
    ASSERT_EQ(writer.Write(link, record, record.timeUs - 1'000'000 + 500), "");
  }
  EXPECT_EQ(writer.RecordCount(), session.size());
  // Each record is in the file as soon as it was written, before any close.
  const std::string onDisk = test::ReadWholeFile("session.pcapng");
  EXPECT_EQ(onDisk, CaptureWriter::Encode(session));
  writer.Close();

  const CaptureContents read = ReadCaptureFile("session.pcapng");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.skipped, 0u);
  ASSERT_EQ(read.records.size(), session.size());
  for (size_t i = 0; i < session.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(read.records[i], session[i].second);
    EXPECT_EQ(read.interfaces.at(read.records[i].interfaceId), session[i].first);
  }
  EXPECT_EQ(read.interfaces.size(), 3u);  // one block per link, not per record
}

TEST(Capture, DeferredRecordsReachTheFileAtTheFlushOrWithTheNextRecordInOrder) {
  test::ScopedWorkingDirectory dir;
  const std::vector<Entry> session = Session();
  const std::string header = CaptureWriter::Encode({});
  CaptureWriter writer;
  ASSERT_EQ(writer.Open("round.pcapng", 0, 0), "");
  EXPECT_EQ(test::ReadWholeFile("round.pcapng"), header);
  // A round of two: nothing written until its end, then both in order.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(
        writer.Write(session[i].first, session[i].second, session[i].second.bytes, session[i].second.timeUs, true), "");
  }
  EXPECT_EQ(test::ReadWholeFile("round.pcapng"), header);
  EXPECT_EQ(writer.RecordCount(), 0u);
  EXPECT_EQ(writer.Flush(), "");
  EXPECT_EQ(writer.RecordCount(), 2u);
  // A deferred record goes with the next one written at once; Close writes the rest.
  ASSERT_EQ(writer.Write(session[2].first, session[2].second, session[2].second.bytes, session[2].second.timeUs, true),
            "");
  ASSERT_EQ(writer.Write(session[3].first, session[3].second, session[3].second.timeUs), "");
  EXPECT_EQ(writer.RecordCount(), 4u);
  ASSERT_EQ(writer.Write(session[4].first, session[4].second, session[4].second.bytes, session[4].second.timeUs, true),
            "");
  writer.Close();
  EXPECT_EQ(test::ReadWholeFile("round.pcapng"), CaptureWriter::Encode({session.begin(), session.begin() + 5}));
}

TEST(Capture, DatagramIsARealIpv4UdpPacketWithDirectionAndPageComment) {
  const std::string file =
      CaptureWriter::Encode({{kUdp, Record(CaptureLink::Udp, CaptureDirection::In, "ab", 0x0000000100000002ull, 140, 3,
                                           {0xC0A80114, 0x9C40}, 55535)}});
  // Section header 44 bytes ("Ondrel" as the application), then the interface block.
  ASSERT_EQ(file.substr(0, 12), std::string("\x0a\x0d\x0d\x0a\x2c\0\0\0\x4d\x3c\x2b\x1a", 12));
  const size_t idb = 44;
  ASSERT_EQ(file.substr(idb, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(file.substr(idb + 8, 2), std::string("\x65\x00", 2));  // LINKTYPE_RAW
  const size_t epb = FirstPacketBlock(file);
  ASSERT_GT(epb, idb);
  ASSERT_EQ(file.substr(epb, 4), std::string("\x06\0\0\0", 4));
  EXPECT_EQ(file.substr(epb + 12, 8), std::string("\x01\0\0\0\x02\0\0\0", 8));  // high, low
  EXPECT_EQ(file.substr(epb + 20, 8), std::string("\x1e\0\0\0\x1e\0\0\0", 8));  // 28 + 2 bytes
  const char packet[] =
      "\x45\x00\x00\x1e\x00\x00\x40\x00\x40\x11\x79\x13\xc0\xa8\x01\x14\x00\x00\x00\x00"  // IPv4
      "\x9c\x40\xd8\xef\x00\x0a\x00\x00"                                                  // UDP
      "ab";
  EXPECT_EQ(file.substr(epb + 28, 30), std::string(packet, 30));
  // Padding to 4, then flags = inbound, then the comment.
  EXPECT_EQ(file.substr(epb + 60, 8), std::string("\x02\0\x04\0\x01\0\0\0", 8));
  EXPECT_EQ(file.substr(epb + 68, 4), std::string("\x01\0\x10\0", 4));
  EXPECT_EQ(file.substr(epb + 72, 16), "page=140 round=3");
  EXPECT_EQ(file.substr(epb + 88, 8), std::string("\0\0\0\0\x60\0\0\0", 8));  // end, length 96
}

TEST(Capture, CutAnywhereGivesTheWholeRecordsBeforeTheCutAndSaysWhere) {
  const std::vector<Entry> session = Session();
  const std::string whole = CaptureWriter::Encode(session);
  // Where each record's block ends.
  std::vector<size_t> ends;
  for (size_t n = 1; n <= session.size(); ++n) {
    ends.push_back(CaptureWriter::Encode({session.begin(), session.begin() + static_cast<long>(n)}).size());
  }
  const auto blocks = Blocks(whole);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const CaptureContents read = Parse(whole.substr(0, cut));
    size_t whole_records = 0;
    while (whole_records < ends.size() && ends[whole_records] <= cut) ++whole_records;
    ASSERT_EQ(read.records.size(), whole_records);
    bool atBoundary = false;
    for (const auto& block : blocks) atBoundary = atBoundary || block.first == cut;
    if (cut == 0) {
      EXPECT_EQ(read.error, "the file is empty");
    } else if (cut < 4) {
      EXPECT_NE(read.error.find("not a pcapng"), std::string::npos) << read.error;
    } else if (atBoundary) {
      EXPECT_EQ(read.error, "");
    } else {
      EXPECT_NE(read.error.find("damaged at byte"), std::string::npos) << read.error;
      EXPECT_NE(read.error.find("cut off"), std::string::npos) << read.error;
    }
    for (size_t i = 0; i < read.records.size(); ++i) ExpectSame(read.records[i], session[i].second);
  }
}

TEST(Capture, CorruptedBlocksStopTheReadingWithTheOffsetAndTheFault) {
  const std::vector<Entry> session = Session();
  const std::string whole = CaptureWriter::Encode(session);
  const size_t first = CaptureWriter::Encode({session.front()}).size();  // end of record 1
  const size_t second = CaptureWriter::Encode({session[0], session[1]}).size();
  auto setLe32 = [](std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  struct Row {
    const char* name;
    std::function<void(std::string&)> damage;
    size_t recordsBefore;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"length not a multiple of 4", [&](std::string& b) { setLe32(b, second + 4, 1030); }, 2,
       "damaged at byte " + std::to_string(second + 4) + ": block length 1030 is not a multiple of 4"},
      {"length beyond the file", [&](std::string& b) { setLe32(b, second + 4, 0x10000000); }, 2,
       "damaged at byte " + std::to_string(second) + ": cut off: block of 268435456 bytes"},
      {"trailing length differs", [&](std::string& b) { b[second - 4] = 0x7f; }, 1,
       "damaged at byte " + std::to_string(second - 4) + ": block length 1151 at its end differs from 1116"},
      {"packet on an interface never described", [&](std::string& b) { setLe32(b, first + 8, 9); }, 1,
       "damaged at byte " + std::to_string(first + 8) + ": packet on interface 9, but 1 are described"},
      {"packet longer than its block", [&](std::string& b) { setLe32(b, first + 20, 4000); }, 1,
       "damaged at byte " + std::to_string(first + 20) + ": packet of 4000 bytes runs past its block"},
      {"option runs past its block", [&](std::string& b) { b[second - 4 - 4 - 20 + 2] = 0x70; }, 1,
       "option 1 of 112 bytes runs past its block"},
      {"byte-order magic", [&](std::string& b) { b[8] = 0; }, 0,
       "damaged at byte 8: section header's byte-order magic"},
      {"not a capture", [&](std::string& b) { b = "GIF89a this is a picture"; }, 0, "not a pcapng capture file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bytes = whole;
    row.damage(bytes);
    const CaptureContents read = Parse(bytes);
    EXPECT_EQ(read.records.size(), row.recordsBefore);
    EXPECT_NE(read.error.find(row.message), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos);
  }
}

// A big-endian file from another machine, and blocks and packets Ondrel does not
// replay: the records it can use still come through, in order.
TEST(Capture, ReadsBigEndianFilesAndSkipsWhatItDoesNotReplay) {
  std::string file;
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) file += static_cast<char>(v >> s);
  };
  auto be16 = [&](uint16_t v) {
    file += static_cast<char>(v >> 8);
    file += static_cast<char>(v);
  };
  be32(pcapng::kSectionHeader), be32(28), be32(pcapng::kByteOrderMagic), be16(1), be16(0), be32(~0u), be32(~0u),
      be32(28);
  // Interface 0: Ethernet (not replayed); interface 1: serial chunks, nanoseconds.
  be32(1), be32(20), be16(1), be16(0), be32(0), be32(20);
  be32(1), be32(32), be16(pcapng::kLinkUser0), be16(0), be32(0), be16(pcapng::kOptIfTsResol), be16(1);
  file += std::string("\x09\0\0\0", 4);
  be32(0), be32(32);
  // A name resolution block, skipped whole.
  be32(4), be32(16), be32(0), be32(16);
  // A packet on the Ethernet interface, then a serial chunk at 5 000 000 ns.
  be32(6), be32(36), be32(0), be32(0), be32(1), be32(4), be32(4), file += "ETH!", be32(36);
  be32(6), be32(36), be32(1), be32(0), be32(5'000'000), be32(3), be32(3), file += std::string("ok\0\0", 4), be32(36);

  const CaptureContents read = Parse(file);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.skipped, 1u);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].link, CaptureLink::Serial);
  EXPECT_EQ(read.records[0].bytes, std::string("ok\0", 3));
  EXPECT_EQ(read.records[0].timeUs, 5000u);
  EXPECT_EQ(read.records[0].pageId, 0);  // no comment: the file does not say
}

TEST(Capture, JoinedRecordingsKeepTheInterfacesOfEachSection) {
  // Two recordings joined with cat: each section numbers its interfaces from 0.
  const CaptureRecord chunk = Record(CaptureLink::Serial, CaptureDirection::In, "serial", 1'000'000, 135, 1);
  const CaptureRecord datagram =
      Record(CaptureLink::Udp, CaptureDirection::In, "datagram", 2'000'000, 140, 1, {0x7f000001, 4000}, 55535);
  const std::string serialFile = CaptureWriter::Encode({{kSerial, chunk}});
  const std::string udpFile = CaptureWriter::Encode({{kUdp, datagram}});

  const CaptureContents read = Parse(serialFile + udpFile + serialFile);
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.records.size(), 3u);
  ExpectSame(read.records[0], chunk);
  ExpectSame(read.records[1], datagram);
  ExpectSame(read.records[2], chunk);
  EXPECT_EQ(read.interfaces, (std::vector<CaptureInterface>{kSerial, kUdp, kSerial}));
  for (const CaptureRecord& record : read.records) {
    EXPECT_EQ(read.interfaces.at(record.interfaceId).link, record.link);
  }

  // A packet naming an interface its own section does not describe is damage, though
  // an earlier section has one of that number.
  std::string twoLinks = CaptureWriter::Encode({{kSerial, chunk}, {kUdp, datagram}});
  std::string onInterface1 = udpFile;
  onInterface1[FirstPacketBlock(onInterface1) + 8] = 1;
  const CaptureContents damaged = Parse(twoLinks + onInterface1);
  ASSERT_EQ(damaged.records.size(), 2u);
  EXPECT_EQ(damaged.error, "damaged at byte " + std::to_string(twoLinks.size() + FirstPacketBlock(onInterface1) + 8) +
                               ": packet on interface 1, but 1 are described");
}

TEST(Capture, RawIpPacketsThatAreNotWholeUdpDatagramsAreSkipped) {
  std::string file = CaptureWriter::Encode(Session());
  const size_t ipAt = FirstPacketBlock(file) + 28;
  ASSERT_EQ(static_cast<uint8_t>(file[ipAt]), 0x45);
  struct Row {
    const char* name;
    size_t at;
    char value;
  };
  const std::vector<Row> rows = {
      {"TCP, not UDP", ipAt + 9, 6},
      {"a fragment", ipAt + 6, 0x20},
      {"IPv6", ipAt, 0x60},
      {"UDP length past the packet", ipAt + 24, 0x7f},
      {"header longer than the packet", ipAt, 0x4f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bytes = file;
    bytes[row.at] = row.value;
    const CaptureContents read = Parse(bytes);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.skipped, 1u);
    ASSERT_EQ(read.records.size(), Session().size() - 1);
    EXPECT_EQ(read.records[0].bytes.size(), 1024u);
  }
}

TEST(Capture, FailuresToCreateOrWriteAreReportedAndCloseTheFile) {
  test::ScopedWorkingDirectory dir;
  CaptureWriter writer;
  EXPECT_EQ(writer.Open("no/such/dir/x.pcapng", 0, 0), "No such file or directory");
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_NE(writer.Write(kUdp, Session()[0].second, 0), "");

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  EXPECT_EQ(writer.Open("/dev/full", 0, 0), "No space left on device");
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.RecordCount(), 0u);

  EXPECT_NE(ReadCaptureFile("missing.pcapng").error.find("cannot open"), std::string::npos);
}

TEST(Capture, PaceIsAFactorMaxOrStepAndNothingElse) {
  struct Row {
    const char* text;
    bool ok;
    double factor;
    bool max;
    const char* shown;
  };
  const std::vector<Row> rows = {
      {"1", true, 1.0, false, "x1"},        {"4", true, 4.0, false, "x4"},
      {"0.5", true, 0.5, false, "x0.5"},    {"max", true, 1.0, true, "max"},
      {"1000", true, 1000, false, "x1000"}, {"0", false, 0, false, ""},
      {"0.001", false, 0, false, ""},       {"1001", false, 0, false, ""},
      {"-2", false, 0, false, ""},          {" 2", false, 0, false, ""},
      {"2x", false, 0, false, ""},          {"inf", false, 0, false, ""},
      {"nan", false, 0, false, ""},         {"", false, 0, false, ""},
      {"MAX", false, 0, false, ""},         {"step", true, 1.0, true, "step"},
      {"STEP", false, 0, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto pace = ParseReplayPace(row.text);
    ASSERT_EQ(pace.has_value(), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(pace->asFastAsPossible, row.max);
    if (!row.max) {
      EXPECT_DOUBLE_EQ(pace->factor, row.factor);
    }
    EXPECT_EQ(PaceText(*pace), row.shown);
  }
}

}  // namespace
}  // namespace ondrel
