#include "link/serial_terminal.h"

#include <termios.h>

#include <cerrno>
#include <optional>

#include "core/format.h"

namespace ondrel {
namespace {

struct SpeedCode {
  int bps;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

std::optional<speed_t> SpeedCodeFor(int bps) {
  for (const SpeedCode& entry : kSpeeds) {
    if (entry.bps == bps) return entry.code;
  }
  return std::nullopt;
}

std::optional<int> BitsPerSecond(speed_t code) {
  for (const SpeedCode& entry : kSpeeds) {
    if (entry.code == code) return entry.bps;
  }
  return std::nullopt;
}

}  // namespace

std::string SettingsNotHeld(const SerialSettings& wanted, const SerialReadBack& held) {
  static const char* const kStopNames[] = {"1", "1.5", "2"};
  static const char* const kParityNames[] = {"No", "Odd", "Even", "Mark", "Space"};
  auto stopName = [](int index) { return index >= 0 && index <= 2 ? kStopNames[index] : "?"; };
  auto parityName = [](int index) { return index >= 0 && index <= 4 ? kParityNames[index] : "?"; };
  std::string text;
  auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  const SerialSettings& got = held.settings;
  if (got.bitsPerSecond != wanted.bitsPerSecond) {
    add(Format("speed %d (holds %d)", wanted.bitsPerSecond, got.bitsPerSecond));
  }
  if (got.dataBits != wanted.dataBits) add(Format("data bits %d (holds %d)", wanted.dataBits, got.dataBits));
  if (got.stopBitsIndex != wanted.stopBitsIndex) {
    add(Format("stop bits %s (holds %s)", stopName(wanted.stopBitsIndex), stopName(got.stopBitsIndex)));
  }
  if (got.parityIndex != wanted.parityIndex) {
    add(Format("parity %s (holds %s)", parityName(wanted.parityIndex), parityName(got.parityIndex)));
  }
  if (wanted.parityIndex != 0 && !held.parityChecking) add("parity checking (off)");
  return text;
}

bool IsStandardSerialSpeed(int bps) { return SpeedCodeFor(bps).has_value(); }

Status ConfigureTerminal(int fd, const SerialSettings& settings, TerminalSpeed speed) {
  if (settings.dataBits < 5 || settings.dataBits > 8) {  // no platform takes 4
    return Status::Failure(EINVAL, Format("%d data bits cannot be set", settings.dataBits));
  }
  // Terminal settings have no one and a half stop bits.
  if (settings.stopBitsIndex != 0 && settings.stopBitsIndex != 2) {
    return Status::Failure(EINVAL, "only one or two stop bits can be set");
  }
  if (settings.parityIndex < 0 || settings.parityIndex > 4) return Status::Failure(EINVAL, "no such parity");
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) return Status::Failure(errno, "not a serial device");
  if (speed == TerminalSpeed::SetStandardSpeed) {
    const std::optional<speed_t> code = SpeedCodeFor(settings.bitsPerSecond);
    if (!code) return Status::Failure(EINVAL, Format("speed %d has no terminal code", settings.bitsPerSecond));
    ::cfmakeraw(&attributes);
    attributes.c_cflag |= CLOCAL | CREAD;
    if (::cfsetispeed(&attributes, *code) != 0 || ::cfsetospeed(&attributes, *code) != 0) {
      return Status::Failure(errno, "settings");
    }
  }
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  attributes.c_cflag |= kSizes[settings.dataBits - 5];
  switch (settings.parityIndex) {
    case 1: attributes.c_cflag |= PARENB | PARODD; break;
    case 2: attributes.c_cflag |= PARENB; break;
    case 3: attributes.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: attributes.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (settings.stopBitsIndex == 2) attributes.c_cflag |= CSTOPB;
  if (settings.parityIndex != 0) {
    attributes.c_iflag |= INPCK | IGNPAR;
  } else {
    attributes.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  if (::tcsetattr(fd, TCSANOW, &attributes) != 0 && errno != EINVAL) return Status::Failure(errno, "settings");
  return {};
}

Result<SerialReadBack> ReadTerminalSettings(int fd, int requestedBps) {
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) return Result<SerialReadBack>::Failure(errno, "not a serial device");
  SerialReadBack held;
  const tcflag_t c = attributes.c_cflag;
  held.settings.bitsPerSecond = BitsPerSecond(::cfgetospeed(&attributes)).value_or(requestedBps);
  switch (c & CSIZE) {
    case CS5: held.settings.dataBits = 5; break;
    case CS6: held.settings.dataBits = 6; break;
    case CS7: held.settings.dataBits = 7; break;
    default: held.settings.dataBits = 8; break;
  }
  held.settings.stopBitsIndex = (c & CSTOPB) != 0 ? 2 : 0;
  if ((c & PARENB) == 0) {
    held.settings.parityIndex = 0;
  } else if ((c & CMSPAR) != 0) {
    held.settings.parityIndex = (c & PARODD) != 0 ? 3 : 4;
  } else {
    held.settings.parityIndex = (c & PARODD) != 0 ? 1 : 2;
  }
  held.parityChecking = (attributes.c_iflag & INPCK) != 0;
  return held;
}

}  // namespace ondrel
