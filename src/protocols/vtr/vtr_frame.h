#pragma once
// Sony 9-pin (RS-422) VTR protocol frames, commands and replies alike:
//   0        CMD1: high nibble the command group, low nibble the data count n (0 to 15)
//   1        CMD2: the command within the group
//   2..n+1   data
//   n+2      checksum: the sum of bytes 0 to n+1, modulo 256
// A frame is n + 3 bytes, so at most 18. The command code is CMD1 x 256 + CMD2.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace ondrel {

constexpr size_t kVtrMaxFrame = 18;

inline size_t VtrFrameLength(uint8_t cmd1) { return static_cast<size_t>(cmd1 & 0x0F) + 3; }
inline uint8_t VtrChecksum(const uint8_t* bytes, size_t count) {
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(sum);
}

struct VtrFrame {
  std::array<uint8_t, kVtrMaxFrame> bytes{};
  size_t size = 0;
  const uint8_t* data() const { return bytes.data(); }
  std::string str() const { return std::string(reinterpret_cast<const char*>(bytes.data()), size); }
};

// A frame of command group (high nibble of CMD1), CMD2 and data; the count nibble and
// the checksum are filled in. Data beyond 15 bytes is not sent.
VtrFrame MakeVtrFrame(uint8_t group, uint8_t cmd2, const uint8_t* data, size_t count);
inline VtrFrame MakeVtrFrame(uint8_t group, uint8_t cmd2, std::initializer_list<uint8_t> data = {}) {
  return MakeVtrFrame(group, cmd2, data.begin(), data.size());
}

// The controller's side, for tests and tools: the commands a controller sends.
namespace vtr_command {
inline VtrFrame DeviceTypeRequest() { return MakeVtrFrame(0x00, 0x11); }
inline VtrFrame Stop() { return MakeVtrFrame(0x20, 0x00); }
inline VtrFrame Play() { return MakeVtrFrame(0x20, 0x01); }
inline VtrFrame FastForward() { return MakeVtrFrame(0x20, 0x10); }
inline VtrFrame Rewind() { return MakeVtrFrame(0x20, 0x20); }
// Speed data N: 10^(N/32 - 2) times play speed, 64 being play.
inline VtrFrame JogForward(uint8_t speed) { return MakeVtrFrame(0x20, 0x11, {speed}); }
inline VtrFrame VarForward(uint8_t speed) { return MakeVtrFrame(0x20, 0x12, {speed}); }
inline VtrFrame ShuttleForward(uint8_t speed) { return MakeVtrFrame(0x20, 0x13, {speed}); }
inline VtrFrame JogReverse(uint8_t speed) { return MakeVtrFrame(0x20, 0x21, {speed}); }
inline VtrFrame VarReverse(uint8_t speed) { return MakeVtrFrame(0x20, 0x22, {speed}); }
inline VtrFrame ShuttleReverse(uint8_t speed) { return MakeVtrFrame(0x20, 0x23, {speed}); }
// BCD bytes: frames, seconds, minutes, hours.
inline VtrFrame CueUpWithData(uint8_t frames, uint8_t seconds, uint8_t minutes, uint8_t hours) {
  return MakeVtrFrame(0x20, 0x31, {frames, seconds, minutes, hours});
}
// which: 01 LTC, 02 VITC, 04 timer-1, 08 timer-2, 10 LTC user bits, 20 VITC user bits.
inline VtrFrame CurrentTimeSense(uint8_t which = 0x01) { return MakeVtrFrame(0x60, 0x0C, {which}); }
// request: the first status byte in the high nibble, the count in the low.
inline VtrFrame StatusSense(uint8_t request = 0x0A) { return MakeVtrFrame(0x60, 0x20, {request}); }
}  // namespace vtr_command

}  // namespace ondrel
