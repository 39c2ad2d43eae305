#include "generate/generator.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "core/numbers.h"
#include "generate/generators_impl.h"

namespace ondrel {
namespace {

// The motion parameters most generators share.
constexpr GeneratorParam kPeriod{"period", 20, 0.001, 1e6, "seconds per sweep cycle"};

const std::vector<GeneratorInfo>& Table() {
  static const std::vector<GeneratorInfo> table = {
      {"freed",
       "FreeD D1 messages: a slow pan and tilt sweep, zoom breathing",
       {{"camera", 1, 0, 255, "camera id"},
        {"pan", 0, -256, 256, "pan at the sweep's centre, degrees"},
        {"tilt", 0, -256, 256, "tilt at the sweep's centre, degrees"},
        {"roll", 0, -256, 256, "roll, degrees"},
        {"x", 0, -131, 131, "x, metres"},
        {"y", 0, -131, 131, "y, metres"},
        {"z", 1.5, -131, 131, "z, metres"},
        {"zoom", 2000, 0, 16777215, "zoom count at the centre"},
        {"focus", 1000, 0, 16777215, "focus count"},
        {"pan-sweep", 30, 0, 256, "pan swing either side, degrees"},
        {"tilt-sweep", 5, 0, 256, "tilt swing either side, degrees"},
        {"zoom-sweep", 500, 0, 8388607, "zoom swing either side, counts"},
        kPeriod}},
      {"rt-output",
       "real-time output frames: every axis sweeping, frame count running",
       {{"axes", 9, 9, 16, "axes per frame"},
        {"start", 0, -9999999, 9999999, "every axis' value at the sweep's centre"},
        {"sweep", 10, 0, 9999999, "axis swing either side"},
        {"int", 0, 0, 4294967295.0, "the last (integer) word"},
        kPeriod}},
      {"doggicam",
       "Doggicam packets: a slow pan and tilt sweep of the head, lens values fixed",
       {{"pan", 0, -3000, 3000, "pan at the sweep's centre"},
        {"tilt", 0, -3000, 3000, "tilt at the sweep's centre"},
        {"roll", 0, -3000, 3000, "roll"},
        {"sled", 0, -3000, 3000, "sled position"},
        {"focus", 256, 0, 65535, "focus (raw 16-bit)"},
        {"iris", 512, 0, 65535, "iris (raw 16-bit)"},
        {"zoom", 1024, 0, 65535, "zoom (raw 16-bit)"},
        {"pan-sweep", 30, 0, 3000, "pan swing either side"},
        {"tilt-sweep", 5, 0, 3000, "tilt swing either side"},
        kPeriod}},
      {"artnet-timecode",
       "Art-Net OpTimeCode datagrams: a running time code",
       {{"hours", 10, 0, 23, "start hours"},
        {"minutes", 0, 0, 59, "start minutes"},
        {"seconds", 0, 0, 59, "start seconds"},
        {"frames", 0, 0, 29, "start frames"},
        {"type", 1, 0, 3, "0 Film 24, 1 EBU 25, 2 DF 29.97, 3 SMPTE 30 fps"}}},
      {"reader-timecode",
       "time-code reader records (BCD): a running time code",
       {{"hours", 10, 0, 23, "start hours"},
        {"minutes", 0, 0, 59, "start minutes"},
        {"seconds", 0, 0, 59, "start seconds"},
        {"frames", 0, 0, 29, "start frames"},
        {"fps", 25, 1, 30, "frames per second"}}},
      {"osc",
       "OSC messages: /ondrel/pan and /ondrel/tilt floats sweeping, /ondrel/frame counting",
       {{"pan", 0, -1e6, 1e6, "pan at the sweep's centre"},
        {"tilt", 0, -1e6, 1e6, "tilt at the sweep's centre"},
        {"sweep", 30, 0, 1e6, "swing either side"},
        kPeriod}},
      {"hhb",
       "hand held box status packets: joystick 1 circling, encoder turning, a key held",
       {{"key", 0, 0, 30, "key held down, 1 to 30 (column x 6 + row - 6), 0 none"},
        {"switch1", 0, 0, 5, "switch 1 position: 1 left, 2 down, 3 centre, 4 right, 5 up, 0 none"},
        {"switch2", 0, 0, 5, "switch 2 position, as switch1"},
        {"pot1", 128, 0, 255, "pot 1"},
        {"pot2", 128, 0, 255, "pot 2"},
        {"joy-sweep", 100, 0, 127, "joystick 1 swing from the centre (128)"},
        {"encoder", 0, 0, 65535, "encoder start"},
        {"encoder-speed", 10, -65535, 65535, "encoder counts per second"},
        kPeriod}},
      {"tracker",
       "tracker records (version 1.2, quaternions): the device turning about its z axis",
       {{"x", 0, -1e6, 1e6, "x, metres"},
        {"y", 0, -1e6, 1e6, "y, metres"},
        {"z", 1.5, -1e6, 1e6, "z, metres"},
        {"yaw", 0, -180, 180, "rotation about the device's z axis at the sweep's centre, degrees"},
        {"yaw-sweep", 30, 0, 180, "yaw swing either side, degrees"},
        {"focus", 0.5, -1e6, 1e6, "focus"},
        {"zoom", 0.25, -1e6, 1e6, "zoom"},
        {"frame", 0, 0, 2147483647, "frame count of the first record"},
        kPeriod}},
      {"tango",
       "Tango pose records: the device turning about its z axis, time stamps running",
       {{"x", 0, -1e6, 1e6, "x, metres"},
        {"y", 0, -1e6, 1e6, "y, metres"},
        {"z", 1.5, -1e6, 1e6, "z, metres"},
        {"yaw", 0, -180, 180, "rotation about the device's z axis at the sweep's centre, degrees"},
        {"yaw-sweep", 30, 0, 180, "yaw swing either side, degrees"},
        {"frame", 0, 0, 2147483647, "frame number of the first record"},
        kPeriod}},
      {"wheels",
       "hand-wheel records: nine axes turning at different speeds",
       {{"sequence", 1, -2147483647, 2147483647, "sequence number of the first record"},
        {"start", 0, -1e6, 1e6, "every axis' start position"},
        {"speed", 1, -1e6, 1e6, "axis 1 speed per second; axis k turns k times as fast"}}},
      {"spaceball",
       "Spaceball packets: six 16-bit axes sweeping",
       {{"tag", 13, 0, 15, "packet tag (the first byte's high nibble)"},
        {"tx", 0, -32768, 32767, "translation x at the centre"},
        {"ty", 0, -32768, 32767, "translation y at the centre"},
        {"tz", 0, -32768, 32767, "translation z at the centre"},
        {"rx", 0, -32768, 32767, "rotation x at the centre"},
        {"ry", 0, -32768, 32767, "rotation y at the centre"},
        {"rz", 0, -32768, 32767, "rotation z at the centre"},
        {"sweep", 500, 0, 32767, "swing either side"},
        kPeriod}},
      {"vtr",
       "a 9-pin controller polling a VTR: device type, cue, play, time sense; checks every reply",
       {{"hours", 1, 0, 23, "cue point hours"},
        {"minutes", 0, 0, 59, "cue point minutes"},
        {"seconds", 0, 0, 59, "cue point seconds"},
        {"frames", 0, 0, 24, "cue point frames"}}},
  };
  return table;
}

}  // namespace

double GeneratorValues::Get(std::string_view name) const {
  const auto found = m_values.find(name);
  return found == m_values.end() ? 0.0 : found->second;
}

const std::vector<GeneratorInfo>& GeneratorTable() { return Table(); }

const GeneratorInfo* FindGenerator(std::string_view name) {
  for (const GeneratorInfo& info : Table()) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

std::optional<GeneratorValues> ResolveGeneratorValues(std::string_view generator,
                                                      const std::vector<std::string>& params, double rate,
                                                      std::string& error) {
  const GeneratorInfo* info = FindGenerator(generator);
  if (info == nullptr) {
    error = Format("unknown generator \"%s\" (--generate list shows them)", std::string(generator).c_str());
    return std::nullopt;
  }
  GeneratorValues values;
  values.m_rate = rate > 0 && std::isfinite(rate) ? rate : kNominalRate;
  for (const GeneratorParam& param : info->params) values.m_values[std::string(param.name)] = param.defaultValue;
  for (const std::string& text : params) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
      error = Format("parameter \"%s\" is not name=value", text.c_str());
      return std::nullopt;
    }
    const std::string name = text.substr(0, equals);
    const GeneratorParam* param = nullptr;
    for (const GeneratorParam& candidate : info->params) {
      if (candidate.name == name) param = &candidate;
    }
    if (param == nullptr) {
      std::string known;
      for (const GeneratorParam& candidate : info->params)
        known += (known.empty() ? "" : ", ") + std::string(candidate.name);
      error = Format("%s has no parameter \"%s\" (it has: %s)", std::string(generator).c_str(), name.c_str(),
                     known.empty() ? "none" : known.c_str());
      return std::nullopt;
    }
    const std::optional<double> value = WholeNumber(text.substr(equals + 1));
    if (!value || *value < param->min || *value > param->max) {
      error = Format("%s: %s must be a number from %.10g to %.10g", std::string(generator).c_str(), name.c_str(),
                     param->min, param->max);
      return std::nullopt;
    }
    values.m_values[name] = *value;
  }
  return values;
}

