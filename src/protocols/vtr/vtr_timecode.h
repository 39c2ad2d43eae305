#pragma once
// The emulated tape's position: a frame counter within one day, and how it reads as a
// time code at each frame rate the emulator offers. 29.97 drop-frame counts 30 frame
// numbers a second but skips frame numbers 0 and 1 at the start of every minute that
// is not a multiple of ten, so its time code keeps to the wall clock.
#include <cstdint>

#include "core/settings.h"

namespace ondrel {

struct VtrTimecode {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

struct VtrRateInfo {
  int nominal;  // frame numbers per second in the time code: 24, 25 or 30
  bool dropFrame;
  int64_t perSecondNum, perSecondDen;  // frames per second of real time, as a fraction
  int64_t framesPerDay;
};
const VtrRateInfo& VtrRate(VtrFrameRate rate);

// The counter's time code; the counter is taken within the day first.
VtrTimecode VtrTimecodeOf(int64_t counter, VtrFrameRate rate);
// The counter of a time code (hours past 23 run into the next days; the caller takes
// the result within the day). A frame number a drop-frame minute skips counts as the
// frame after the skip.
int64_t VtrCounterOf(const VtrTimecode& tc, VtrFrameRate rate);
// The counter held within the day, a negative count wrapping to its end.
int64_t VtrWithinDay(int64_t counter, VtrFrameRate rate);

// v + 6 x (v / 10): 59 becomes 0x59.
inline uint8_t VtrToBcd(int value) { return static_cast<uint8_t>(value + 6 * (value / 10)); }
inline int VtrFromBcd(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Time data as the protocol carries it: frames, seconds, minutes, hours in BCD. Bit 6
// of the frames byte is the drop-frame flag, bit 7 the colour-frame flag, bit 7 of the
// seconds byte the field flag; reading ignores these flags.
void VtrEncodeTime(const VtrTimecode& tc, bool dropFrame, uint8_t out[4]);
VtrTimecode VtrDecodeTime(const uint8_t in[4]);

}  // namespace ondrel
