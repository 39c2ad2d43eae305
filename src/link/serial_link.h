#pragma once
// The serial link over Qt Serial Port: finding the ports that can be opened, opening
// one with the four settings, and bounded reads and writes. A device that goes away
// (unplugged) is noticed at once, and can be opened again with the same settings.
#include <QPointer>
#include <QSerialPort>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/serial_terminal.h"

namespace ondrel {

struct SerialPortEntry {
  std::string name;  // shown in the port box and in messages
  std::string path;  // what is opened
};

// The ports the platform lists that can be opened now (each tried with an exclusive
// open), followed by every device the user named, whether or not it opens.
std::vector<SerialPortEntry> ListSerialPorts(const std::vector<std::string>& namedDevices);

// How far an open got: on failure, the step that failed.
enum class SerialOpenStep { Open, ReadSettings, ApplySettings, Done };
struct SerialOpened {
  SerialOpenStep step = SerialOpenStep::Open;
  SerialReadBack held;  // once Done: what the device holds
};

class SerialLink : public Link {
 public:
  SerialLink();
  ~SerialLink() override;

  // Opens path exclusively, applies the settings with parity checking on whenever a
  // parity is chosen, and reads them back; on any failure the port is closed and the
  // result's partial value names the step that failed.
  Result<SerialOpened> Open(const std::string& path, const SerialSettings& settings);

  const CaptureInterface& Description() const override { return m_description; }
  bool IsOpen() const override;
  // Reads on the port's readyRead; an error of the port that leaves the device gone
  // tells the sink.
  void Watch(ReceivePoll& poll, LinkSink& sink) override;
  ReceivePoll::RoundEnd ReadRound(LinkSink& sink) override;
  // One write straight to the device; never waits, so it may take fewer bytes.
  ByteCount Write(const void* data, size_t length, const Ipv4Endpoint& to) override;
  // Opens the last path with the last settings again, once the path exists.
  Status Reopen() override;
  void Close() override;

  // The device has gone away (unplugged, or a pseudo-terminal's other end closed):
  // the open descriptor is hung up and will never read again.
  bool DeviceGone() const;
  // What the last Open was given.
  const std::string& Path() const { return m_path; }
  const SerialSettings& Settings() const { return m_settings; }

 private:
  std::unique_ptr<QSerialPort> m_port;
  // Closed ports are deleted later (Close may run inside one of their own signals);
  // whatever is left goes with the link.
  std::vector<QPointer<QSerialPort>> m_retired;
  std::string m_path;
  SerialSettings m_settings;
  CaptureInterface m_description;
  // One read; the extra byte is room for the terminating byte pages store.
  std::array<char, kStreamReadBytes + 1> m_buffer{};
};

}  // namespace ondrel