std::unique_ptr<Generator> MakeGenerator(std::string_view name, const GeneratorValues& values) {
  if (name == "freed") return generate_detail::MakeFreed(values);
  if (name == "rt-output") return generate_detail::MakeRtOutput(values);
  if (name == "doggicam") return generate_detail::MakeDoggicam(values);
  if (name == "artnet-timecode") return generate_detail::MakeArtnetTimecode(values);
  if (name == "reader-timecode") return generate_detail::MakeReaderTimecode(values);
  if (name == "osc") return generate_detail::MakeOsc(values);
  if (name == "hhb") return generate_detail::MakeHhb(values);
  if (name == "tracker") return generate_detail::MakeTracker(values);
  if (name == "tango") return generate_detail::MakeTango(values);
  if (name == "wheels") return generate_detail::MakeWheels(values);
  if (name == "spaceball") return generate_detail::MakeSpaceball(values);
  if (name == "vtr") return generate_detail::MakeVtrController(values);
  return nullptr;
}

std::unique_ptr<ReplyChecker> MakeReplyChecker(std::string_view name, const GeneratorValues& values) {
  if (name == "vtr") return generate_detail::MakeVtrReplyChecker(values);
  return nullptr;
}

std::string GeneratorListText() {
  std::string text = "generators (--generate NAME):\n";
  for (const GeneratorInfo& info : Table()) {
    text += Format("  %-16s %s\n", std::string(info.name).c_str(), std::string(info.description).c_str());
  }
  text += "parameters (--param name=value), with their defaults:\n";
  for (const GeneratorInfo& info : Table()) {
    text += Format("  %s:\n", std::string(info.name).c_str());
    for (const GeneratorParam& param : info.params) {
      text += Format("    %-14s %-10.10g %s\n", std::string(param.name).c_str(), param.defaultValue,
                     std::string(param.help).c_str());
    }
  }
  return text;
}

}  // namespace ondrel
