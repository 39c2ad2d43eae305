// The stream generators: each message from the encoders beside the decoders.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/byte_writer.h"
#include "core/format.h"
#include "generate/generators_impl.h"
#include "generate/motion.h"
#include "osc/osc_codec.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/freed/freed_encoder.h"
#include "protocols/hhb/hhb_link.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "protocols/spaceball/spaceball_encoder.h"
#include "protocols/tango/tango_encoder.h"
#include "protocols/timecode/timecode_record.h"
#include "protocols/tracker/tracker_encoder.h"
#include "protocols/wheels/wheel_encoder.h"

namespace ondrel::generate_detail {
namespace {

template <typename Bytes>
std::string AsString(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class FreedGenerator : public Generator {
 public:
  explicit FreedGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    const double s = SweepSine(n, m_v);
    FreedValues f;
    f.cameraId = static_cast<uint8_t>(m_v.Int("camera"));
    f.pan = m_v.Get("pan") + m_v.Get("pan-sweep") * s;
    f.tilt = m_v.Get("tilt") + m_v.Get("tilt-sweep") * s;
    f.roll = m_v.Get("roll");
    f.x = m_v.Get("x");
    f.y = m_v.Get("y");
    f.z = m_v.Get("z");
    f.zoom = ClampInt(m_v.Get("zoom") + m_v.Get("zoom-sweep") * s, 0, 0xFFFFFF);
    f.focus = m_v.Int("focus");
    return FreedChunk(f);
  }

 private:
  GeneratorValues m_v;
};

// Each frame closes when the next one's sync word arrives: the trailer closes the last.
class RtOutputGenerator : public Generator {
 public:
  explicit RtOutputGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    RtFrameWords frame;
    frame.axes = m_v.Int("axes");
    for (int k = 0; k < frame.axes - 1; ++k) {
      const double value = m_v.Get("start") + m_v.Get("sweep") * SweepSine(n, m_v, k * std::numbers::pi / 8);
      frame.SetFloat(k, static_cast<float>(value));
    }
    frame.SetInt(static_cast<uint32_t>(m_v.Get("int")));
    frame.SetFrameCount(static_cast<int16_t>(static_cast<uint16_t>(n)));
    return EncodeRtFrame(frame);
  }
  std::string Trailer() const override { return std::string("\x00\x00\x80\x7f", 4); }

 private:
  GeneratorValues m_v;
};

class DoggicamGenerator : public Generator {
 public:
  explicit DoggicamGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    const double s = SweepSine(n, m_v);
    DoggiFields f;
    f.pan = DoggiFields::Count(m_v.Get("pan") + m_v.Get("pan-sweep") * s);
    f.tilt = DoggiFields::Count(m_v.Get("tilt") + m_v.Get("tilt-sweep") * s);
    f.roll = DoggiFields::Count(m_v.Get("roll"));
    f.sled = DoggiFields::Count(m_v.Get("sled"));
    f.focus = static_cast<uint16_t>(m_v.Int("focus"));
    f.iris = static_cast<uint16_t>(m_v.Int("iris"));
    f.zoom = static_cast<uint16_t>(m_v.Int("zoom"));
    return EncodeDoggiPacket(f);
  }

 private:
  GeneratorValues m_v;
};

// Frames of time code elapsed at message n, at fps frames a second, within a day of
// the fastest rate (the labels repeat daily, and a far message stays a safe integer).
int64_t ElapsedFrames(uint64_t n, const GeneratorValues& v, double fps) {
  constexpr double kDay = 24.0 * 3600 * 30;
  return static_cast<int64_t>(std::fmod(std::floor(static_cast<double>(n) * fps / v.Rate() + 1e-9), kDay));
}

Timecode StartLabel(const GeneratorValues& v) {
  return Timecode{static_cast<uint8_t>(v.Int("hours")), static_cast<uint8_t>(v.Int("minutes")),
                  static_cast<uint8_t>(v.Int("seconds")), static_cast<uint8_t>(v.Int("frames"))};
}

// Whole-frame time code: the label elapsed frames after start, within the day.
Timecode AdvanceTimecode(const Timecode& start, int64_t elapsed, int fps) {
  const int64_t day = int64_t{24} * 3600 * fps;
  int64_t count = ((int64_t{start.hours} * 60 + start.minutes) * 60 + start.seconds) * fps + start.frames + elapsed;
  count %= day;
  const auto frames = static_cast<uint8_t>(count % fps);
  count /= fps;
  return Timecode{static_cast<uint8_t>(count / 3600), static_cast<uint8_t>(count / 60 % 60),
                  static_cast<uint8_t>(count % 60), frames};
}

