#pragma once
// Reads a capture file (layout in capture_format.h) back into records, in file order.
// Either byte order is read. Blocks of other kinds are skipped, and so are packets on
// links of other kinds and IPv4 packets that are not whole UDP datagrams. Damage
// (a cut-off or inconsistent block, an option running past its block, a packet on an
// interface never described) ends the reading: every record before it is kept and
// error says, in one line, at which byte and what was wrong.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_format.h"

namespace ondrel {

struct CaptureContents {
  std::vector<CaptureInterface> interfaces;  // of the last section
  std::vector<CaptureRecord> records;
  std::string error;  // empty when the whole file was read
  size_t skipped = 0;  // packets of a kind Ondrel does not replay
};

constexpr uint64_t kMaxCaptureFileBytes = 1ull << 30;

CaptureContents ParseCapture(const uint8_t* data, size_t size);
// Reads the file whole (at most kMaxCaptureFileBytes) and parses it.
CaptureContents ReadCaptureFile(const std::string& path);

}  // namespace ondrel
