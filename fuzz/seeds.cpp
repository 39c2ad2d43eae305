// Writes each fuzz target's seed corpus into DIR/<target>/: the vectors the tests use
// (FreeD messages, OSC messages and a bundle, command lines, numbers, odd bytes).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "core/byte_writer.h"
#include "generate/generator.h"
#include "osc/osc_codec.h"
#include "pages/page_table.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/freed/freed_encoder.h"
#include "protocols/hhb/hhb_link.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "protocols/spaceball/spaceball_encoder.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/wheels/wheel_encoder.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& dir, const std::string& target, const std::vector<std::string>& seeds) {
  fs::create_directories(dir / target);
  for (const std::string& seed : seeds) {
    std::ofstream(dir / target / ("seed-" + std::to_string(std::hash<std::string>{}(seed))), std::ios::binary) << seed;
  }
}

std::string Osc(const char* address, const char* tags, int32_t i, double f, const char* s) {
  char buffer[256];
  const int n = ondrel::OscWriteMessage(buffer, sizeof buffer, address, tags, i, f, s);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// An OSC bundle of the given messages, with a zero time tag.
std::string OscBundle(const std::vector<std::string>& messages) {
  std::string bundle("#bundle\0", 8);
  ondrel::ByteAppender append(bundle);
  append.U64Be(0);
  for (const std::string& message : messages) {
    append.U32Be(static_cast<uint32_t>(message.size()));
    append.Bytes(message.data(), message.size());
  }
  return bundle;
}

// The arguments as the cli target reads them: a command line, a line feed, then the
// arguments split at zero bytes.
std::string CommandAndArgs(const std::string& command, const std::vector<std::string>& args) {
  std::string out = command + "\n";
  for (size_t i = 0; i < args.size(); ++i) out += (i > 0 ? std::string(1, '\0') : std::string()) + args[i];
  return out;
}

// Stream targets take their chunk sizes from the input's end, the count of sizes last:
// a zero there feeds the seed's bytes in chunks of the target's largest size.
std::string Stream(const std::string& bytes) { return bytes + std::string(1, '\0'); }

// The pages target reads from the input's end: whether serial and TCP are open, the
// tab, datagrams or a stream, then per step its kind (4: a chunk) and the chunk's size;
// the chunk's bytes come from the front. One chunk of payload to the page labelled so.
std::string PageChunk(const std::string& payload, const char* label, bool datagrams) {
  const ondrel::PageTableEntry* page = ondrel::FindPage(label);
  const size_t sizeCode = payload.size() - 1;
  std::string tail;  // written front to back, read back to front
  ondrel::ByteAppender append(tail);
  if (datagrams) {
    append.U16Le(static_cast<uint16_t>(sizeCode));
  } else {
    append.U8(static_cast<uint8_t>(sizeCode));
  }
  tail += '\x04';
  tail += static_cast<char>(datagrams ? 1 : 0);
  tail += static_cast<char>(page != nullptr ? page->tab : 0);
  tail += std::string(2, '\0');
  return payload + tail;
}

// The generate target reads from the end: the generator's number, no parameters, the
// rate (0: a sign byte that makes it 0 and a zero fraction), the message number, the
// 9-pin command, no chunk sizes; the reply's bytes come from the front.
std::string GeneratorSeed(size_t index, const std::string& reply) {
  std::string tail = std::string(1, '\0') + "\x03" + std::string(8, '\x00') + std::string(8, '\0');
  tail += '\x01';
  tail += '\0';
  tail += static_cast<char>(index);
  return reply + tail;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ondrel_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  ondrel::FreedValues camera;
  camera.pan = 12.5;
  camera.tilt = -3.25;
  camera.x = 1.0;
  camera.zoom = 1234;
  const std::string freed = ondrel::FreedChunk(camera);
  const std::string freedZero = ondrel::FreedChunk(ondrel::FreedValues{});
  const std::string osc = Osc("/mokra/axis/1", "ifs", 42, 1.5, "run");
  const std::string oscFader = Osc("/hog/playback/go", "ifs", 1, 0.25, "");
  const std::string bundle = OscBundle({osc, oscFader});
  const std::string text = "Hello rig\r\n1.5,-2e3 abc 42\t0x1F 1e999 -0.0000001\n";

  Put(dir, "tracking_fuzz",
      {Stream("TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0\n"),
       Stream("TRK 1.1 Vive Euler Millimetres XYZ PTR 0 3 0 0 9 1 2 3 0 90 0 0 0 1\r\n"),
       Stream("0,1000000,0,0,0,1,1,2,3,5000000\n0,1033333,0,0,0.7071,0.7071,1,2,3,5000000\n"),
       Stream("abc\n\n,,\nTRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0\n")});
  // One chunk per message: one size (1 + 28), then the count of sizes (1).
  const std::string perMessage("\x1c\x01", 2);
  Put(dir, "freed_fuzz",
      {Stream(freed), Stream(freedZero), freed + freed + perMessage, freed + freed.substr(0, 20) + perMessage});
  Put(dir, "osc_reader_fuzz", {osc, oscFader, bundle, std::string("/x\0\0,b\0\0\0\0\0\4abcd", 16)});
  Put(dir, "osc_writer_fuzz",
      {std::string("ifs/a/b\0", 8) + "xyzw", "bhtm/address/long/enough" + std::string(16, '\x7f')});
  Put(dir, "text_fuzz", {" ,\t" + text, ",;" + std::string("123456789012345678901234567890"), "\n-" + text});
  Put(dir, "cli_fuzz",
      {CommandAndArgs("click 1136", {"--udp", "--port", "40000", "--json"}),
       CommandAndArgs("select 1000 3", {"--serial", "/dev/ttyUSB0", "--speed", "115200"}),
       CommandAndArgs("tab free d", {"--remote", "1.2.3.4", "--page", "140"}),
       CommandAndArgs("slide main:1108 7", {"--replay", "a.pcapng", "--pace", "max", "--to", "udp:127.0.0.1:40001"})});
  Put(dir, "escape_fuzz", {"a\"b\\c\x01\n\t", "caf\xe9 caf\xc3\xa9", std::string("\0\x7f\x80\xff", 4)});
  std::vector<std::string> generators;
  for (size_t i = 0; i < ondrel::GeneratorTable().size(); ++i) generators.push_back(GeneratorSeed(i, "\x90\x00\x90"));
  Put(dir, "generate_fuzz", generators);
  Put(dir, "pages_fuzz",
      {PageChunk(freed, "Free D", true), PageChunk(osc, "OSC", true), PageChunk(bundle, "OSC", true),
       PageChunk(text, "Ascii", false), PageChunk(freed + text + osc, "Hexadecimal", false)});

  // The decoders the pages own. Stream targets take their chunk sizes from the input's
  // end, so the seed's bytes come first.
  ondrel::DoggiFields doggi;
  doggi.pan = 2500;
  doggi.zoom = 300;
  const std::string doggiPacket = ondrel::EncodeDoggiPacket(doggi);
  ondrel::RtFrameWords rt;
  rt.SetFloat(0, 1.5f).SetFloat(1, -90.0f);
  const std::string rtFrame = ondrel::EncodeRtFrame(rt);
  const std::vector<uint8_t> ball = ondrel::EncodeSpaceballPacket('D', {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  const std::string ballPacket(ball.begin(), ball.end());
  ondrel::WheelRecord wheel;
  wheel.sequence = 7;
  wheel.values[0] = 1.25f;
  wheel.valueCount = 2;
  const std::string wheelRecord = ondrel::EncodeWheelRecord(wheel) + ondrel::EncodeWheelRecord(wheel, 'R');
  ondrel::Timecode time;
  time.hours = 1;
  time.minutes = 2;
  time.seconds = 3;
  time.frames = 4;
  const auto art = ondrel::EncodeArtTimecode(time, 1);
  const auto reader = ondrel::EncodeReaderRecord(time);
  const std::string artBytes(art.begin(), art.end());
  const std::string readerBytes(reader.begin(), reader.end());
  Put(dir, "doggicam_fuzz", {Stream(doggiPacket + doggiPacket), Stream("noise" + doggiPacket)});
  // The axis count comes last (1 + 9 axes), before it the count of sizes.
  const std::string nineAxes = std::string(1, '\0') + "\x0a";
  Put(dir, "rt_output_fuzz", {rtFrame + rtFrame + rtFrame + nineAxes, "noise" + rtFrame + rtFrame + nineAxes});
  Put(dir, "spaceball_fuzz", {Stream(ballPacket + "\r" + ballPacket), Stream(ballPacket)});
  Put(dir, "wheels_fuzz", {Stream(wheelRecord + wheelRecord), Stream("X1,2,3\r\n" + wheelRecord)});
  // The datagram ends at a backslash and another character; the reader's stream follows.
  Put(dir, "timecode_fuzz", {Stream(artBytes + "\\x" + readerBytes + readerBytes), Stream("\\x" + readerBytes)});
  // Three LCD lines, each ended by a backslash and another character, then status
  // packets; from the end: the three lines' numbers (0, 1, 2 as 1, 2, 3) and the count
  // of sizes before them.
  ondrel::HhbInputs pressed;
  pressed.keySwitch[0] = 0xFE;
  pressed.analog[2] = 0x40;
  pressed.encoder = 77;
  const auto idle = ondrel::HhbLink::StatusPacket(ondrel::HhbInputs{});
  const auto busy = ondrel::HhbLink::StatusPacket(pressed);
  const std::string statusBytes = std::string(idle.begin(), idle.end()) + std::string(busy.begin(), busy.end());
  Put(dir, "hhb_fuzz", {"line one\\xline two\\xline three\\x" + statusBytes + std::string(1, '\0') + "\x03\x02\x01"});
  // From the end: the button, the clock (six bytes), the count of sizes.
  Put(dir, "vtr_fuzz",
      {std::string("\x61\x0c\x03\x70", 4) + std::string("\x20\x01\x21", 3) + std::string("\x00\x11\x11", 3) +
       std::string(8, '\0')});
  Put(dir, "pages_fuzz",
      {PageChunk(doggiPacket, "Doggi", true), PageChunk(rtFrame + rtFrame, "RT Output", false),
       PageChunk(ballPacket, "Space", false), PageChunk(wheelRecord, "Wheels", false), PageChunk(artBytes, "TC", true),
       PageChunk(readerBytes, "TC", false)});

  // A capture of a datagram, a serial chunk and a reply; the last 8 bytes are the cut.
  const ondrel::CaptureInterface udp{ondrel::CaptureLink::Udp, "udp:55535", "UDP port 55535"};
  const ondrel::CaptureInterface serial{ondrel::CaptureLink::Serial, "/dev/ttyS0", "serial"};
  ondrel::CaptureRecord datagram;
  datagram.bytes = freed;
  datagram.peer = {0x7f000001, 4000};
  datagram.localPort = 55535;
  datagram.pageId = 140;
  datagram.round = 1;
  ondrel::CaptureRecord chunk;
  chunk.link = ondrel::CaptureLink::Serial;
  chunk.bytes = std::string("\x61\x0c\x03\x70", 4);
  chunk.timeUs = 1000;
  ondrel::CaptureRecord reply = chunk;
  reply.direction = ondrel::CaptureDirection::Out;
  const std::string capture = ondrel::CaptureWriter::Encode({{udp, datagram}, {serial, chunk}, {serial, reply}});
  Put(dir, "capture_fuzz", {capture + std::string(8, '\x40'), capture + std::string(8, '\xff')});
  return 0;
}