// Drop-frame time code at 29.97: labels 0 and 1 of every minute but each tenth are skipped.
Timecode AdvanceDropFrame(const Timecode& start, int64_t elapsed) {
  constexpr int64_t kPerTenMinutes = 17982, kPerMinute = 1798, kPerDay = 144 * kPerTenMinutes;
  const int64_t minutes = int64_t{start.hours} * 60 + start.minutes;
  int64_t count = (minutes * 60 + start.seconds) * 30 + start.frames - 2 * (minutes - minutes / 10);
  count = ((count + elapsed) % kPerDay + kPerDay) % kPerDay;
  const int64_t tens = count / kPerTenMinutes, rest = count % kPerTenMinutes;
  const int64_t label = count + 18 * tens + (rest > 1 ? 2 * ((rest - 2) / kPerMinute) : 0);
  return AdvanceTimecode(Timecode{}, label, 30);
}

class ArtnetTimecodeGenerator : public Generator {
 public:
  explicit ArtnetTimecodeGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    static constexpr double kFps[] = {24, 25, 29.97, 30};
    const int type = m_v.Int("type");
    const int64_t elapsed = ElapsedFrames(n, m_v, kFps[type]);
    const Timecode time = type == 2 ? AdvanceDropFrame(StartLabel(m_v), elapsed)
                                    : AdvanceTimecode(StartLabel(m_v), elapsed, static_cast<int>(kFps[type]));
    return AsString(EncodeArtTimecode(time, static_cast<uint8_t>(type)));
  }

 private:
  GeneratorValues m_v;
};

class ReaderTimecodeGenerator : public Generator {
 public:
  explicit ReaderTimecodeGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    const int fps = m_v.Int("fps");
    const Timecode time = AdvanceTimecode(StartLabel(m_v), ElapsedFrames(n, m_v, fps), fps);
    return AsString(EncodeReaderRecord(time));
  }

 private:
  GeneratorValues m_v;
};

// Three addresses in turn: pan, tilt, then the number of the cycle.
class OscGenerator : public Generator {
 public:
  explicit OscGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    char buffer[64];
    const double s = SweepSine(n, m_v);
    int length = 0;
    switch (n % 3) {
      case 0:
        length = OscWriteMessage(buffer, sizeof buffer, "/ondrel/pan", "f", m_v.Get("pan") + m_v.Get("sweep") * s);
        break;
      case 1:
        length = OscWriteMessage(buffer, sizeof buffer, "/ondrel/tilt", "f", m_v.Get("tilt") + m_v.Get("sweep") * s);
        break;
      default:
        length = OscWriteMessage(buffer, sizeof buffer, "/ondrel/frame", "i", static_cast<int32_t>(n / 3));
        break;
    }
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
  }

 private:
  GeneratorValues m_v;
};

class HhbGenerator : public Generator {
 public:
  explicit HhbGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    HhbInputs inputs;  // nothing pressed
    if (const int key = m_v.Int("key"); key > 0) {
      inputs.keySwitch[static_cast<size_t>((key - 1) / 6)] &= static_cast<uint8_t>(~(1u << ((key - 1) % 6)));
    }
    // Status byte 6 is switch 2, byte 7 switch 1.
    if (const int position = m_v.Int("switch2"); position > 0)
      inputs.keySwitch[5] &= static_cast<uint8_t>(~(1u << (position - 1)));
    if (const int position = m_v.Int("switch1"); position > 0)
      inputs.keySwitch[6] &= static_cast<uint8_t>(~(1u << (position - 1)));
    const double sweep = m_v.Get("joy-sweep");
    inputs.analog[0] = static_cast<uint8_t>(m_v.Int("pot1"));
    inputs.analog[1] = static_cast<uint8_t>(m_v.Int("pot2"));
    inputs.analog[2] = static_cast<uint8_t>(ClampInt(128 + sweep * SweepSine(n, m_v), 0, 255));
    inputs.analog[3] = static_cast<uint8_t>(ClampInt(128 + sweep * SweepSine(n, m_v, std::numbers::pi / 2), 0, 255));
    inputs.analog[4] = 128;
    inputs.analog[5] = 128;
    const double turned = std::round(m_v.Get("encoder-speed") * StreamSeconds(n, m_v));
    inputs.encoder =
        static_cast<uint16_t>(static_cast<int64_t>(m_v.Get("encoder") + std::fmod(turned, 65536.0)) & 0xFFFF);
    return AsString(HhbLink::StatusPacket(inputs));
  }

 private:
  GeneratorValues m_v;
};

// The turn about the device's z axis as a quaternion's w and z (the page maps the
// device's axes onto the program's).
struct YawQuaternion {
  double w, z;
};
YawQuaternion YawAbout(uint64_t n, const GeneratorValues& v) {
  const double degrees = v.Get("yaw") + v.Get("yaw-sweep") * SweepSine(n, v);
  const double half = degrees * std::numbers::pi / 360;
  return {std::cos(half), std::sin(half)};
}

