#include "protocols/vtr/vtr_timecode.h"

namespace ondrel {
namespace {

constexpr int64_t kDropFramesPerMinute = 30 * 60 - 2;            // 1798
constexpr int64_t kDropFramesPerTenMinutes = 10 * 30 * 60 - 18;  // 17982

constexpr VtrRateInfo kRates[] = {
    {24, false, 24, 1, 24 * 86400},
    {25, false, 25, 1, 25 * 86400},
    {30, true, 30000, 1001, 24 * 6 * kDropFramesPerTenMinutes},
    {30, false, 30, 1, 30 * 86400},
};

}  // namespace

const VtrRateInfo& VtrRate(VtrFrameRate rate) {
  switch (rate) {
    case VtrFrameRate::k24: return kRates[0];
    case VtrFrameRate::k25: return kRates[1];
    case VtrFrameRate::k2997Drop: return kRates[2];
    case VtrFrameRate::k30: return kRates[3];
  }
  return kRates[1];
}

int64_t VtrWithinDay(int64_t counter, VtrFrameRate rate) {
  const int64_t day = VtrRate(rate).framesPerDay;
  const int64_t r = counter % day;
  return r < 0 ? r + day : r;
}

VtrTimecode VtrTimecodeOf(int64_t counter, VtrFrameRate rate) {
  const VtrRateInfo& info = VtrRate(rate);
  int64_t c = VtrWithinDay(counter, rate);
  if (info.dropFrame) {
    // Put back the frame numbers skipped so far, then read it as 30 a second.
    const int64_t tens = c / kDropFramesPerTenMinutes;
    const int64_t rest = c % kDropFramesPerTenMinutes;
    c += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / kDropFramesPerMinute) : 0);
  }
  const int64_t fps = info.nominal;
  VtrTimecode tc;
  tc.frames = static_cast<int>(c % fps);
  tc.seconds = static_cast<int>((c / fps) % 60);
  tc.minutes = static_cast<int>((c / (fps * 60)) % 60);
  tc.hours = static_cast<int>(c / (fps * 3600));
  return tc;
}

int64_t VtrCounterOf(const VtrTimecode& tc, VtrFrameRate rate) {
  const VtrRateInfo& info = VtrRate(rate);
  const int64_t fps = info.nominal;
  const int64_t totalMinutes = int64_t{60} * tc.hours + tc.minutes;
  int64_t frames = tc.frames;
  if (info.dropFrame && tc.seconds == 0 && tc.minutes % 10 != 0 && frames < 2) frames = 2;
  int64_t counter = (totalMinutes * 60 + tc.seconds) * fps + frames;
  if (info.dropFrame) counter -= 2 * (totalMinutes - totalMinutes / 10);
  return counter;
}

void VtrEncodeTime(const VtrTimecode& tc, bool dropFrame, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(VtrToBcd(tc.frames) | (dropFrame ? 0x40 : 0x00));
  out[1] = VtrToBcd(tc.seconds);
  out[2] = VtrToBcd(tc.minutes);
  out[3] = VtrToBcd(tc.hours);
}

VtrTimecode VtrDecodeTime(const uint8_t in[4]) {
  VtrTimecode tc;
  tc.frames = VtrFromBcd(in[0] & 0x3F);
  tc.seconds = VtrFromBcd(in[1] & 0x7F);
  tc.minutes = VtrFromBcd(in[2]);
  tc.hours = VtrFromBcd(in[3]);
  return tc;
}

}  // namespace ondrel
