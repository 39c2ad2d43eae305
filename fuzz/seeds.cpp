// Writes each fuzz target's seed corpus into DIR/<target>/: the vectors the tests use
// (FreeD messages, OSC messages and a bundle, command lines, numbers, odd bytes).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "osc/osc_codec.h"
#include "protocols/freed/freed_encoder.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& dir, const std::string& target, const std::vector<std::string>& seeds) {
  fs::create_directories(dir / target);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(dir / target / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
  }
}

std::string Osc(const char* address, const char* tags, int32_t i, double f, const char* s) {
  char buffer[256];
  const int n = ondrel::OscWriteMessage(buffer, sizeof buffer, address, tags, i, f, s);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string Big32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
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
  const std::string bundle = std::string("#bundle\0", 8) + std::string(8, '\0') + Big32(static_cast<uint32_t>(osc.size())) +
                             osc + Big32(static_cast<uint32_t>(oscFader.size())) + oscFader;
  const std::string text = "Hello rig\r\n1.5,-2e3 abc 42\t0x1F 1e999 -0.0000001\n";

  Put(dir, "freed_fuzz", {freed, freedZero, freed + freed, freed.substr(0, 20)});
  Put(dir, "osc_reader_fuzz", {osc, oscFader, bundle, std::string("/x\0\0,b\0\0\0\0\0\4abcd", 16)});
  Put(dir, "osc_writer_fuzz", {std::string("ifs/a/b\0", 8) + "xyzw", "bhtm/address/long/enough" + std::string(16, '\x7f')});
  Put(dir, "text_fuzz", {" ,\t" + text, ",;" + std::string("123456789012345678901234567890"), "\n-" + text});
  Put(dir, "cli_fuzz", {std::string("click 1136\0--udp\0--port\0" "40000\0--json", 36),
                        std::string("select 1000 3\0--serial\0/dev/ttyUSB0\0--speed\0" "115200", 49),
                        std::string("tab free d\0--remote\0" "1.2.3.4\0--page\0" "7", 33)});
  Put(dir, "escape_fuzz", {"a\"b\\c\x01\n\t", "caf\xe9 caf\xc3\xa9", std::string("\0\x7f\x80\xff", 4)});
  Put(dir, "pages_fuzz", {freed, osc + freed, bundle, text, freed + text + osc});
  return 0;
}