// A float holds the value, or its largest magnitude when the value is beyond it.
float ToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// One record a line, so a stream link finds its end.
class TrackerGenerator : public Generator {
 public:
  explicit TrackerGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    TrackerPose pose;
    pose.source = "Ondrel";
    pose.frameCount =
        Wrapped(static_cast<int64_t>(m_v.Get("frame")) + static_cast<int64_t>(n % (uint64_t{1} << 31))) & 0x7FFFFFFF;
    pose.timeStamp = Format("%.3f", StreamSeconds(n, m_v));
    pose.section = {"0", "1", RecordNumber(m_v.Get("focus")), RecordNumber(m_v.Get("zoom"))};
    const YawQuaternion q = YawAbout(n, m_v);
    pose.values = {m_v.Get("x"), m_v.Get("y"), m_v.Get("z"), q.w, 0, 0, q.z};
    return EncodeTracker(pose) + "\n";
  }

 private:
  GeneratorValues m_v;
};

class TangoGenerator : public Generator {
 public:
  explicit TangoGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    TangoPoseRecord record;
    record.frame =
        Wrapped(static_cast<int64_t>(m_v.Get("frame")) + static_cast<int64_t>(n % (uint64_t{1} << 31))) & 0x7FFFFFFF;
    // Microseconds as a 64-bit count, wrapped long before it could overflow.
    const double micros = std::fmod(std::round(StreamSeconds(n, m_v) * 1e6), 9e18);
    record.stamp = static_cast<int64_t>(micros);
    const YawQuaternion q = YawAbout(n, m_v);
    record.qw = q.w;
    record.qz = q.z;
    record.px = m_v.Get("x");
    record.py = m_v.Get("y");
    record.pz = m_v.Get("z");
    record.timer = micros;
    return EncodeTango(record) + "\n";
  }

 private:
  GeneratorValues m_v;
};

// A record ends where the next marker starts: the trailer's marker ends the last.
class WheelsGenerator : public Generator {
 public:
  explicit WheelsGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    WheelRecord record;
    record.sequence =
        Wrapped(static_cast<int64_t>(m_v.Get("sequence")) + static_cast<int64_t>(n % (uint64_t{1} << 32)));
    const double t = StreamSeconds(n, m_v);
    for (size_t k = 0; k < WheelRecord::kValueCount; ++k) {
      record.values[k] = ToFloat(m_v.Get("start") + m_v.Get("speed") * static_cast<double>(k + 1) * t);
    }
    record.valueCount = WheelRecord::kValueCount;
    return EncodeWheelRecord(record) + "\r\n";
  }
  std::string Trailer() const override { return "X"; }

 private:
  GeneratorValues m_v;
};

// Six signed 16-bit axes, big-endian: translation x, y, z, then rotation x, y, z.
class SpaceballGenerator : public Generator {
 public:
  explicit SpaceballGenerator(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    static constexpr const char* kAxes[] = {"tx", "ty", "tz", "rx", "ry", "rz"};
    std::vector<uint8_t> tail;
    ByteAppender append(tail);
    for (int k = 0; k < 6; ++k) {
      const double value = m_v.Get(kAxes[k]) + m_v.Get("sweep") * SweepSine(n, m_v, k * std::numbers::pi / 3);
      append.U16Be(static_cast<uint16_t>(static_cast<int16_t>(ClampInt(value, -32768, 32767))));
    }
    return AsString(EncodeSpaceballPacket(static_cast<uint8_t>(m_v.Int("tag")), std::move(tail)));
  }

 private:
  GeneratorValues m_v;
};

}  // namespace

std::unique_ptr<Generator> MakeFreed(const GeneratorValues& v) { return std::make_unique<FreedGenerator>(v); }
std::unique_ptr<Generator> MakeRtOutput(const GeneratorValues& v) { return std::make_unique<RtOutputGenerator>(v); }
std::unique_ptr<Generator> MakeDoggicam(const GeneratorValues& v) { return std::make_unique<DoggicamGenerator>(v); }
std::unique_ptr<Generator> MakeArtnetTimecode(const GeneratorValues& v) {
  return std::make_unique<ArtnetTimecodeGenerator>(v);
}
std::unique_ptr<Generator> MakeReaderTimecode(const GeneratorValues& v) {
  return std::make_unique<ReaderTimecodeGenerator>(v);
}
std::unique_ptr<Generator> MakeOsc(const GeneratorValues& v) { return std::make_unique<OscGenerator>(v); }
std::unique_ptr<Generator> MakeHhb(const GeneratorValues& v) { return std::make_unique<HhbGenerator>(v); }
std::unique_ptr<Generator> MakeTracker(const GeneratorValues& v) { return std::make_unique<TrackerGenerator>(v); }
std::unique_ptr<Generator> MakeTango(const GeneratorValues& v) { return std::make_unique<TangoGenerator>(v); }
std::unique_ptr<Generator> MakeWheels(const GeneratorValues& v) { return std::make_unique<WheelsGenerator>(v); }
std::unique_ptr<Generator> MakeSpaceball(const GeneratorValues& v) { return std::make_unique<SpaceballGenerator>(v); }

}  // namespace ondrel::generate_detail
