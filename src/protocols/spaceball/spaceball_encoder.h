#pragma once
// What goes to a Spaceball: its initialisation commands, and packets as the device
// frames them (for tests and generators).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocols/spaceball/spaceball_decoder.h"

namespace ondrel {

// Four commands, each ended by a carriage return; sent without a terminating zero.
inline constexpr std::string_view kSpaceballInit{"P20\rAE\rA271006\rM\r"};

// A packet of tag (high nibble of the first byte) and 1 to 16 following bytes; the
// first byte's low nibble says how many follow. Longer tails are cut at 16, an empty
// one gets a zero byte: every result is a well-formed packet.
inline std::vector<uint8_t> EncodeSpaceballPacket(uint8_t tag, std::vector<uint8_t> tail) {
  if (tail.empty()) tail.push_back(0);
  if (tail.size() > SpaceballDecoder::kMaxPacket - 1) tail.resize(SpaceballDecoder::kMaxPacket - 1);
  std::vector<uint8_t> packet;
  packet.reserve(tail.size() + 1);
  packet.push_back(static_cast<uint8_t>((tag << 4) | (tail.size() - 1)));
  packet.insert(packet.end(), tail.begin(), tail.end());
  return packet;
}

}  // namespace ondrel
