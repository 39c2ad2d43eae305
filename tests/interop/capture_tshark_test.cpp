// A packet analyser reads Ondrel's capture files: tshark lists every datagram with
// its sender, ports, payload and the page comment, and the serial chunks as frames
// of their own link type. Skips when tshark is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "temp_dir.h"

namespace ondrel {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

CaptureRecord Datagram(std::string bytes, Ipv4Endpoint from, uint64_t timeUs, uint32_t round) {
  CaptureRecord r;
  r.link = CaptureLink::Udp;
  r.bytes = std::move(bytes);
  r.peer = from;
  r.localPort = 55535;
  r.timeUs = timeUs;
  r.pageId = 140;
  r.round = round;
  return r;
}

TEST(CaptureTshark, ShowsTheDatagramsWithSenderPortsPayloadAndPage) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tshark is not installed (apt-get install tshark runs this test)";
  }
  test::ScopedWorkingDirectory dir;
  const CaptureInterface udp{CaptureLink::Udp, "udp:55535", "UDP port 55535 on every local address"};
  const CaptureInterface serial{CaptureLink::Serial, "/dev/ttyS0", "serial /dev/ttyS0, 38400 bit/s"};
  CaptureRecord chunk;
  chunk.link = CaptureLink::Serial;
  chunk.bytes = std::string("\x61\x0c\x00", 3);
  chunk.timeUs = 1'700'000'000'300'000;
  std::string ones(1024, '\x01');
  const std::string file = CaptureWriter::Encode({
      {udp, Datagram("\xd1\xff\x01", {0xC0A80114, 40000}, 1'700'000'000'000'000, 1)},
      {udp, Datagram(ones, {0x7f000001, 5000}, 1'700'000'000'100'000, 2)},
      {serial, chunk},
  });
  std::ofstream("t.pcapng", std::ios::binary) << file;

  const std::string fields = Output(
      "tshark -r t.pcapng -T fields -E separator=, -e frame.interface_id -e ip.src -e udp.srcport -e udp.dstport "
      "-e udp.length -e frame.comment -e frame.time_epoch 2>/dev/null");
  const std::vector<std::string> expected = {
      "0,192.168.1.20,40000,55535,11,page=140 round=1,1700000000.000000000",
      "0,127.0.0.1,5000,55535,1032,page=140 round=2,1700000000.100000000",
  };
  for (const std::string& line : expected) EXPECT_NE(fields.find(line + "\n"), std::string::npos) << fields;
  // Three frames, no malformed or bad-checksum expert notes on the IPv4 headers.
  const std::string summary =
      Output("tshark -r t.pcapng -z expert,warn -q 2>/dev/null; tshark -r t.pcapng 2>/dev/null");
  EXPECT_EQ(summary.find("Malformed"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Bad checksum"), std::string::npos) << summary;
  const std::string frames = Output("tshark -r t.pcapng -T fields -e frame.len 2>/dev/null");
  EXPECT_EQ(frames, "31\n1052\n3\n");
}

}  // namespace
}  // namespace ondrel
