#pragma once
// The one place that configures a serial terminal and reads its settings back: the
// serial link (a port the toolkit opened) and the outbound serial target (a device
// opened here) both go through it.
#include <string>

#include "core/result.h"

namespace ondrel {

// The four boxes' values.
struct SerialSettings {
  int bitsPerSecond = 38400;
  int dataBits = 8;       // 4 to 8; the platform takes 5 to 8
  int stopBitsIndex = 0;  // 0: one, 1: one and a half, 2: two
  int parityIndex = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

// What the device holds after the settings were applied, read back from it: drivers
// may keep other values without failing (a pseudo-terminal keeps 8 data bits and no
// parity; so do some USB adapters).
struct SerialReadBack {
  SerialSettings settings;
  bool parityChecking = false;  // received parity is checked
};

// The settings the device did not take, as "data bits 7 (holds 8), parity Even
// (holds No)"; empty when it took them all.
std::string SettingsNotHeld(const SerialSettings& wanted, const SerialReadBack& held);

// Whether bps has a terminal speed code (1200 to 4000000).
bool IsStandardSerialSpeed(int bps);

enum class TerminalSpeed {
  AlreadySet,        // the toolkit set it (it knows the driver calls for any speed)
  SetStandardSpeed,  // raw mode, receiver on, modem lines ignored, and the speed's code
};

// Applies data bits, parity (checked whenever one is chosen; bytes with a bad parity
// are dropped) and stop bits in one terminal write, with the speed as told. Fails when
// a setting cannot be expressed or the device refuses the write; a device that keeps
// some values may answer EINVAL after taking the rest, which is not a failure here:
// the read-back names what it kept.
Status ConfigureTerminal(int fd, const SerialSettings& settings, TerminalSpeed speed);

// What the terminal holds now. A speed set by a driver-specific call reads back as no
// code and is taken as requestedBps.
Result<SerialReadBack> ReadTerminalSettings(int fd, int requestedBps);

}  // namespace ondrel
