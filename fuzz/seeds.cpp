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
#include "osc/osc_codec.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/freed/freed_encoder.h"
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
      {"TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0\n",
       "TRK 1.1 Vive Euler Millimetres XYZ PTR 0 3 0 0 9 1 2 3 0 90 0 0 0 1\r\n",
       "0,1000000,0,0,0,1,1,2,3,5000000\n0,1033333,0,0,0.7071,0.7071,1,2,3,5000000\n", "abc\n\n,,\n"});
  Put(dir, "freed_fuzz", {freed, freedZero, freed + freed, freed.substr(0, 20)});
  Put(dir, "osc_reader_fuzz", {osc, oscFader, bundle, std::string("/x\0\0,b\0\0\0\0\0\4abcd", 16)});
  Put(dir, "osc_writer_fuzz", {std::string("ifs/a/b\0", 8) + "xyzw", "bhtm/address/long/enough" + std::string(16, '\x7f')});
  Put(dir, "text_fuzz", {" ,\t" + text, ",;" + std::string("123456789012345678901234567890"), "\n-" + text});
  Put(dir, "cli_fuzz", {std::string("click 1136\0--udp\0--port\0" "40000\0--json", 36),
                        std::string("select 1000 3\0--serial\0/dev/ttyUSB0\0--speed\0" "115200", 49),
                        std::string("tab free d\0--remote\0" "1.2.3.4\0--page\0" "7", 33)});
  Put(dir, "escape_fuzz", {"a\"b\\c\x01\n\t", "caf\xe9 caf\xc3\xa9", std::string("\0\x7f\x80\xff", 4)});
  Put(dir, "generate_fuzz", {std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x74\x04\x01\x02\x03\x04\x80", 20)});
  Put(dir, "pages_fuzz", {freed, osc + freed, bundle, text, freed + text + osc});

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
  Put(dir, "doggicam_fuzz", {doggiPacket + doggiPacket, "noise" + doggiPacket});
  Put(dir, "rt_output_fuzz", {std::string(1, '\x09') + rtFrame + rtFrame + rtFrame, rtFrame + rtFrame});
  Put(dir, "spaceball_fuzz", {ballPacket + "\r" + ballPacket, ballPacket});
  Put(dir, "wheels_fuzz", {wheelRecord + wheelRecord, "X1,2,3\r\n"});
  Put(dir, "timecode_fuzz", {artBytes + readerBytes + readerBytes, readerBytes});
  Put(dir, "hhb_fuzz", {std::string("line one\0line two\0", 18) + std::string(40, '\x55')});
  Put(dir, "vtr_fuzz", {std::string("\x61\x0c\x03\x70", 4) + std::string("\x20\x01\x21", 3) + std::string("\x00\x11\x11", 3)});
  Put(dir, "pages_fuzz", {doggiPacket, rtFrame + rtFrame, ballPacket, wheelRecord, artBytes, readerBytes});

  // A capture of a datagram, a serial chunk and a reply; the first 8 bytes are the cut.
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
  Put(dir, "capture_fuzz", {std::string(8, '\x40') + capture, std::string(8, '\xff') + capture});
  return 0;
}
