#pragma once
// The "Ping" of the remote address: one ICMP echo request, a short wait, and any
// reply at all counts as an answer.
//
// Echo request, 44 bytes:
//   0  type 8          1  code 0          2  checksum (16 bits)
//   4  identifier 0 (16 bits)             6  sequence, little-endian (16 bits)
//   8  milliseconds since start, little-endian (32 bits)
//   12 32 bytes of 0x45
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/result.h"

namespace ondrel {

constexpr size_t kEchoRequestSize = 44;

// RFC 1071 over little-endian 16-bit words (a trailing odd byte is the low byte of
// the last word), carries folded twice, complemented. Stored little-endian again,
// the sum comes out right whatever the byte order.
uint16_t InternetChecksum(const uint8_t* data, size_t length);

std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t sequence, uint32_t clockMs);

// Milliseconds since the program started (a monotonic clock).
uint32_t ProgramClockMs();

class IcmpPinger {
 public:
  // Sends one echo request to ip (host byte order) and waits up to waitMs for any
  // ICMP datagram: true when one came back. Fails when no ICMP socket could be made.
  // Blocks the caller for at most waitMs.
  Result<bool> Ping(uint32_t ip, int waitMs);
  uint16_t NextSequence() const { return m_sequence; }

 private:
  uint16_t m_sequence = 0;  // wraps at 65536
};

}  // namespace ondrel
