#pragma once
// The serial link over Qt Serial Port: finding the ports that can be opened,
// opening one with the four settings, and bounded reads and writes.
#include <QPointer>
#include <QSerialPort>
#include <memory>
#include <string>
#include <vector>

#include "core/net_types.h"

namespace ondrel {

struct SerialPortEntry {
  std::string name;  // shown in the port box and in messages
  std::string path;  // what is opened
};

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

// The ports the platform lists that can be opened now (each tried with an exclusive
// open), followed by every device the user named, whether or not it opens.
std::vector<SerialPortEntry> ListSerialPorts(const std::vector<std::string>& namedDevices);

class SerialLink {
 public:
  enum class OpenStatus { Ok, OpenFailed, GetFailed, SetFailed };
  struct OpenResult {
    OpenStatus status = OpenStatus::Ok;
    int error = 0;  // errno-style code for OpenFailed
    SerialReadBack held;  // for Ok: what the device holds
  };

  SerialLink();
  ~SerialLink();

  // Opens path exclusively, applies the settings with parity checking on whenever a
  // parity is chosen, and reads them back; on any failure the port is closed.
  OpenResult Open(const std::string& path, const SerialSettings& settings);
  void Close();
  bool IsOpen() const;

  // Bytes already read from the device and waiting in the port's buffer.
  qint64 BytesAvailable() const;
  // Takes up to capacity waiting bytes; never waits.
  IoResult Read(char* buffer, size_t capacity);
  // One write straight to the device; never waits, so it may take fewer bytes.
  IoResult Write(const void* data, size_t length);
  // Clears the port's error state after a failed read.
  void ClearError();
  // The device has gone away (unplugged, or a pseudo-terminal's other end closed):
  // the open descriptor is hung up and will never read again.
  bool DeviceGone() const;

  // readyRead comes from here.
  QSerialPort* Port() { return m_port.get(); }

 private:
  std::unique_ptr<QSerialPort> m_port;
  // Closed ports are deleted later (Close may run inside one of their own signals);
  // whatever is left goes with the link.
  std::vector<QPointer<QSerialPort>> m_retired;
};

}  // namespace ondrel
